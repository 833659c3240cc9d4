// Convolution with the stored kernels and the Kuwahara filter, to the bit.
#include "Platform/Imaging/ImageOpsConvolve.h"

#include "Platform/Imaging/ImageOpsTestUtil.h"

#include <QTest>

using namespace ImageOpsTest;

namespace {

// A plain per-pixel convolution, written straight from the rule: interior
// pixels only, products per weight, quotient toward zero, clamped, opaque.
QImage Reference(const QImage &Src, const std::int32_t *Wt, std::int64_t D, int N)
{
    // Starting from a copy keeps the frame of R pixels, alpha included, as it was in the source.
    QImage Out = Src.copy();
    const int R = (N - 1) / 2;
    if (D == 0)
        D = 1;
    // When a side is shorter than N the range is empty and the copy is returned unchanged: 6 rows
    // with R = 3 give 3 <= Y < 3.
    for (int Y = R; Y < Src.height() - R; ++Y)
        for (int X = R; X < Src.width() - R; ++X) {
            std::int64_t S[3] = {0, 0, 0};
            for (int I = 0; I < N; ++I)
                for (int J = 0; J < N; ++J) {
                    const QRgb P = Src.pixel(X + J - R, Y + I - R);
                    // The weight is widened before the multiplication, since 1000000000 * 255
                    // would already overflow an int.
                    S[0] += std::int64_t(Wt[I * N + J]) * qRed(P);
                    S[1] += std::int64_t(Wt[I * N + J]) * qGreen(P);
                    S[2] += std::int64_t(Wt[I * N + J]) * qBlue(P);
                }
            // Clamping must follow the division: with divisor -2 a sum of -30 is a valid 15, which
            // clamping the sum first would turn into 0. C++ integer division cuts toward zero by
            // itself.
            auto C = [D](std::int64_t V) { return int(std::clamp<std::int64_t>(V / D, 0, 255)); };
            Out.setPixel(X, Y, qRgba(C(S[0]), C(S[1]), C(S[2]), 255));
        }
    return Out;
}

// Levels run row by row, and their count must be a multiple of W, as the height is the quotient.
// Alpha 100 lets a test tell written pixels, which become opaque, from untouched ones.
QImage Grey(const std::vector<int> &Levels, int W)
{
    QImage Img(W, int(Levels.size()) / W, QImage::Format_ARGB32);
    for (int I = 0; I < int(Levels.size()); ++I)
        Img.setPixel(I % W, I / W, qRgba(Levels[size_t(I)], Levels[size_t(I)], Levels[size_t(I)], 100));
    return Img;
}

} // namespace

// Checks the convolution in two ways: against Reference on noise, for stored and extreme kernels,
// and against hand-worked pixels for borders, clamping, refused sizes and keys. The Kuwahara
// filter has no reference and is checked on small grids alone. Kernels hold 49 weights row by row
// and the divisor at index 49.
class TestImageOpsConvolve : public QObject {
    Q_OBJECT
private slots:
    void StoredKernelsMatchPlainConvolution_data()
    {
        QTest::addColumn<int>("Index");
        QTest::addColumn<int>("Size");
        for (int I = 0; I < KConvKernelCount; ++I)
            QTest::addRow("%s", qPrintable(ConvKernelNames()[I])) << I << 7;
        // Packed smaller kernels use only the first 9 or 25 entries.
        QTest::addRow("size 3") << 14 << 3;
        QTest::addRow("size 5") << 27 << 5;
    }
    void StoredKernelsMatchPlainConvolution()
    {
        QFETCH(int, Index);
        QFETCH(int, Size);
        TConvKernel K = ConvKernels[Index];
        if (Size < 7) {
            // The centre window packed into the first entries, as the
            // convolution dialog does.
            const int Off = (7 - Size) / 2;
            // For size 3 the offset is 2, so packed entry 4 comes from (1 + 2) * 7 + 1 + 2 = 24,
            // the centre of the full kernel. The entries left over stay 0.
            TConvKernel P{};
            for (int I = 0; I < Size; ++I)
                for (int J = 0; J < Size; ++J)
                    P[size_t(I * Size + J)] = K[size_t((I + Off) * 7 + J + Off)];
            // The divisor keeps its place at index 49 whatever the size.
            P[49] = K[49];
            K = P;
        }
        // Unequal sides would reveal swapped axes, and the index as seed gives the kernels
        // different pictures.
        const QImage Src = Noise(23, 17, unsigned(Index));
        QImage Img = Src.copy();
        const TConvKernel Before = K;
        ConvolveBitmap(Img, K, Size);
        // The kernel belongs to the caller and must come back unchanged.
        QCOMPARE(K, Before);
        QCOMPARE(Img, Reference(Src, K.data(), K[49], Size));
    }

