// Threshold and the colour adjustments against values worked out by hand,
// the hue-saturation-lightness round trip among them.
#include "Platform/Imaging/ImageOpsColor.h"
#include "PixelFixtures.h"

#include <QtTest>

#include <functional>

using namespace PixelFixtures;

namespace {
using TOp = std::function<void(QImage &)>;
// Extreme amounts for the rows below. A plain sum of a channel and such an amount would overflow
// int, so the results show that amounts are limited before or while they are applied.
constexpr int KMaxInt = std::numeric_limits<int>::max();
constexpr int KMinInt = std::numeric_limits<int>::min();
} // namespace

// Lets a std::function be a column of QTest's data table, which stores values by meta type. The
// macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TOp)

class TImageOpsColorTest : public QObject
{
    Q_OBJECT
private slots:
    // A row is an operation, the colour a flat picture is filled with, and the colour expected
    // everywhere afterwards. The input's alpha is not carried over: the HSL rows expect 0, the
    // others the default alpha.
    void Adjust_data()
    {
        QTest::addColumn<TOp>("Op");
        QTest::addColumn<TColor32>("In");
        QTest::addColumn<TColor32>("Out");
        const TOp Hsl0 = [](QImage &B) { AdjustHSL(B, 0, 0, 0); };
        // The integer round trip through hue, saturation and lightness is not
        // exact for saturated colours; every pixel it writes has alpha 0.
        QTest::newRow("hsl grey") << Hsl0 << Grey(128) << Grey(128, 0);
        QTest::newRow("hsl white") << Hsl0 << Grey(255) << Grey(255, 0);
        QTest::newRow("hsl black") << Hsl0 << Grey(0) << TColor32(0);
        // Lightness is 255 halved and cut to 127. The 253 and 1 that come back sum to 254, twice
        // that lightness, so the lost half shows in both ends.
        QTest::newRow("hsl red") << Hsl0 << Color32(255, 0, 0) << Color32(253, 1, 1, 0);
        // Hue is kept in whole steps: green is 85 where a third of 256 is 85.33, so it comes back
        // slightly towards red.
        QTest::newRow("hsl green") << Hsl0 << Color32(0, 255, 0) << Color32(3, 253, 1, 0);
        QTest::newRow("hsl blue") << Hsl0 << Color32(0, 0, 255) << Color32(1, 5, 253, 0);
        QTest::newRow("hsl orange") << Hsl0 << Color32(200, 100, 50) << Color32(199, 99, 51, 0);
        // Hue turns modulo 256: a whole turn and more changes nothing.
        QTest::newRow("hsl hue wraps") << TOp([](QImage &B) { AdjustHSL(B, 256 * 3, 0, 0); }) << Color32(200, 100, 50)
                                       << Color32(199, 99, 51, 0);
        // Full lightness leaves no trace of hue or saturation, so orange ends as white.
        QTest::newRow("hsl lightness up") << TOp([](QImage &B) { AdjustHSL(B, 0, 0, 1000); }) << Color32(200, 100, 50)
                                          << Grey(255, 0);
        QTest::newRow("hsl lightness down") << TOp([](QImage &B) { AdjustHSL(B, 0, 0, KMinInt); })
                                            << Color32(200, 100, 50) << TColor32(0);
        // With saturation limited to 0 the hue no longer matters, however large. What remains is
        // the lightness, (200 + 50) / 2 = 125.
        QTest::newRow("hsl saturation off") << TOp([](QImage &B) { AdjustHSL(B, KMaxInt, -300, 0); })
                                            << Color32(200, 100, 50) << Grey(125, 0);

        const TOp Cmyk0 = [](QImage &B) { AdjustCMYK(B, 0, 0, 0, 0); };
        QTest::newRow("cmyk unchanged") << Cmyk0 << Color32(200, 100, 50, 3) << Color32(200, 100, 50);
        QTest::newRow("cmyk unchanged grey") << Cmyk0 << Grey(77, 0) << Grey(77);
        // Black ink becomes 55 + 255 = 310; a sum of 255 or more gives channel 0.
        QTest::newRow("cmyk K 255 is black") << TOp([](QImage &B) { AdjustCMYK(B, 0, 0, 0, 255); })
                                             << Color32(200, 100, 50) << Grey(0);
        // C 0, M 100, Y 150, K 55, then cyan +30: red 255 - (30 + 55).
        QTest::newRow("cmyk cyan") << TOp([](QImage &B) { AdjustCMYK(B, 30, 0, 0, 0); }) << Color32(200, 100, 50)
                                   << Color32(170, 100, 50);
        // All four inks are limited to 0, and no ink is white.
        QTest::newRow("cmyk extremes") << TOp([](QImage &B) { AdjustCMYK(B, KMinInt, KMinInt, KMinInt, KMinInt); })
                                       << Color32(200, 100, 50) << Grey(255);

        QTest::newRow("rgb red up") << TOp([](QImage &B) { AdjustRGB(B, 255, 0, 0); }) << Color32(3, 100, 50, 9)
                                    << Color32(255, 100, 50);
        // Channels are limited one by one: red stops at 255, green at 0, and blue is simply 50 -
        // 20 = 30.
        QTest::newRow("rgb extremes") << TOp([](QImage &B) { AdjustRGB(B, KMaxInt, KMinInt, -20); })
                                      << Color32(3, 100, 50, 9) << Color32(255, 0, 30);

        // (10 + 20 + 31) div 3 = 20.
        QTest::newRow("threshold equal is black") << TOp([](QImage &B) { Threshold(B, 20); }) << Color32(10, 20, 31, 0)
                                                  << Grey(0);
        // White needs a mean strictly above the level: 20 > 19 here, while 20 against 20 above
        // stays black.
        QTest::newRow("threshold above is white") << TOp([](QImage &B) { Threshold(B, 19); }) << Color32(10, 20, 31, 0)
                                                  << Grey(255);
        QTest::newRow("threshold 255 all black") << TOp([](QImage &B) { Threshold(B, 255); }) << Grey(255) << Grey(0);
        // The level must not be raised to 0 first: black's mean of 0 would then equal it and stay
        // black.
        QTest::newRow("threshold below range") << TOp([](QImage &B) { Threshold(B, KMinInt); }) << Grey(0) << Grey(255);
    }
    void Adjust()
    {
        QFETCH(TOp, Op);
        QFETCH(TColor32, In);
        QFETCH(TColor32, Out);
        QImage B = Flat(3, 2, In);
        Op(B);
        // All six pixels are compared, so a skipped row or column shows up as well as a wrong
        // value.
        QCOMPARE(Pixels(B), QList<TColor32>(6, Out));
    }

