// Tone curves, levels, rotation, flips, colour count and dithering on small
// bitmaps whose expected pixels were worked out by hand; the save boundary
// that makes the editor's output opaque.
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageBlending.h"
#include "Platform/Imaging/ImageOpsColor.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "PixelFixtures.h"

#include <QBuffer>
#include <QtTest>

#include <functional>

using namespace PixelFixtures;

namespace {

// All 256 grey levels in one row, with alphas that differ from 255.
QImage AllLevels()
{
    QImage Img(256, 1, QImage::Format_ARGB32);
    for (int I = 0; I < 256; ++I)
        PixelRow(Img, 0)[I] = Grey(I, I / 2);
    return Img;
}

using TOp = std::function<void(QImage &)>;
using TLevelMap = std::function<int(int)>;

} // namespace

Q_DECLARE_METATYPE(TOp)
Q_DECLARE_METATYPE(TLevelMap)

class TImageOpsBasicTest : public QObject
{
    Q_OBJECT
private slots:
    void ToneCurves_data()
    {
        QTest::addColumn<TOp>("Op");
        QTest::addColumn<TLevelMap>("Expected");
        const TLevelMap Same = [](int I) { return I; };
        auto Const = [](int V) { return TLevelMap([V](int) { return V; }); };
        QTest::newRow("contrast 0 keeps levels") << TOp([](QImage &B) { ApplyContrast(B, 0); }) << Same;
        // (0)(v - 0.5) + 0.5 = 0.5, and 127.5 rounds to the even 128.
        QTest::newRow("contrast -1 gives 128") << TOp([](QImage &B) { ApplyContrast(B, -1); }) << Const(128);
        QTest::newRow("contrast 1000 splits at the middle")
            << TOp([](QImage &B) { ApplyContrast(B, 1000); }) << TLevelMap([](int I) { return I < 128 ? 0 : 255; });
        // 1.5 (64/255 - 0.5) + 0.5 = 0.12647 -> 32.25 -> 32; 200: 0.92647 -> 236.25 -> 236.
        QTest::newRow("contrast 0.5")
            << TOp([](QImage &B) { ApplyContrast(B, 0.5); })
            << TLevelMap([](int I) { return I == 64 ? 32 : I == 200 ? 236 : I == 0 ? 0 : I == 255 ? 255 : -1; });
        QTest::newRow("brightness 1 is white") << TOp([](QImage &B) { ApplyBrightness(B, 1); }) << Const(255);
        QTest::newRow("brightness -1 is black") << TOp([](QImage &B) { ApplyBrightness(B, -1); }) << Const(0);
        // 100/255 + 0.1 = 0.49216 -> 125.5 in single precision, rounded to 126.
        QTest::newRow("brightness 0.1")
            << TOp([](QImage &B) { ApplyBrightness(B, 0.1); })
            << TLevelMap([](int I) { return I == 100 ? 126 : I == 250 ? 255 : I == 0 ? 26 : -1; });
        QTest::newRow("gamma 1 keeps levels") << TOp([](QImage &B) { ApplyGamma(B, 1); }) << Same;
        QTest::newRow("gamma 0 is white, 0 included") << TOp([](QImage &B) { ApplyGamma(B, 0); }) << Const(255);
        QTest::newRow("gamma below 0 acts as 0") << TOp([](QImage &B) { ApplyGamma(B, -3); }) << Const(255);
        // sqrt(64/255) = 0.50098 -> 127.75 -> 128.
        QTest::newRow("gamma 0.5")
            << TOp([](QImage &B) { ApplyGamma(B, 0.5); })
            << TLevelMap([](int I) { return I == 64 ? 128 : I == 0 ? 0 : I == 255 ? 255 : -1; });
    }
    void ToneCurves()
    {
        QFETCH(TOp, Op);
        QFETCH(TLevelMap, Expected);
        QImage B = AllLevels();
        Op(B);
        QCOMPARE(B.size(), QSize(256, 1));
        for (int I = 0; I < 256; ++I) {
            const int Want = Expected(I);
            if (Want < 0)
                continue;
            QCOMPARE(PixelRow(B, 0)[I], Grey(Want));
        }
        // Every level went through the table: all opaque, channels alike.
        for (TColor32 P : Pixels(B))
            QVERIFY(AlphaOf(P) == 255 && RedOf(P) == GreenOf(P) && GreenOf(P) == BlueOf(P));
    }