    void CustomKernels_data()
    {
        QTest::addColumn<int>("Weight");
        QTest::addColumn<int>("Divisor");
        QTest::addRow("divisor 0 counts as 1") << 1 << 0;
        QTest::addRow("negative divisor") << 3 << -2;
        // 100000 * 255 is 25500000, above 2^24, where a float no longer holds every whole number.
        QTest::addRow("sums beyond single precision") << 100000 << 3;
        QTest::addRow("sums beyond 32 bits") << 1000000000 << 999999999;
        QTest::addRow("negative sums beyond 32 bits") << -2000000000 << 7;
    }
    void CustomKernels()
    {
        QFETCH(int, Weight);
        QFETCH(int, Divisor);
        TConvKernel K{};
        // Weights of both signs and zeros: from I = 0 on they run Weight, -1, 0, Weight, 0, -1,
        // and then repeat.
        for (int I = 0; I < 49; ++I)
            K[size_t(I)] = (I % 3 == 0) ? Weight : -(I % 2);
        K[49] = Divisor;
        const QImage Src = Noise(12, 11, 5);
        QImage Img = Src.copy();
        ConvolveBitmap(Img, K, 7);
        QCOMPARE(Img, Reference(Src, K.data(), Divisor, 7));
    }

    void AverageSpreadsOnePixel()
    {
        // As the 7 x 7 record on a 7 x 7 picture only the centre is interior.
        QImage Img = Flat(7, 7, 0x40000000);
        Img.setPixel(3, 3, 0x40FFFFFF);
        const QImage Before = Img.copy();
        // The centre becomes 0x1C, which is 28 = 255 / 9 rather than 255 / 49 = 5: the stored
        // record averages over nine pixels although it is applied as 7 x 7.
        QVERIFY(ApplyNamedKernel(Img, QStringLiteral("AVERAGE")));
        for (int Y = 0; Y < 7; ++Y)
            for (int X = 0; X < 7; ++X)
                QCOMPARE(Px(Img, X, Y), X == 3 && Y == 3 ? 0xFF1C1C1Cu : Px(Before, X, Y));
        // As a 3 x 3 convolution: 255 / 9 = 28 on the pixel and its eight
        // neighbours, the frame keeps its alpha.
        QImage Small = Flat(5, 5, 0x40000000);
        Small.setPixel(2, 2, 0x40FFFFFF);
        ConvolveBitmap(Small, [] { TConvKernel K{}; for (int I = 0; I < 9; ++I) K[size_t(I)] = 1; K[49] = 9; return K; }(), 3);
        for (int Y = 0; Y < 5; ++Y)
            for (int X = 0; X < 5; ++X) {
                const bool Interior = X >= 1 && X <= 3 && Y >= 1 && Y <= 3;
                QCOMPARE(Px(Small, X, Y), Interior ? 0xFF1C1C1Cu : 0x40000000u);
            }
    }

    void SizesAndKeys()
    {
        const QImage Src = Noise(9, 6, 3);
        QImage Img = Src.copy();
        ConvolveBitmap(Img, ConvKernels[7], 7); // 6 rows: too low for 7 x 7
        QCOMPARE(Img, Src);
        // An even size has no centre pixel, and the picture is left alone.
        ConvolveBitmap(Img, ConvKernels[7], 4);
        QCOMPARE(Img, Src);
        // Keys are matched exactly: SHARPEN is one, its lower-case form is not. A key that is not
        // found returns false and changes nothing.
        QVERIFY(!ApplyNamedKernel(Img, QStringLiteral("sharpen")));
        QVERIFY(!ApplyNamedKernel(Img, QStringLiteral("Blur Bartlett")));
        QCOMPARE(Img, Src);

        // 3 x 3 on a 3 x 3 picture: only the centre changes.
        const QImage Three = Noise(3, 3, 4);
        QImage T = Three.copy();
        TConvKernel Identity{};
        Identity[4] = 1;
        Identity[49] = 1;
        ConvolveBitmap(T, Identity, 3);
        // Even the identity kernel makes the pixel it writes opaque, hence the alpha bits added to
        // the centre.
        for (int I = 0; I < 9; ++I)
            QCOMPARE(Px(T, I % 3, I / 3), I == 4 ? (Px(Three, 1, 1) | 0xFF000000u) : Px(Three, I % 3, I / 3));

        QImage ByKey = Noise(16, 16, 8), ByIndex = ByKey.copy();
        // The key is spelled differently from the name at the same index, so lookup by key cannot
        // go through ConvKernelNames.
        QVERIFY(ApplyNamedKernel(ByKey, QStringLiteral("TRACECOUNTOUR")));
        ConvolveBitmap(ByIndex, ConvKernels[13], 7);
        QCOMPARE(ByKey, ByIndex);
        QCOMPARE(ConvKernelNames()[13], QStringLiteral("Trace contour"));
    }

