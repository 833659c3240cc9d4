// Blend modes worked out by hand on one pair of pixels, mode names, and the
// refusal of bitmaps of different sizes.
#include "Platform/Imaging/ImageBlending.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "PixelFixtures.h"

#include <QtTest>

using namespace PixelFixtures;

// Tests BlendBitmaps, which combines a source into a destination in place by a mode given as text.
// The table test blends two flat bitmaps, so one expected colour stands for the whole result. The
// position test uses a picture that varies from pixel to pixel, and the size test expects an
// exception and an untouched destination. The low alphas in the inputs show whether the
// destination was written at all, since a known mode leaves it opaque.
class TImageBlendingTest : public QObject
{
    Q_OBJECT
private slots:
    void Modes_data()
    {
        QTest::addColumn<QString>("Mode");
        QTest::addColumn<TColor32>("Dst");
        QTest::addColumn<TColor32>("Src");
        QTest::addColumn<TColor32>("Expected");
        // a (destination) and b (source); the result is always opaque.
        const TColor32 A = Color32(10, 200, 100, 7), B = Color32(250, 100, 0, 3);
        // 10 + 250 and 200 + 100 pass 255 and are capped there.
        QTest::newRow("additive") << "additive" << A << B << Color32(255, 255, 100);
        // a + b - 256, not a - b: the mode has always worked so.
        QTest::newRow("subtract") << "subtract" << A << B << Color32(4, 44, 0);
        // 10 x 250 and 200 x 100, scaled back to a byte, give 9 and 78 with the fraction dropped.
        QTest::newRow("multiply") << "multiply" << A << B << Color32(9, 78, 0);
        // The source is divided by the destination: 250 x 255 / 10 is capped at 255, and 100 x 255
        // / 200 = 127.5 becomes 127.
        QTest::newRow("divide") << "divide" << A << B << Color32(255, 127, 0);
        // A destination channel of 0 gives 0, even under a source of 9.
        QTest::newRow("divide by 0") << "divide" << Color32(0, 0, 255, 0) << Color32(9, 0, 255) << Color32(0, 0, 255);
        QTest::newRow("darkest") << "darkest" << A << B << Color32(10, 100, 0);
        QTest::newRow("lightest") << "lightest" << A << B << Color32(250, 200, 100);
        QTest::newRow("average") << "average" << A << B << Color32(130, 150, 50);
        QTest::newRow("Difference") << "Difference" << A << B << Color32(240, 100, 100);
        QTest::newRow("difference") << "difference" << A << B << Color32(240, 100, 100);
        QTest::newRow("mixed case") << "aDDiTiVe" << A << B << Color32(255, 255, 100);
        // The expected colour is A itself with its alpha of 7: an unknown mode does not even make
        // the pixels opaque.
        QTest::newRow("unknown name") << "screen" << A << B << A;
        QTest::newRow("empty name") << "" << A << B << A;
        // Only ASCII letters fold: the long s is not an "s".
        QTest::newRow("not folded") << QString::fromUtf8("\u017Fubtract") << A << B << A;
    }
    void Modes()
    {
        QFETCH(QString, Mode);
        QFETCH(TColor32, Dst);
        QFETCH(TColor32, Src);
        QFETCH(TColor32, Expected);
        QImage D = Flat(3, 2, Dst);
        BlendBitmaps(Flat(3, 2, Src), D, Mode);
        QCOMPARE(Pixels(D), QList<TColor32>(6, Expected));
    }

    void PixelsMeetByPosition()
    {
        const QImage Src = Varied(4, 3);
        QImage D = Flat(4, 3, Color32(0, 0, 0, 0));
        // Against black the lighter value is the source's own, so a pixel read from the wrong
        // place would show.
        BlendBitmaps(Src, D, QStringLiteral("lightest"));
        const QList<TColor32> S = Pixels(Src), Out = Pixels(D);
        for (int I = 0; I < S.size(); ++I)
            QCOMPARE(Out[I], WithAlpha(S[I], 255));
        // A bitmap blended with itself.
        BlendBitmaps(D, D, QStringLiteral("average"));
        // (x + x) / 2 = x, so source and destination may be the same bitmap.
        QCOMPARE(Pixels(D), Out);
    }

    void DifferentSizesRefused_data()
    {
        QTest::addColumn<QSize>("SrcSize");
        QTest::addColumn<QSize>("DstSize");
        QTest::newRow("wider") << QSize(4, 2) << QSize(3, 2);
        QTest::newRow("narrower") << QSize(2, 2) << QSize(3, 2);
        QTest::newRow("empty source") << QSize(0, 0) << QSize(3, 2);
    }
    void DifferentSizesRefused()
    {
        QFETCH(QSize, SrcSize);
        QFETCH(QSize, DstSize);
        QImage D = Flat(DstSize.width(), DstSize.height(), Grey(9, 9));
        // The empty case is a null QImage, not a bitmap with zero sides.
        const QImage S = SrcSize.isEmpty() ? QImage() : Flat(SrcSize.width(), SrcSize.height(), Grey(200));
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, BlendBitmaps(S, D, QStringLiteral("additive")));
        // The refusal has to come before the first write; even the alpha of 9 is kept.
        QCOMPARE(Pixels(D), QList<TColor32>(DstSize.width() * DstSize.height(), Grey(9, 9)));
    }
};

QTEST_GUILESS_MAIN(TImageBlendingTest)
#include "tst_ImageBlending.moc"
