// The tone and neighbourhood effects, to the bit where their rules fix every
// value, by their properties where a random source is involved.
#include "Platform/Imaging/ImageEffects.h"

#include "Platform/Imaging/ImageOpsTestUtil.h"

#include <QTest>

using namespace ImageOpsTest;

namespace {

// Tests the in-place picture effects, first as a group and then one by one. The group tests run
// the table from AllEffects on a null picture and on large noise with different thread counts. The
// single tests compare with levels worked out by hand, with a plain reference calculation, or with
// properties that hold for any random numbers. Many inputs have a low alpha on purpose: an effect
// that processes a pixel makes it opaque, so an alpha that survives marks a pixel left alone.
QImage Grey(int W, int H, int Level, int Alpha = 255)
{
    return Flat(W, H, qRgba(Level, Level, Level, Alpha));
}

std::uint32_t G(int V) { return qRgba(V, V, V, 255); }

using TOp = std::function<void(QImage &)>;

// The fixed arguments make each entry repeatable. The two noise effects get functions without
// state in place of a random source, since the thread test runs each entry twice and needs the
// same numbers both times.
QList<QPair<const char *, TOp>> AllEffects()
{
    return {
        {"AddMonoNoise", [](QImage &I) { AddMonoNoise(I, 40, [](int K) { return K - 1; }); }},
        {"AddColorNoise", [](QImage &I) { AddColorNoise(I, 40, [](int K) { return K / 3; }); }},
        {"GaussianBlur", [](QImage &I) { GaussianBlur(I, 2); }},
        {"SplitBlur", [](QImage &I) { SplitBlur(I, 30); }},
        {"Posterize", [](QImage &I) { Posterize(I, 40); }},
        {"Solarize", [](QImage &I) { Solarize(I, 100); }},
        {"Mosaic", [](QImage &I) { Mosaic(I, 4); }},
        {"AddBorder", [](QImage &I) { AddBorder(I, I.width() + 3, I.height() + 2); }},
        {"Emboss", Emboss},
        {"ScrollImage", [](QImage &I) { ScrollImage(I, 3, -2); }},
        {"GradientFill", [](QImage &I) { GradientFill(I, 10, 200, 3); }},
        {"AverageBlur", AverageBlur},
        {"MedianFilter", MedianFilter},
        {"GreyScaleErosion", GreyScaleErosion},
        {"GreyScaleDilation", GreyScaleDilation},
        {"GreyScaleOpening", GreyScaleOpening},
        {"GreyScaleClosing", GreyScaleClosing},
        {"ItAndMiss", ItAndMiss},
        {"OutlineEffect", OutlineEffect},
        {"TileEffect", [](QImage &I) { TileEffect(I, 3); }},
    };
}

} // namespace

class TestImageEffects : public QObject {
    Q_OBJECT
private slots:
    void EmptyPictureStaysEmpty()
    {
        // The AddBorder entry asks for 3 x 2 here, larger than the null picture, and must still
        // leave it null.
        for (const auto &[Name, Op] : AllEffects()) {
            QImage Img;
            Op(Img);
            QVERIFY2(Img.isNull(), Name);
        }
    }

    void SameOnOneOrManyThreads()
    {
        // 560000 pixels give the work enough rows to be split among sixteen threads.
        const QImage Src = Noise(800, 700, 3);
        for (const auto &[Name, Op] : AllEffects())
            QVERIFY2(SameOnAnyThreads(Src, Op), Name);
    }