    void GammaAboveFiveActsAsFive()
    {
        QImage A = AllLevels(), B = AllLevels(), C = AllLevels();
        ApplyGamma(A, 5);
        ApplyGamma(B, 40);
        ApplyGamma(C, 4.9);
        QCOMPARE(Pixels(B), Pixels(A));
        QVERIFY(Pixels(C) != Pixels(A));
    }

    // One pass of the three curves gives what the three passes give.
    void ContrastBrightnessGammaInOnePass_data()
    {
        QTest::addColumn<double>("Contrast");
        QTest::addColumn<double>("Brightness");
        QTest::addColumn<double>("Gamma");
        QTest::newRow("all three") << 0.3 << -0.2 << 1.7;
        QTest::newRow("contrast down, gamma low") << -0.6 << 0.1 << 0.4;
        QTest::newRow("brightness only") << 0.0 << 0.45 << 1.0;
        QTest::newRow("gamma 0") << 0.0 << 0.0 << 0.0;
    }
    void ContrastBrightnessGammaInOnePass()
    {
        QFETCH(double, Contrast);
        QFETCH(double, Brightness);
        QFETCH(double, Gamma);
        QImage Three = AllLevels(), One = AllLevels();
        if (Contrast != 0)
            ApplyContrast(Three, Contrast);
        if (Brightness != 0)
            ApplyBrightness(Three, Brightness);
        if (Gamma != 1)
            ApplyGamma(Three, Gamma);
        ApplyContrastBrightnessGamma(One, Contrast, Brightness, Gamma);
        QCOMPARE(Pixels(One), Pixels(Three));
        QImage Neutral = AllLevels(); // nothing to do: alpha stays too
        ApplyContrastBrightnessGamma(Neutral, 0, 0, 1);
        QCOMPARE(Pixels(Neutral), Pixels(AllLevels()));
    }

    void NotANumberChangesNothing()
    {
        const QImage Start = AllLevels();
        QImage B = Start;
        ApplyContrast(B, std::nan(""));
        ApplyBrightness(B, std::nan(""));
        ApplyGamma(B, std::nan(""));
        RotateBitmap(B, std::nan(""));
        RotateBitmap(B, HUGE_VAL);
        QCOMPARE(Pixels(B), Pixels(Start));
    }

    void FillRampPoints()
    {
        TLut T;
        T.fill(77);
        FillRamp(T, 10, 0, 200, 255);
        const int At[][2] = {{10, 0}, {11, 1}, {105, 127}, {199, 254}, {200, 255}};
        for (const auto &P : At)
            QCOMPARE(int(T[P[0]]), P[1]);
        QCOMPARE(int(T[9]), 77);
        QCOMPARE(int(T[201]), 77);

        // Full range: step 0x10101, the identity.
        FillRamp(T, 0, 0, 255, 255);
        for (int I = 0; I < 256; ++I)
            QCOMPARE(int(T[I]), I);

        // Equal indices write nothing; a reversed range writes only its end.
        T.fill(77);
        FillRamp(T, 40, 3, 40, 9);
        QVERIFY(std::all_of(T.begin(), T.end(), [](std::uint8_t V) { return V == 77; }));
        FillRamp(T, 50, 3, 40, 9);
        QCOMPARE(int(T[40]), 9);
        QCOMPARE(int(std::count(T.begin(), T.end(), 77)), 255);
    }

    void AutoLevels_data()
    {
        QTest::addColumn<QImage>("Start");
        QTest::addColumn<QList<TColor32>>("Expected");
        const QList<TColor32> Full = {Color32(0, 0, 0, 9), Color32(255, 255, 255, 20), Color32(30, 40, 50, 0)};
        QTest::newRow("full range untouched, alpha too") << Bitmap(3, 1, Full) << Full;
        QTest::newRow("red 10..200 stretched")
            << Bitmap(3, 1, {Color32(10, 0, 0, 9), Color32(200, 255, 255, 9), Color32(105, 7, 255, 9)})
            << QList<TColor32>{Color32(0, 0, 0), Color32(255, 255, 255), Color32(127, 7, 255)};
        // Green is flat at 90: it has no range to stretch and keeps its level.
        QTest::newRow("flat channel kept")
            << Bitmap(2, 1, {Color32(10, 90, 0, 9), Color32(200, 90, 255, 9)})
            << QList<TColor32>{Color32(0, 90, 0), Color32(255, 90, 255)};
        QTest::newRow("flat picture kept") << Flat(2, 2, Color32(5, 6, 7, 1))
                                           << QList<TColor32>(4, Color32(5, 6, 7));
    }
    void AutoLevels()
    {
        QFETCH(QImage, Start);
        QFETCH(QList<TColor32>, Expected);
        ::AutoLevels(Start);
        QCOMPARE(Pixels(Start), Expected);
    }

