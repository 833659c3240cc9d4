// Resampling: sizes, flat pictures, identities and the box filter's area
// average; the filters' shapes are not fixed to the bit.
#include "Platform/Imaging/Resample.h"

#include "Platform/Imaging/ImageOpsTestUtil.h"

#include <QTest>

#include <cmath>

using namespace ImageOpsTest;

class TestResample : public QObject {
    Q_OBJECT
private slots:
    void SizesAndFlat_data()
    {
        QTest::addColumn<int>("Filter");
        QTest::addColumn<QSize>("From");
        QTest::addColumn<QSize>("To");
        // Filters are walked as plain integers, so the enumerators from rfSpline to rfMitchell
        // have to stay consecutive. The number in each row name keeps the names distinct.
        for (int F = rfSpline; F <= rfMitchell; ++F) {
            QTest::addRow("%d down", F) << F << QSize(37, 23) << QSize(9, 5);
            QTest::addRow("%d up", F) << F << QSize(7, 5) << QSize(40, 33);
            QTest::addRow("%d from one pixel", F) << F << QSize(1, 1) << QSize(5, 3);
            QTest::addRow("%d to one pixel", F) << F << QSize(30, 2) << QSize(1, 1);
        }
    }
    void SizesAndFlat()
    {
        QFETCH(int, Filter);
        QFETCH(QSize, From);
        QFETCH(QSize, To);
        // On a flat picture each output pixel is this one colour times the sum of the filter's
        // weights. Weights that did not add up to one, for instance at the borders, would shift
        // the colour or the half-transparent alpha.
        const QImage Src = Flat(From.width(), From.height(), 0x80C01020);
        // The target starts with another size and other contents, so the call has to replace both.
        QImage Dst = Noise(3, 3);
        QVERIFY(ResizeBitmap(Src, Dst, To.width(), To.height(), Filter));
        QCOMPARE(Dst, Flat(To.width(), To.height(), 0x80C01020));
        QCOMPARE(Src, Flat(From.width(), From.height(), 0x80C01020));
    }

    void IdentityAtOwnSize_data()
    {
        QTest::addColumn<int>("Filter");
        // Only a filter that gives neighbouring pixel centres no weight can return the source
        // unchanged at equal size. Mitchell, for one, blends neighbours in even then, so it is
        // left out.
        for (int F : {rfTriangle, rfBox, rfHermite, rfLanczos3})
            QTest::addRow("%d", F) << F;
    }
    void IdentityAtOwnSize()
    {
        QFETCH(int, Filter);
        const QImage Src = Noise(17, 12, 3);
        QImage Dst;
        QVERIFY(ResizeBitmap(Src, Dst, 17, 12, Filter));
        QCOMPARE(Dst, Src);
    }

    void BoxIsTheAreaAverage_data()
    {
        QTest::addColumn<int>("Scale");
        QTest::addRow("half") << 2;
        QTest::addRow("third") << 3;
    }
    void BoxIsTheAreaAverage()
    {
        QFETCH(int, Scale);
        // The source is an exact multiple of 12 by 5, so each target pixel covers Scale by Scale
        // whole source pixels and no pixel is shared between two targets.
        const QImage Src = Noise(12 * Scale, 5 * Scale, 4);
        QImage Dst;
        QVERIFY(ResizeBitmap(Src, Dst, 12, 5, rfBox));
        QCOMPARE(Dst.size(), QSize(12, 5));
        for (int Y = 0; Y < 5; ++Y)
            for (int X = 0; X < 12; ++X) {
                int Sum[4] = {0, 0, 0, 0};
                for (int J = 0; J < Scale; ++J)
                    for (int I = 0; I < Scale; ++I) {
                        const QRgb P = Src.pixel(X * Scale + I, Y * Scale + J);
                        Sum[0] += qRed(P), Sum[1] += qGreen(P), Sum[2] += qBlue(P), Sum[3] += qAlpha(P);
                    }
                // In the default rounding mode nearbyint sends ties to the even number: at Scale 2
                // a sum of 10 gives 2.5 and so 2, and a sum of 14 gives 3.5 and so 4. The division
                // happens once, on the full sum, so rounding between two passes could miss the
                // expected byte.
                auto Avg = [Scale](int S) { return int(std::nearbyint(double(S) / (Scale * Scale))); };
                QCOMPARE(Px(Dst, X, Y), qRgba(Avg(Sum[0]), Avg(Sum[1]), Avg(Sum[2]), Avg(Sum[3])));
            }
    }

    void Refusals()
    {
        const QImage Src = Noise(6, 4);
        const QImage Before = Noise(2, 2, 9);
        QImage Dst = Before;
        // A negative size and a filter number on either side of the valid range are refused, and a
        // refused call must leave the target as it was.
        QVERIFY(!ResizeBitmap(Src, Dst, -1, 4, rfBox));
        QVERIFY(!ResizeBitmap(Src, Dst, 3, 3, 7));
        QVERIFY(!ResizeBitmap(Src, Dst, 3, 3, -1));
        QCOMPARE(Dst, Before);
        // Zero width is not an error, unlike a negative one: the call succeeds and hands back a
        // null picture.
        QVERIFY(ResizeBitmap(Src, Dst, 0, 5, rfMitchell));
        QVERIFY(Dst.isNull());
        // Nothing to sample: the new picture stays opaque grey.
        QVERIFY(ResizeBitmap(QImage(), Dst, 3, 2, rfLanczos3));
        QCOMPARE(Dst, Flat(3, 2, 0xFF7F7F7F));
    }

    void SameOnOneOrManyThreads()
    {
        // Going from 900 by 800 to 311 by 977 shrinks the width and enlarges the height, so one
        // call covers both directions.
        const QImage Src = Noise(900, 800, 6);
        for (int F = rfSpline; F <= rfMitchell; ++F)
            QVERIFY(SameOnAnyThreads(Src, [F](QImage &I) {
                // The helper passes one picture to be changed in place, while ResizeBitmap takes a
                // separate source and target, so the result goes through Out.
                QImage Out;
                ResizeBitmap(I, Out, 311, 977, F);
                I = Out;
            }));
    }
};

QTEST_GUILESS_MAIN(TestResample)
#include "tst_Resample.moc"