    void Noises()
    {
        const QImage Src = ImageOpsTest::Noise(40, 30, 2);
        // These amounts leave no room for noise, so the colours stay, but alpha is still set to
        // 255.
        for (int Amount : {0, 1, -9}) {
            QImage Img = Src.copy();
            AddMonoNoise(Img, Amount, [](int K) { return K - 1; });
            QCOMPARE(Img, WithOpaque(Src));
        }
        // A seeded generator: the same seed gives the same picture; mono noise
        // adds one amount to all three channels, colour noise never lowers one.
        std::mt19937 RngA(5), RngB(5);
        auto FromA = [&](int K) { return int(RngA() % unsigned(K)); };
        auto FromB = [&](int K) { return int(RngB() % unsigned(K)); };
        QImage A = Src.copy(), B = Src.copy();
        AddMonoNoise(A, 60, FromA);
        AddMonoNoise(B, 60, FromB);
        QCOMPARE(A, B);
        int Brightened = 0;
        for (int Y = 0; Y < 30; ++Y)
            for (int X = 0; X < 40; ++X) {
                const QRgb S = Src.pixel(X, Y), P = A.pixel(X, Y);
                // A channel that hits 255 shows less than the amount added: with 20 added, 250
                // rises by 5 but 100 by 20. The largest of the three differences is therefore
                // taken as the amount. If all three are capped, the checks below still hold for
                // it.
                const int N = std::max({qRed(P) - qRed(S), qGreen(P) - qGreen(S), qBlue(P) - qBlue(S)});
                // An amount of 60 adds 0 to 29, half the amount being the limit.
                QVERIFY(N >= 0 && N < 30);
                QCOMPARE(qRed(P), std::min(255, qRed(S) + N));
                QCOMPARE(qGreen(P), std::min(255, qGreen(S) + N));
                QCOMPARE(qBlue(P), std::min(255, qBlue(S) + N));
                Brightened += N > 0;
            }
        // An effect that added nothing would pass the checks in the loop; this count rules that
        // out.
        QVERIFY(Brightened > 100);
        QImage C = Src.copy();
        std::mt19937 RngC(6);
        // An amount this large can push channels far past 255, so a missing cap would wrap round
        // and show up as a darker channel.
        AddColorNoise(C, 300, [&](int K) { return int(RngC() % unsigned(K)); });
        for (int Y = 0; Y < 30; ++Y)
            for (int X = 0; X < 40; ++X) {
                const QRgb S = Src.pixel(X, Y), P = C.pixel(X, Y);
                QVERIFY(qRed(P) >= qRed(S) && qGreen(P) >= qGreen(S) && qBlue(P) >= qBlue(S));
                QCOMPARE(qAlpha(P), 255);
            }
    }

    void Blurs()
    {
        const QImage Src = ImageOpsTest::Noise(31, 17, 4);
        QImage A = Src.copy(), B = Src.copy();
        // A Gaussian amount of 0 is not a no-op: it equals one split blur at distance 1.
        GaussianBlur(A, 0);
        SplitBlur(B, 1);
        QCOMPARE(A, B);
        // In place: pixel (1, 1) reads row 0 as this pass left it.
        QImage Img = Grey(3, 3, 0);
        Img.setPixel(0, 0, G(200));
        Img.setPixel(2, 2, G(100));
        SplitBlur(Img, 1);
        // (0, 0): left and upper fall back to itself, right 1, lower 1:
        // (200 + 0 + 0 + 0) / 4 = 50; (2, 0) becomes 6 the same way. (1, 1)
        // then reads the replaced (0, 0) = 50 and (2, 0) = 6 and the old
        // (2, 2) = 100: 156 / 4 = 39.
        QCOMPARE(Px(Img, 0, 0), G(50));
        QCOMPARE(Px(Img, 2, 0), G(6));
        QCOMPARE(Px(Img, 1, 1), G(39));
        // Distances beyond the picture read mirrored pixels inside it.
        QImage One = Grey(1, 1, 77, 3);
        SplitBlur(One, 30);
        // With a single pixel the four samples are the same one: 4 x 77 / 4 = 77. The alpha of 3
        // becomes 255.
        QCOMPARE(Px(One, 0, 0), G(77));
        QImage Neg = Src.copy();
        // Negative amounts do nothing at all, so the random alphas of the noise survive too.
        SplitBlur(Neg, -1);
        GaussianBlur(Neg, -1);
        QCOMPARE(Neg, Src);
    }