    void ChannelLUTsRefuseDifferentSizes()
    {
        TLut Id;
        std::iota(Id.begin(), Id.end(), 0);
        const QImage Src = Varied(3, 2);
        QImage Dst = Flat(2, 3, Grey(9, 9));
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, ApplyChannelLUTs(Dst, Src, Id, Id, Id));
        QCOMPARE(Pixels(Dst), QList<TColor32>(6, Grey(9, 9)));

        // Into another bitmap: the source stays as it was.
        TLut Inv;
        for (int I = 0; I < 256; ++I)
            Inv[I] = std::uint8_t(255 - I);
        QImage Into = Flat(3, 2, 0), Shared = Src;
        ApplyChannelLUTs(Into, Shared, Inv, Id, Id);
        QCOMPARE(Pixels(Shared), Pixels(Src));
        const TColor32 S = PixelRow(Src, 1)[2];
        QCOMPARE(PixelRow(Into, 1)[2], Color32(255 - RedOf(S), GreenOf(S), BlueOf(S)));
    }

    void Flips()
    {
        const QImage Start = Varied(5, 3);
        QImage B = Start;
        FlipHorizontal(B);
        QCOMPARE(PixelRow(B, 1)[0], PixelRow(Start, 1)[4]);
        QCOMPARE(PixelRow(B, 1)[2], PixelRow(Start, 1)[2]);
        FlipHorizontal(B);
        QCOMPARE(Pixels(B), Pixels(Start));
        FlipVertical(B);
        QCOMPARE(PixelRow(B, 0)[3], PixelRow(Start, 2)[3]);
        QCOMPARE(PixelRow(B, 1)[3], PixelRow(Start, 1)[3]);
        FlipVertical(B);
        QCOMPARE(Pixels(B), Pixels(Start));

        QImage Narrow = Varied(1, 4);
        FlipHorizontal(Narrow);
        QCOMPARE(Pixels(Narrow), Pixels(Varied(1, 4)));
        QImage Empty;
        FlipHorizontal(Empty);
        FlipVertical(Empty);
        QVERIFY(Empty.isNull());
    }

    void RotateFlipChangesSizeExactly()
    {
        // 3 x 2: a quarter turn clockwise makes it 2 x 3 with the bottom-left
        // pixel on top-left; the opposite turn undoes it; mirrors twice too.
        QList<TColor32> P;
        for (int I = 0; I < 6; ++I)
            P << Color32(I * 40, 7, 9, 200 + I);
        const QImage Start = Bitmap(3, 2, P);
        QImage B = Start;
        RotateFlipBitmap(B, rfRotate90);
        QCOMPARE(B.size(), QSize(2, 3));
        QCOMPARE(Pixels(B), (QList<TColor32>{P[3], P[0], P[4], P[1], P[5], P[2]}));
        RotateFlipBitmap(B, rfRotate270);
        QCOMPARE(Pixels(B), Pixels(Start));
        RotateFlipBitmap(B, rfFlipX);
        QCOMPARE(Pixels(B), (QList<TColor32>{P[2], P[1], P[0], P[5], P[4], P[3]}));
        RotateFlipBitmap(B, rfFlipX);
        RotateFlipBitmap(B, rfFlipY);
        QCOMPARE(Pixels(B), (QList<TColor32>{P[3], P[4], P[5], P[0], P[1], P[2]}));
    }

    void RotateQuarterTurnOfNonSquare()
    {
        // 4 x 2, every pixel its own colour and alpha. A quarter turn
        // counter-clockwise keeps the middle 2 x 2 block (turned) and blacks
        // out the two outer columns.
        QList<TColor32> P;
        for (int I = 0; I < 8; ++I)
            P << Color32(I * 30, 1, 2, 100 + I);
        QImage B = Bitmap(4, 2, P);
        RotateBitmap(B, 90);
        const TColor32 K = Color32(0, 0, 0);
        QCOMPARE(B.size(), QSize(4, 2));
        QCOMPARE(Pixels(B), (QList<TColor32>{K, P[2], P[6], K, K, P[1], P[5], K}));
    }

    void RotateProperties_data()
    {
        QTest::addColumn<double>("Angle");
        QTest::addColumn<bool>("Identity");
        QTest::newRow("0") << 0.0 << true;
        QTest::newRow("360") << 360.0 << true;
        QTest::newRow("-720") << -720.0 << true;
        QTest::newRow("30") << 30.0 << false;
        QTest::newRow("-45.5") << -45.5 << false;
        QTest::newRow("90") << 90.0 << false;
        QTest::newRow("1e9") << 1e9 << false;
    }
    void RotateProperties()
    {
        QFETCH(double, Angle);
        QFETCH(bool, Identity);
        const QImage Start = Varied(9, 5);
        QImage B = Start;
        RotateBitmap(B, Angle);
        QCOMPARE(B.size(), Start.size());
        if (Identity)
            QCOMPARE(Pixels(B), Pixels(Start));
        // The centre pixel stays in place (odd sizes), and every pixel is a
        // source pixel moved whole or opaque black.
        QCOMPARE(PixelRow(B, 2)[4], PixelRow(Start, 2)[4]);
        const QList<TColor32> From = Pixels(Start);
        for (TColor32 C : Pixels(B))
            QVERIFY(C == Color32(0, 0, 0) || From.contains(C));
        // A flat picture stays flat wherever it covers.
        QImage F = Flat(8, 8, Color32(1, 2, 3, 4));
        RotateBitmap(F, Angle);
        for (TColor32 C : Pixels(F))
            QVERIFY(C == Color32(1, 2, 3, 4) || C == Color32(0, 0, 0));
    }

    void RotateFourQuartersIsIdentity()
    {
        const QImage Start = Varied(6, 6);
        QImage B = Start;
        for (int I = 0; I < 4; ++I)
            RotateBitmap(B, 90);
        QCOMPARE(Pixels(B), Pixels(Start));
        RotateBitmap(B, 90);
        QCOMPARE(PixelRow(B, 0)[0], PixelRow(Start, 0)[5]);
    }

    void CountUniqueColors()
    {
        QCOMPARE(::CountUniqueColors(QImage()), 0);
        QCOMPARE(::CountUniqueColors(Bitmap(2, 1, {Color32(1, 2, 3, 0), Color32(1, 2, 3, 255)})), 1);
        // 17 x 13 colours, on the small path and again on the large one.
        for (const QSize S : {QSize(34, 26), QSize(340, 260)}) {
            QImage B(S, QImage::Format_ARGB32);
            for (int Y = 0; Y < S.height(); ++Y)
                for (int X = 0; X < S.width(); ++X)
                    PixelRow(B, Y)[X] = Color32(X % 17, Y % 13, 0, X & 255);
            QCOMPARE(::CountUniqueColors(B), 17 * 13);
        }
    }

    void Dither_data()
    {
        QTest::addColumn<QImage>("Start");
        QTest::addColumn<QList<TColor32>>("Expected");
        const TColor32 K = Grey(0), Wh = Grey(255);
        QTest::newRow("mid grey alone is white") << Bitmap(1, 1, {Grey(128)}) << QList<TColor32>{Wh};
        QTest::newRow("127 alone is black") << Bitmap(1, 1, {Grey(127)}) << QList<TColor32>{K};
        QTest::newRow("luminance weights: red dark, green light")
            << Bitmap(1, 2, {Color32(255, 0, 0), Color32(0, 255, 0)}) << QList<TColor32>{K, Wh};
        QTest::newRow("alpha kept") << Bitmap(1, 1, {Grey(200, 17)}) << QList<TColor32>{Grey(255, 17)};
        // The first row runs right to left: 100 turns black and passes 88 to
        // the 80 on its left, which turns white.
        QTest::newRow("first row right to left") << Bitmap(2, 1, {Grey(80), Grey(100)}) << QList<TColor32>{Wh, K};
        // Shares in eighths: 7/8 of 80 lifts the middle pixel to 150 (white);
        // in sixteenths it would stay black.
        QTest::newRow("doubled error") << Bitmap(3, 1, {Grey(80), Grey(80), Grey(80)})
                                       << QList<TColor32>{K, Wh, K};
        // Serpentine over two rows: right to left, then left to right.
        QTest::newRow("two rows") << Flat(2, 2, Grey(80)) << QList<TColor32>{Wh, K, K, K};
        // 5/8 of 4 is 2.5, rounded to the even 2: 125 + 2 stays below 128.
        QTest::newRow("shares round halves to even") << Bitmap(1, 2, {Grey(4), Grey(125)})
                                                     << QList<TColor32>{K, K};
        QTest::newRow("empty") << QImage() << QList<TColor32>{};
    }
    void Dither()
    {
        QFETCH(QImage, Start);
        QFETCH(QList<TColor32>, Expected);
        DitherBlackWhite(Start);
        QCOMPARE(Pixels(Start), Expected);
    }

    void AddErrorClampsAndKeepsAlpha()
    {
        TColor32 P = Color32(250, 5, 100, 33);
        AddErrorToPixel(P, 10, -10, 223);
        QCOMPARE(P, Color32(255, 0, 255, 33));
        AddErrorToPixel(P, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
        QCOMPARE(P, Color32(0, 255, 255, 33));
    }

    // Large pictures are worked on in bands of rows on several threads; each
    // row must come out exactly as it does on its own (one row is too small
    // to be split).
    void LargePicturesMatchRowByRow_data()
    {
        QTest::addColumn<TOp>("Op");
        QTest::newRow("contrast") << TOp([](QImage &B) { ApplyContrast(B, 0.7); });
        QTest::newRow("flip") << TOp([](QImage &B) { FlipHorizontal(B); });
        QTest::newRow("hsl") << TOp([](QImage &B) { AdjustHSL(B, 30, -20, 10); });
        QTest::newRow("cmyk") << TOp([](QImage &B) { AdjustCMYK(B, 5, -9, 30, 2); });
        QTest::newRow("rgb") << TOp([](QImage &B) { AdjustRGB(B, 5, -9, 30); });
        QTest::newRow("threshold") << TOp([](QImage &B) { Threshold(B, 100); });
        QTest::newRow("blend") << TOp([](QImage &B) { BlendBitmaps(OpaqueForSave(B), B, QStringLiteral("multiply")); });
    }
    void LargePicturesMatchRowByRow()
    {
        QFETCH(TOp, Op);
        const QImage Start = Varied(700, 480);
        QImage Whole = Start;
        Op(Whole);
        for (int Y = 0; Y < Start.height(); ++Y) {
            QImage Row = Start.copy(0, Y, Start.width(), 1);
            Op(Row);
            QVERIFY(std::equal(PixelRow(Row, 0), PixelRow(Row, 0) + Start.width(), PixelRow(Whole, Y)));
        }
    }

    void LargeQuarterTurn()
    {
        // A quarter turn counter-clockwise of a square: (x, y) takes
        // (W - 1 - y, x).
        const QImage Start = Varied(600, 600);
        QImage B = Start;
        RotateBitmap(B, 90);
        for (int Y = 0; Y < 600; ++Y)
            for (int X = 0; X < 600; ++X)
                if (PixelRow(B, Y)[X] != PixelRow(Start, X)[599 - Y])
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2)").arg(X).arg(Y)));
    }

    // The editor keeps whatever alpha its operations write (the colour
    // adjustment writes 0); the picture it saves is opaque with the same
    // colours, through the file and back.
    void SavedPictureIsOpaque()
    {
        QImage B = Varied(7, 4);
        AdjustHSL(B, 10, 0, 0);
        QVERIFY(AlphaOf(PixelRow(B, 0)[0]) == 0);
        const QImage Saved = OpaqueForSave(B);
        QCOMPARE(Saved.size(), B.size());
        QVERIFY(!Saved.hasAlphaChannel());
        QByteArray Png;
        QBuffer Buf(&Png);
        QVERIFY(Buf.open(QIODevice::WriteOnly));
        QVERIFY(Saved.save(&Buf, "PNG"));
        const QImage Back = ToBitmap32(QImage::fromData(Png, "PNG"));
        const QList<TColor32> Edited = Pixels(B), Read = Pixels(Back);
        QCOMPARE(Read.size(), Edited.size());
        for (int I = 0; I < Edited.size(); ++I)
            QCOMPARE(Read[I], WithAlpha(Edited[I], 255));
    }
};

QTEST_GUILESS_MAIN(TImageOpsBasicTest)
#include "tst_ImageOpsBasic.moc"
