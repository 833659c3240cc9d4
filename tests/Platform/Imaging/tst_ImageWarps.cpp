// Twist, fish-eye and the two waves: their fixed points, ranges and limits.
#include "Platform/Imaging/ImageWarps.h"

#include "Platform/Imaging/ImageOpsTestUtil.h"

#include <QTest>

#include <cmath>

using namespace ImageOpsTest;

class TestImageWarps : public QObject {
    Q_OBJECT
private slots:
    void ArcTan2_data()
    {
        QTest::addColumn<float>("X");
        QTest::addColumn<float>("Y");
        QTest::addColumn<float>("Angle");
        const float Pi = 3.14159265358979f;
        QTest::addRow("origin") << 0.0f << 0.0f << -Pi / 2;
        QTest::addRow("up") << 0.0f << 2.0f << Pi / 2;
        QTest::addRow("left") << -1.0f << 0.0f << Pi;
        QTest::addRow("lower left") << -1.0f << -1.0f << Pi * 1.25f;
        QTest::addRow("right") << 3.0f << 3.0f << Pi / 4;
    }
    void ArcTan2()
    {
        QFETCH(float, X);
        QFETCH(float, Y);
        QFETCH(float, Angle);
        QVERIFY(std::fabs(::ArcTan2(X, Y) - Angle) < 1e-6f);
    }

    void TinyAndCentre()
    {
        for (auto Op : {+[](QImage &I) { Twist(I, 3); }, +[](QImage &I) { FishEye(I, 25); }}) {
            QImage One = Flat(1, 1, 0x20304050);
            Op(One);
            QCOMPARE(Px(One, 0, 0), 0xFF304050u);
        }
        const QImage Src = Noise(9, 7, 2);
        QImage Img = Src.copy();
        Twist(Img, 2);
        QCOMPARE(Px(Img, 4, 3), Px(Src, 4, 3) | 0xFF000000u);
        QVERIFY(Img != WithOpaque(Src));
        // A flat picture stays flat however it is warped.
        for (int K : {1, -4, 50}) {
            QImage F = Flat(13, 8, 0x11223344);
            Twist(F, K);
            QCOMPARE(F, Flat(13, 8, 0xFF223344));
            QImage E = Flat(13, 8, 0x11223344);
            FishEye(E, K);
            QCOMPARE(E, Flat(13, 8, 0xFF223344));
        }
    }

    void NothingToDo()
    {
        const QImage Src = Noise(12, 10, 3);
        QImage Img = Src.copy();
        Twist(Img, 0);
        FishEye(Img, 0);
        FishEye(Img, std::nan(""));
        WaveH(Img, 0, 3, 0);
        WaveH(Img, 3, 3, 3);
        WaveH(Img, -2, 3, 0);
        WaveH(Img, 4, 3, 0); // 10 - 8 - 1 = 1 is below 4
        QCOMPARE(Img, Src);
        FishEye(Img, 1); // A = 0.1 still warps
        QVERIFY(Img != Src);
        QImage W2 = Src.copy();
        Wave2(W2, 0, 5, 0);
        QCOMPARE(W2, WithOpaque(Src));
    }

    void WaveHStaysInItsRows()
    {
        const QImage Src = Noise(40, 30, 4);
        for (int Kind = 0; Kind < 3; ++Kind) {
            QImage Img = Src.copy();
            WaveH(Img, 5, 3, Kind);
            for (int Y = 0; Y < 5; ++Y)
                for (int X = 0; X < 40; ++X)
                    QCOMPARE(Px(Img, X, Y), Px(Src, X, Y));
            // Column 0 always moves straight down by A, alpha kept.
            for (int Y = 5; Y <= 30 - 10 - 1; ++Y)
                QCOMPARE(Px(Img, 0, Y + 5), Px(Src, 0, Y));
        }
    }

    void Wave2Kinds()
    {
        // Kind 1, A 1, F 1: row y moves by Round(cos y). Row 3 (cos -0.99)
        // moves up onto row 2, written after row 2 itself; row 7 (cos 0.75)
        // passes the bottom and folds onto row 8 - 8 + 1 = 1; row 0 keeps no
        // pixel of its own.
        const QImage Src = Noise(6, 8, 5);
        QImage Img = Src.copy();
        Wave2(Img, 1, 1, 1);
        QCOMPARE(Px(Img, 3, 2), Px(Src, 3, 3) | 0xFF000000u);
        QCOMPARE(Px(Img, 3, 1), Px(Src, 3, 7) | 0xFF000000u);
        QCOMPARE(Px(Img, 3, 0), Px(Src, 3, 0));
        // Kind 0 keeps rows, so each row is only a rearrangement of itself.
        QImage H = Src.copy();
        Wave2(H, 3, 2, 0);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 6; ++X) {
                bool Found = false;
                for (int S = 0; S < 6 && !Found; ++S)
                    Found = Px(H, X, Y) == (Px(Src, S, Y) | 0xFF000000u) || Px(H, X, Y) == Px(Src, X, Y);
                QVERIFY(Found);
            }
        QImage Big = Src.copy();
        Wave2(Big, 2000000000, -5, 2); // far beyond the picture: limited to it
        QCOMPARE(Big.size(), Src.size());
    }

    void SameOnOneOrManyThreads()
    {
        const QImage Src = Noise(800, 700, 6);
        QVERIFY(SameOnAnyThreads(Src, [](QImage &I) { Twist(I, 40); }));
        QVERIFY(SameOnAnyThreads(Src, [](QImage &I) { FishEye(I, 15); }));
    }
};

QTEST_GUILESS_MAIN(TestImageWarps)
#include "tst_ImageWarps.moc"