    void Posterize_data()
    {
        QTest::addColumn<int>("Step");
        QTest::addColumn<QList<int>>("Levels"); // for inputs 0..255
        QList<int> Identity, Step128, StepNeg;
        for (int C = 0; C < 256; ++C) {
            Identity << C;
            // Levels go to the nearest multiple, halves to the even one: 64 / 128 = 0.5 gives 0,
            // 192 / 128 = 1.5 gives 2 x 128 = 256, capped at 255.
            Step128 << (C <= 64 ? 0 : C <= 191 ? 128 : 255);
            // A negative step gives positive levels again: 150 / -100 = -1.5 rounds to -2, and -2
            // x -100 = 200. 250 gives -2.5, also -2, while 251 gives -3 and the cap at 255.
            StepNeg << (C <= 50 ? 0 : C < 150 ? 100 : C <= 250 ? 200 : 255); // Round(-1.5) = -2
        }
        QTest::addRow("1") << 1 << Identity;
        QTest::addRow("128") << 128 << Step128;
        QTest::addRow("-100") << -100 << StepNeg;
    }
    // The slot hides the effect of the same name inside this class, so the call needs the leading
    // ::, as in the other slots named after their effect.
    void Posterize()
    {
        QFETCH(int, Step);
        QFETCH(QList<int>, Levels);
        QImage Img(256, 1, QImage::Format_ARGB32);
        // Green runs against red and blue, so a mix-up of channels cannot pass.
        for (int C = 0; C < 256; ++C)
            Img.setPixel(C, 0, qRgba(C, 255 - C, C, 9));
        ::Posterize(Img, Step);
        for (int C = 0; C < 256; ++C)
            QCOMPARE(Px(Img, C, 0), qRgba(Levels[C], Levels[255 - C], Levels[C], 255));
        const QImage Src = ImageOpsTest::Noise(5, 5);
        QImage Same = Src.copy();
        ::Posterize(Same, 0);
        // Step 0 would divide by zero; the picture is returned as it was, alpha included.
        QCOMPARE(Same, Src);
    }

    void SolarizeAndEmboss()
    {
        QImage Img(3, 2, QImage::Format_ARGB32);
        Img.setPixel(0, 0, qRgba(0, 0, 0, 7));
        Img.setPixel(1, 0, qRgba(1, 1, 2, 7)); // grey 1
        Img.setPixel(2, 0, qRgba(255, 255, 254, 7));
        Img.setPixel(0, 1, qRgba(10, 20, 30, 7));
        Img.setPixel(1, 1, qRgba(0, 0, 2, 7)); // grey 0
        Img.setPixel(2, 1, qRgba(255, 255, 255, 7));
        QImage S = Img.copy();
        // No grey value lies above 255, so nothing is inverted and only alpha changes.
        Solarize(S, 255);
        QCOMPARE(S, WithOpaque(Img));
        // A pixel is inverted when its grey value is above the threshold. The grey of (1, 1, 2) is
        // 4 div 3 = 1, so it turns; that of (0, 0, 2) is 0, so it stays although its blue is not
        // 0.
        Solarize(S, 0);
        QCOMPARE(Px(S, 0, 0), qRgba(0, 0, 0, 255));
        QCOMPARE(Px(S, 1, 0), qRgba(254, 254, 253, 255));
        QCOMPARE(Px(S, 1, 1), qRgba(0, 0, 2, 255));
        QCOMPARE(Px(S, 2, 1), qRgba(0, 0, 0, 255));

        QImage E = Grey(4, 3, 90, 5);
        Emboss(E);
        for (int X = 0; X < 4; ++X) {
            // Equal neighbours give (90 + 255 - 90) >> 1 = 127. The last row has no row below it
            // and keeps its pixels, alpha 5 included.
            QCOMPARE(Px(E, X, 0), G(127));
            QCOMPARE(Px(E, X, 1), G(127));
            QCOMPARE(Px(E, X, 2), qRgba(90, 90, 90, 5));
        }
        // (10 + 255 - 200) >> 1 = 32: each row reads the next as it was.
        QImage Steps(1, 3, QImage::Format_ARGB32);
        Steps.setPixel(0, 0, G(10));
        Steps.setPixel(0, 1, G(200));
        Steps.setPixel(0, 2, G(0));
        Emboss(Steps);
        QCOMPARE(Px(Steps, 0, 0), G(32));
        // (200 + 255 - 0) >> 1 = 227, with the row's own old value of 200.
        QCOMPARE(Px(Steps, 0, 1), G(227));
    }