    void RgbToHsl_data()
    {
        QTest::addColumn<TColor32>("Colour");
        QTest::addColumn<int>("H");
        QTest::addColumn<int>("S");
        QTest::addColumn<int>("L");
        // (0 - 128) * 65025 div 390150 = -21, plus 510, low 8 bits: 233.
        QTest::newRow("rose") << Color32(255, 0, 128) << 233 << 255 << 127;
        QTest::newRow("green") << Color32(0, 255, 0) << 85 << 255 << 127;
        QTest::newRow("blue") << Color32(0, 0, 255) << 170 << 255 << 127;
        // Light colours divide by 510 - Max - Min: 100 * 255 div 110 = 231.
        QTest::newRow("light") << Color32(250, 150, 250) << 212 << 231 << 200;
        // Max equals Min, which would make the divisor of hue and saturation 0; both are defined
        // as 0 instead.
        QTest::newRow("grey") << Grey(99) << 0 << 0 << 99;
    }
    void RgbToHsl()
    {
        QFETCH(TColor32, Colour);
        QFETCH(int, H);
        QFETCH(int, S);
        QFETCH(int, L);
        std::uint8_t Hh, Ss, Ll;
        RGBToHSL(Colour, Hh, Ss, Ll);
        // The bytes are widened to int because QCOMPARE wants both sides of one type.
        QCOMPARE(int(Hh), H);
        QCOMPARE(int(Ss), S);
        QCOMPARE(int(Ll), L);
    }

    void CmykConversions()
    {
        std::uint8_t C, M, Y, K, R, G, B;
        RGBToCMYK(200, 100, 50, C, M, Y, K);
        // K is 255 - 200 = 55, and each ink is 255 - channel - K: 0, 100 and 150. Nothing is
        // rounded, so the way back is exact.
        QCOMPARE((QList<int>{C, M, Y, K}), (QList<int>{0, 100, 150, 55}));
        CmykToRgbBytes(C, M, Y, K, R, G, B);
        QCOMPARE((QList<int>{R, G, B}), (QList<int>{200, 100, 50}));
        // Sums of 255 and more give 0.
        CmykToRgbBytes(200, 55, 254, 200, R, G, B);
        // The sums are 400, 255 and 454; the middle one sits right on the limit.
        QCOMPARE((QList<int>{R, G, B}), (QList<int>{0, 0, 0}));
        QCOMPARE(Max3(-4, 9, 2), 9);
        QCOMPARE(Min3(-4, 9, 2), -4);
    }

    void HslToRgbOutOfRangeInputs()
    {
        // Hue counts modulo 256, saturation and lightness are limited.
        QCOMPARE(HSLToRGB(256 + 85, 255, 127), HSLToRGB(85, 255, 127));
        QCOMPARE(HSLToRGB(-1, 255, 127), HSLToRGB(255, 255, 127));
        QCOMPARE(HSLToRGB(0, 9999, -5), TColor32(0));
        // The lowest int is a multiple of 256, so the hue is 0, and full lightness makes white at
        // any hue.
        QCOMPARE(HSLToRGB(KMinInt, KMaxInt, KMaxInt), Grey(255, 0));
    }
};

QTEST_GUILESS_MAIN(TImageOpsColorTest)
#include "tst_ImageOpsColor.moc"