    void ClampAndTruncate()
    {
        // Only the centre weighs. -7 / 4 is -1 toward zero, clamped to 0;
        // 9 / 4 is 2; 20000 / 4 is clamped to 255.
        TConvKernel K{};
        const std::int32_t Wt[9] = {0, 0, 0, 0, -1, 0, 0, 0, 0};
        // Entry 4 is the centre of a packed 3 x 3 kernel; entries 9 to 48 stay 0 from the
        // initialisation.
        std::copy(Wt, Wt + 9, K.begin());
        K[49] = 4;
        QImage Img = Grey({0, 0, 0, 0, 7, 0, 0, 0, 0}, 3);
        ConvolveBitmap(Img, K, 3);
        QCOMPARE(Px(Img, 1, 1), 0xFF000000u);
        K[4] = 1;
        Img = Grey({0, 0, 0, 0, 9, 0, 0, 0, 0}, 3);
        ConvolveBitmap(Img, K, 3);
        QCOMPARE(Px(Img, 1, 1), 0xFF020202u);
        K[4] = 100; // 100 * 200 / 4 = 5000: 255
        Img = Grey({0, 0, 0, 0, 200, 0, 0, 0, 0}, 3);
        ConvolveBitmap(Img, K, 3);
        QCOMPARE(Px(Img, 1, 1), 0xFFFFFFFFu);
    }

    // Grids are 5 x 5, where (2, 2) is the one pixel with the margin of two that the filter needs.
    // It takes the mean of the least varied region. In the first row region B would give 10, so 20
    // proves that A won.
    void Kuwahara_data()
    {
        QTest::addColumn<std::vector<int>>("Levels");
        QTest::addColumn<int>("Centre");
        // Regions around (2, 2): A rows 0-1 cols 0-2, B rows 3-4 cols 2-4,
        // C rows 0-2 cols 2-3, D rows 2-4 cols 1-2.
        // A and B both flat: the region examined first (A) wins the tie.
        QTest::addRow("tie keeps the first region") << std::vector<int>{
            20, 20, 20, 200, 0,
            20, 20, 20, 200, 0,
            0, 200, 200, 200, 0,
            0, 200, 10, 10, 10,
            0, 200, 10, 10, 10} << 20;
        // A holds 0 0 0 / 1 1 1: mean 0.5 rounds to even, 0.
        QTest::addRow("half to even, down") << std::vector<int>{
            0, 0, 0, 250, 0,
            1, 1, 1, 0, 250,
            0, 90, 250, 0, 250,
            0, 250, 0, 250, 0,
            0, 0, 250, 0, 250} << 0;
        // A holds 1 1 1 / 2 2 2: mean 1.5 rounds to 2.
        QTest::addRow("half to even, up") << std::vector<int>{
            1, 1, 1, 250, 0,
            2, 2, 2, 0, 250,
            0, 90, 250, 0, 250,
            0, 250, 0, 250, 0,
            0, 0, 250, 0, 250} << 2;
    }
    void Kuwahara()
    {
        QFETCH(std::vector<int>, Levels);
        QFETCH(int, Centre);
        QImage Img = Grey(Levels, 5);
        const QImage Before = Img.copy();
        KuwaharaFilter(Img);
        // Index 12 is (2, 2). The other 24 pixels keep their level and their alpha of 100.
        for (int I = 0; I < 25; ++I)
            QCOMPARE(Px(Img, I % 5, I / 5), I == 12 ? qRgba(Centre, Centre, Centre, 255) : Px(Before, I % 5, I / 5));
    }

    void KuwaharaFlatAndSmall()
    {
        QImage Img = Flat(9, 8, 0x10A0B0C0);
        KuwaharaFilter(Img);
        // The margin of two leaves columns 2 to 6 and rows 2 to 5. There the colour stays and
        // alpha alone changes, as all regions are equal.
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 9; ++X)
                QCOMPARE(Px(Img, X, Y), (X >= 2 && X <= 6 && Y >= 2 && Y <= 5) ? 0xFFA0B0C0u : 0x10A0B0C0u);
        // Four columns leave no interior, however many rows there are.
        const QImage Narrow = Noise(4, 30);
        QImage N = Narrow.copy();
        KuwaharaFilter(N);
        QCOMPARE(N, Narrow);
    }

    void SameOnOneOrManyThreads()
    {
        // Noise makes neighbouring pixels differ, so a row read after it was overwritten, or
        // handled twice, changes the result; a flat picture would hide that.
        const QImage Src = Noise(700, 600, 9);
        QVERIFY(SameOnAnyThreads(Src, [](QImage &I) { ConvolveBitmap(I, ConvKernels[7], 7); }));
        QVERIFY(SameOnAnyThreads(Src, [](QImage &I) { ApplyNamedKernel(I, QStringLiteral("SHARPEN")); }));
        QVERIFY(SameOnAnyThreads(Src, KuwaharaFilter));
    }
};

QTEST_GUILESS_MAIN(TestImageOpsConvolve)
#include "tst_ImageOpsConvolve.moc"