    void Mosaic()
    {
        const QImage Src = ImageOpsTest::Noise(25, 25, 6);
        QImage Img = Src.copy();
        ::Mosaic(Img, 10);
        // Each cell takes the colour of its top-left pixel: (23, 7) copies (20, 0). At 25 pixels
        // the last cells are cut to 5 and still use their own corner.
        for (int Y = 0; Y < 25; ++Y)
            for (int X = 0; X < 25; ++X)
                QCOMPARE(Px(Img, X, Y), Px(Src, X / 10 * 10, Y / 10 * 10) | 0xFF000000u);
        // Cells of one pixel or less change no colour but still make the picture opaque.
        for (int Size : {1, 0, -4}) {
            QImage Same = Src.copy();
            ::Mosaic(Same, Size);
            QCOMPARE(Same, WithOpaque(Src));
        }
    }

    void AddBorder()
    {
        const QImage Src = ImageOpsTest::Noise(5, 4, 7);
        QImage Img = Src.copy();
        QVERIFY(::AddBorder(Img, 5, 4));
        // True is returned although nothing is done, so the result does not tell whether the
        // picture grew.
        QVERIFY(::AddBorder(Img, 6, 3)); // one side smaller: nothing
        QCOMPARE(Img, Src);
        QVERIFY(::AddBorder(Img, 6, 5));
        QCOMPARE(Img.size(), QSize(6, 5));
        // One extra column and row are shared out as Round(0.5) = 0 on the left and top, so the
        // picture stays in its corner. The new pixels are 0, fully transparent black, and the old
        // ones keep their alpha.
        for (int Y = 0; Y < 5; ++Y)
            for (int X = 0; X < 6; ++X)
                QCOMPARE(Px(Img, X, Y), X < 5 && Y < 4 ? Px(Src, X, Y) : 0u);
        // Three more columns: Round(1.5) = 2 on the left.
        QImage Wide = Src.copy();
        QVERIFY(::AddBorder(Wide, 8, 4));
        QCOMPARE(Px(Wide, 2, 0), Px(Src, 0, 0));
        QCOMPARE(Px(Wide, 1, 0), 0u);
    }

    void ScrollImage()
    {
        const QImage Src = ImageOpsTest::Noise(6, 4, 8);
        QImage Img = Src.copy();
        ::ScrollImage(Img, 0, 0);
        QCOMPARE(Img, WithOpaque(Src));
        ::ScrollImage(Img, 5, 0);
        // Five to the right in a width of six is one to the left: column 0 now shows column 1, and
        // column 5 the old column 0.
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 6; ++X)
                QCOMPARE(Px(Img, X, Y), Px(Src, (X + 1) % 6, Y) | 0xFF000000u);
        QImage Down = Src.copy();
        ::ScrollImage(Down, 2, 1);
        QCOMPARE(Px(Down, 2, 1), Px(Src, 0, 0) | 0xFF000000u);
        // Pixels pushed out on one side return on the other: (5, 3) moves to ((5 + 2) % 6, (3 + 1)
        // % 4) = (1, 0).
        QCOMPARE(Px(Down, 1, 0), Px(Src, 5, 3) | 0xFF000000u);
    }

    void GradientFill_data()
    {
        QTest::addColumn<int>("From");
        QTest::addColumn<int>("To");
        QTest::addColumn<int>("Kind");
        QTest::addColumn<QList<int>>("Row"); // levels of row 0 of a 256 x 2 picture
        QList<int> Up, Zero, Middle;
        for (int X = 0; X < 256; ++X) {
            Up << X;
            Zero << 0;
            const double F = X / 255.0;
            // F / 2 climbs to the centre and falls again, so the brightest level is only about 64,
            // a quarter of the range.
            Middle << int(std::nearbyint((F < 0.5 ? F / 2 : (1 - F) / 2) * 255));
        }
        QTest::addRow("left to right") << 0 << 255 << 0 << Up;
        // The two levels are put in order first, so the gradient still rises from left to right.
        QTest::addRow("given the other way round") << 255 << 0 << 0 << Up;
        QTest::addRow("top to bottom, first row") << 0 << 255 << 1 << Zero;
        QTest::addRow("brightest in the middle") << 0 << 255 << 3 << Middle;
    }
    void GradientFill()
    {
        QFETCH(int, From);
        QFETCH(int, To);
        QFETCH(int, Kind);
        QFETCH(QList<int>, Row);
        // Starting from noise shows that old colours and alphas are fully replaced.
        QImage Img = ImageOpsTest::Noise(256, 2);
        QVERIFY(::GradientFill(Img, From, To, Kind));
        for (int X = 0; X < 256; ++X)
            QCOMPARE(Px(Img, X, 0), G(Row[X]));
    }

    void GradientFillEdges()
    {
        // Levels keep their low 8 bits: 0 to 300 over two columns ends at 44.
        QImage Img = Grey(2, 1, 0);
        QVERIFY(::GradientFill(Img, 0, 300, 0));
        QCOMPARE(Px(Img, 1, 0), G(44));
        // A single pixel leaves no distance to spread the levels over; it takes the first level,
        // 40.
        QImage One = Grey(1, 1, 9, 9);
        QVERIFY(::GradientFill(One, 40, 90, 2));
        QCOMPARE(Px(One, 0, 0), G(40));
        const QImage Src = ImageOpsTest::Noise(4, 4);
        QImage Same = Src.copy();
        // Kind 4 is unknown: the call reports false and leaves even the alphas alone.
        QVERIFY(!::GradientFill(Same, 0, 255, 4));
        QCOMPARE(Same, Src);
    }

    void AverageBlur()
    {
        QImage Img = Grey(5, 5, 0, 40);
        Img.setPixel(2, 2, qRgba(255, 2, 6, 40));
        ::AverageBlur(Img);
        // 4 x 255 / 16 = 63.75; 2 x 255 / 16 = 31.875; 255 / 16 = 15.94.
        // 4 x 2 / 16 = 0.5 and 4 x 6 / 16 = 1.5 round to even: 0 and 2.
        QCOMPARE(Px(Img, 2, 2), qRgba(64, 0, 2, 255));
        // Beside the centre the weight is 2 of 16: green 4 / 16 = 0.25 gives 0, blue 12 / 16 =
        // 0.75 gives 1.
        QCOMPARE(Px(Img, 2, 1), qRgba(32, 0, 1, 255));
        QCOMPARE(Px(Img, 1, 1), qRgba(16, 0, 0, 255));
        // The outermost pixels lack a full 3 x 3 neighbourhood and are left as they were, so alpha
        // 40 remains.
        QCOMPARE(Px(Img, 0, 0), qRgba(0, 0, 0, 40));
    }

    void Median_data()
    {
        QTest::addColumn<int>("W");
        QTest::addColumn<QList<int>>("In");
        QTest::addColumn<QList<int>>("Out");
        // Two samples: Round(2 / 2) = 1, the larger one.
        QTest::addRow("1 x 2") << 1 << QList<int>{0, 255} << QList<int>{255, 255};
        // Four samples in the middle, three at the ends: always the third
        // smallest.
        QTest::addRow("4 x 1") << 4 << QList<int>{9, 3, 7, 1} << QList<int>{9, 7, 7, 7};
        // The window covers the whole 3 x 3 picture. Round(9 / 2) = 4 picks the fifth smallest of
        // eight zeros and one 255, which is 0.
        QTest::addRow("isolated white in a corner") << 3 << QList<int>{255, 0, 0, 0, 0, 0, 0, 0, 0}
                                                    << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    void Median()
    {
        QFETCH(int, W);
        QFETCH(QList<int>, In);
        QFETCH(QList<int>, Out);
        QImage Img(W, int(In.size()) / W, QImage::Format_ARGB32);
        // Green at half of red keeps the same order, so one list of medians serves both channels;
        // blue is constant.
        for (int I = 0; I < In.size(); ++I)
            Img.setPixel(I % W, I / W, qRgba(In[I], In[I] / 2, 7, 3));
        MedianFilter(Img);
        for (int I = 0; I < In.size(); ++I)
            QCOMPARE(Px(Img, I % W, I / W), qRgba(Out[I], Out[I] / 2, 7, 255));
    }

    void MedianMatchesSortedWindows()
    {
        // Each window cut to the picture, sorted, element Round(n / 2).
        for (QSize Size : {QSize(1, 1), QSize(2, 7), QSize(5, 5), QSize(13, 9), QSize(40, 3)}) {
            const QImage Src = ImageOpsTest::Noise(Size.width(), Size.height(), unsigned(Size.width()));
            QImage Img = Src.copy();
            MedianFilter(Img);
            for (int Y = 0; Y < Size.height(); ++Y)
                for (int X = 0; X < Size.width(); ++X) {
                    int Out[3];
                    for (int C = 0; C < 3; ++C) {
                        std::vector<int> W;
                        for (int YY = std::max(Y - 2, 0); YY <= std::min(Y + 2, Size.height() - 1); ++YY)
                            for (int XX = std::max(X - 2, 0); XX <= std::min(X + 2, Size.width() - 1); ++XX)
                                W.push_back(int((Src.pixel(XX, YY) >> (8 * C)) & 0xFF));
                        std::sort(W.begin(), W.end());
                        // nearbyint sends halves to the even number: 25 samples use index 12, 15
                        // use index 8. One sample gives 0.5 and index 0, so the index stays inside
                        // the window.
                        Out[C] = W[size_t(std::nearbyint(W.size() / 2.0))];
                    }
                    // C counted up from the lowest byte, so Out[0] is blue and Out[2] is red.
                    QCOMPARE(Px(Img, X, Y), qRgba(Out[2], Out[1], Out[0], 255));
                }
        }
    }

    void MedianRemovesSpecks()
    {
        QImage Img = Grey(9, 8, 0);
        // Corner windows hold 9 pixels, the fewest here, and a lone white one is still far from
        // the middle of the sorted list.
        for (QPoint P : {QPoint(0, 0), QPoint(8, 0), QPoint(4, 4), QPoint(8, 7), QPoint(0, 7)})
            Img.setPixel(P, G(255));
        MedianFilter(Img);
        QCOMPARE(Img, Grey(9, 8, 0));
    }

    void Morphology()
    {
        QImage Dot = Grey(7, 6, 0, 9);
        Dot.setPixel(3, 2, qRgba(255, 255, 255, 9));
        Dot.setPixel(0, 5, qRgba(255, 255, 255, 9));
        QImage D = Dot.copy();
        GreyScaleDilation(D);
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 7; ++X) {
                // Each dot grows by one pixel on every side; the one in the corner at (0, 5) is
                // cut to 2 x 2 by the edges.
                const bool White = (std::abs(X - 3) <= 1 && std::abs(Y - 2) <= 1) || (X <= 1 && Y >= 4);
                QCOMPARE(Px(D, X, Y), G(White ? 255 : 0));
            }
        QImage E = Dot.copy();
        GreyScaleErosion(E);
        // A lone white pixel has a black neighbour, so the minimum removes it.
        QCOMPARE(E, Grey(7, 6, 0));
        QImage O = Dot.copy();
        GreyScaleOpening(O);
        // Opening erodes first, and with the dots gone there is nothing left to grow back.
        QCOMPARE(O, Grey(7, 6, 0));
        QImage C = Dot.copy();
        GreyScaleClosing(C);
        // Closing dilates first, so the later erosion takes back the growth and the dot survives.
        QCOMPARE(Px(C, 3, 2), G(255));
        // Grey value is (r + g + b) div 3: 254 / 3 = 84.
        QImage Tint = Flat(3, 3, qRgba(254, 0, 0, 1));
        GreyScaleErosion(Tint);
        QCOMPARE(Tint, Grey(3, 3, 84));
        // Dilation minus erosion: 255 inside a 3 x 3 ring around the dot.
        QImage H = Dot.copy();
        ItAndMiss(H);
        QCOMPARE(Px(H, 3, 2), G(255));
        // No dot lies within one pixel of (5, 5), so both parts are 0.
        QCOMPARE(Px(H, 5, 5), G(0));
        QImage Flat5 = Grey(5, 5, 130, 0);
        ItAndMiss(Flat5);
        // On a flat area the largest and smallest values are equal: 130 - 130 = 0, and the result
        // is opaque.
        QCOMPARE(Flat5, Grey(5, 5, 0));
    }

    void Outline()
    {
        // A white 4 x 4 square on black: its inner 2 x 2 is cleared.
        QImage Img = Grey(8, 8, 0);
        for (int Y = 2; Y < 6; ++Y)
            for (int X = 2; X < 6; ++X)
                Img.setPixel(X, Y, G(255));
        Img.setPixel(7, 0, G(100)); // not white: keeps its grey
        OutlineEffect(Img);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X) {
                const bool Square = X >= 2 && X < 6 && Y >= 2 && Y < 6;
                const bool Inside = X >= 3 && X < 5 && Y >= 3 && Y < 5;
                // A white pixel stays only if a neighbour is black. The 12 pixels on the rim of
                // the square do, the 4 inside have white all round.
                const int Level = X == 7 && Y == 0 ? 100 : Square && !Inside ? 255 : 0;
                QCOMPARE(Px(Img, X, Y), G(Level));
            }
        // All white, frame included: nothing touches black.
        QImage White = Grey(3, 3, 255);
        OutlineEffect(White);
        QCOMPARE(White, Grey(3, 3, 0));
    }

    void Tile()
    {
        const QImage Nine = ImageOpsTest::Noise(9, 9);
        QImage Img = Nine.copy();
        TileEffect(Img, 2);
        // Half of 9 pixels is a tile of 4; at that size the effect does nothing, and even alpha is
        // kept.
        QCOMPARE(Img, Nine);
        const QImage Src = ImageOpsTest::Noise(11, 10, 3);
        QImage T = Src.copy();
        TileEffect(T, 2);
        for (int Y = 0; Y < 10; ++Y)
            for (int X = 0; X < 11; ++X) {
                // Tiles are 11 div 2 = 5 wide and 10 div 2 = 5 high. Two of them cover columns 0
                // to 9, and column 10 is left over.
                if (X == 10)
                    QCOMPARE(Px(T, X, Y), Px(Src, X, Y)); // the strip keeps its pixels
                else
                    QCOMPARE(Px(T, X, Y), Px(T, X % 5, Y % 5));
            }
        QCOMPARE(qAlpha(Px(T, 0, 0)), 255);
        // Repetition alone would not show that the effect ran on this picture, so it must also
        // differ from the source.
        QVERIFY(T != Src);
        QImage Flat8 = Grey(20, 20, 77, 255);
        TileEffect(Flat8, 4);
        QCOMPARE(Flat8, Grey(20, 20, 77));
        // A count of 0 or less cannot divide the picture and must leave it untouched, alpha
        // included.
        for (int N : {0, -3}) {
            QImage Same = Src.copy();
            TileEffect(Same, N);
            QCOMPARE(Same, Src);
        }
    }
};

QTEST_GUILESS_MAIN(TestImageEffects)
#include "tst_ImageEffects.moc"
