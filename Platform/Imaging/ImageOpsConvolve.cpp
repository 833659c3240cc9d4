#include "Platform/Imaging/ImageOpsConvolve.h"

#include "Platform/Imaging/ImageOpsThreads.h"
#include "Platform/Imaging/PixelMath.h"

#include <cstdlib>
#include <vector>

namespace {

// Builds a 7 x 7 record from a centred window of side N given row by row.
template <int N>
constexpr TConvKernel Centred(const std::int32_t (&W)[N * N], std::int32_t Divisor)
{
    TConvKernel K{};
    constexpr int Off = (7 - N) / 2;
    for (int I = 0; I < N; ++I)
        for (int J = 0; J < N; ++J)
            K[size_t((I + Off) * 7 + J + Off)] = W[I * N + J];
    K[49] = Divisor;
    return K;
}

struct TKernelText {
    const char *Name;
    const char *Key;
};

// Names and key words in the order of ConvKernels ("TRACECOUNTOUR" is the
// editor's own spelling).
constexpr TKernelText KKernelText[KConvKernelCount] = {
    {"No filtering", nullptr},
    {"Emboss Color", "EMBOSSCOLOR"},
    {"Emboss Light", nullptr},
    {"Emboss Medium", nullptr},
    {"Emboss Dark", nullptr},
    {"Edge Enhance", "EDGEENHANCE"},
    {"Blur Bartlett", nullptr},
    {"Blur Gaussian", nullptr},
    {"Average", "AVERAGE"},
    {"Blur", "BLUR"},
    {"Blur Softly", nullptr},
    {"Blur More", "BLURMORE"},
    {"Prewitt", "PREWITT"},
    {"Trace contour", "TRACECOUNTOUR"},
    {"Sharpen", "SHARPEN"},
    {"Sharpen more", "SHARPENMORE"},
    {"Sharpen less", nullptr},
    {"Unsharp mask", nullptr},
    {"Edges Strong", nullptr},
    {"Edges Weak", nullptr},
    {"Etch", "ETCH"},
    {"Laplacian horz./vert.", nullptr},
    {"Laplacian omnidir.", "LAPLACIANOMNIDIR"},
    {"Sharpen directional", nullptr},
    {"Sobel pass", "SOBELPASS"},
    {"Glow", nullptr},
    {"Waggle", nullptr},
    {"Pattern", nullptr},
};

// A[X] += Weight * In[X]; the two never overlap, which lets the compiler
// work on many pixels at once.
template <class TAcc>
void AddWeighted(TAcc *__restrict A, const std::uint8_t *__restrict In, TAcc Weight, int Count)
{
    for (int X = 0; X < Count; ++X)
        A[X] += Weight * TAcc(In[X]);
}

// Sum / Divisor toward zero, clamped. Below 2^31 in size, a quotient taken
// in double precision truncates to the exact integer quotient (the nearest
// whole number it could round onto is further away than its rounding
// error), and it costs far less than an integer division.
template <class TAcc>
int Quotient(TAcc Sum, double Divisor, std::int64_t WholeDivisor)
{
    if constexpr (sizeof(TAcc) == 8)
        return ClampByte(Sum / WholeDivisor);
    else
        return ClampByte(std::int64_t(double(Sum) / Divisor));
}

// Accumulates in TAcc, chosen by the caller so that no sum can leave its
// exact range.
// The picture is first split into one byte plane per channel so that each
// weight runs over contiguous bytes.
template <int N, class TAcc>
void ConvolveWith(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor)
{
    constexpr int R = (N - 1) / 2;
    const int W = Img.width(), H = Img.height();
    const std::int64_t D = Divisor == 0 ? 1 : Divisor;
    const double DD = double(D);
    // Zero weights are skipped: the stored kernels are mostly zeros in their
    // 7 x 7 form.
    struct TTap {
        int I, J;
        TAcc W;
    };
    std::vector<TTap> Taps;
    for (int I = 0; I < N; ++I)
        for (int J = 0; J < N; ++J)
            if (Weights[I * N + J] != 0)
                Taps.push_back({I, J, TAcc(Weights[I * N + J])});
    const size_t Plane = size_t(W) * size_t(H);
    std::vector<std::uint8_t> Planes(Plane * 3);
    const TBitmapView Rows = ViewOf(Img);
    ParallelRows(H, W, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            const TColor32 *Row = Rows.Row(Y);
            const size_t At = size_t(Y) * size_t(W);
            for (int X = 0; X < W; ++X) {
                Planes[At + size_t(X)] = std::uint8_t(BlueOf(Row[X]));
                Planes[Plane + At + size_t(X)] = std::uint8_t(GreenOf(Row[X]));
                Planes[2 * Plane + At + size_t(X)] = std::uint8_t(RedOf(Row[X]));
            }
        }
    });
    const int Inner = W - 2 * R;
    ParallelRows(H - 2 * R, W * N, [&](int First, int Last) {
        std::vector<TAcc> Acc(size_t(Inner) * 3);
        for (int Y = First + R; Y < Last + R; ++Y) {
            std::fill(Acc.begin(), Acc.end(), TAcc(0));
            for (int C = 0; C < 3; ++C) {
                TAcc *A = Acc.data() + size_t(C) * size_t(Inner);
                for (const TTap &T : Taps)
                    AddWeighted(A, Planes.data() + size_t(C) * Plane + size_t(Y + T.I - R) * size_t(W) + size_t(T.J),
                                T.W, Inner);
            }
            TColor32 *Out = Rows.Row(Y) + R;
            const TAcc *AB = Acc.data(), *AG = AB + Inner, *AR = AG + Inner;
            for (int X = 0; X < Inner; ++X)
                Out[X] = Color32(Quotient(AR[X], DD, D), Quotient(AG[X], DD, D), Quotient(AB[X], DD, D));
        }
    });
}

template <int N>
void Convolve(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor)
{
    if (Img.width() < N || Img.height() < N)
        return;
    EnsureBitmap32(Img);
    long long Spread = 0;
    for (int I = 0; I < N * N; ++I)
        Spread += std::llabs(Weights[I]);
    // Every partial sum is a whole number no larger than Spread * 255, so
    // while that stays below 2^24 single-precision sums are exact, and they
    // are the fastest on every processor.
    if (Spread * 255 < (1LL << 24))
        ConvolveWith<N, float>(Img, Weights, Divisor);
    else if (Spread * 255 < (1LL << 31))
        ConvolveWith<N, std::int32_t>(Img, Weights, Divisor);
    else
        ConvolveWith<N, std::int64_t>(Img, Weights, Divisor);
}

} // namespace

const TConvKernel ConvKernels[KConvKernelCount] = {
    Centred<1>({1}, 1),
    Centred<3>({-1, -1, -1, 0, 1, 0, 1, 1, 1}, 1),
    Centred<3>({0, -1, 0, 0, 0, 0, 0, 1, 0}, 1),
    Centred<3>({-1, -2, -1, 0, 0, 0, 1, 2, 1}, 1),
    Centred<3>({-1, -2, -1, 0, 0, 0, 1, 2, 1}, 1),
    Centred<3>({-1, -2, -1, -2, 16, -2, -1, -2, -1}, 4),
    Centred<7>({1, 2, 3, 4, 3, 2, 1, 2, 4, 6, 8, 6, 4, 2, 3, 6, 9, 12, 9, 6, 3, 4, 8, 12, 16, 12, 8, 4,
                3, 6, 9, 12, 9, 6, 3, 2, 4, 6, 8, 6, 4, 2, 1, 2, 3, 4, 3, 2, 1},
               256),
    Centred<7>({1, 4, 8, 10, 8, 4, 1, 4, 12, 25, 29, 25, 12, 4, 8, 25, 49, 58, 49, 25, 8, 10, 29, 58, 67,
                58, 29, 10, 8, 25, 49, 58, 49, 25, 8, 4, 12, 25, 29, 25, 12, 4, 1, 4, 8, 10, 8, 4, 1},
               999),
    Centred<3>({1, 1, 1, 1, 1, 1, 1, 1, 1}, 9),
    Centred<3>({1, 2, 1, 2, 4, 2, 1, 2, 1}, 16),
    Centred<3>({1, 3, 1, 3, 16, 3, 1, 3, 1}, 1), // divisor 1 although the weights add up to 32
    Centred<5>({0, 1, 2, 1, 0, 1, 4, 6, 4, 1, 2, 6, 8, 6, 2, 1, 4, 6, 4, 1, 0, 1, 2, 1, 0}, 64),
    Centred<3>({1, 1, 1, 1, -2, 1, -1, -1, -1}, 1),
    Centred<3>({-6, -2, -6, -1, 32, -1, -6, -2, -6}, 1),
    Centred<3>({-1, -1, -1, -1, 16, -1, -1, -1, -1}, 8),
    Centred<3>({-1, -1, -1, -1, 12, -1, -1, -1, -1}, 4),
    Centred<3>({-1, -1, -1, -1, 24, -1, -1, -1, -1}, 16),
    Centred<3>({-1, -2, -1, -2, 16, -2, -1, -2, -1}, 4),
    Centred<3>({1, 3, 1, 3, -16, 3, 1, 3, 1}, 1),
    Centred<3>({0, 1, 0, 1, -4, 1, 0, 1, 0}, 1),
    Centred<3>({-6, 2, -6, -1, 32, -1, -6, -2, -6}, 1),
    Centred<3>({0, -1, 0, -1, 4, -1, 0, -1, 0}, 1),
    Centred<3>({-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1),
    Centred<3>({-3, -3, -3, 0, 16, 0, 1, 1, 1}, 10),
    Centred<3>({1, 2, 1, 0, 0, 0, -1, -2, -1}, 1),
    Centred<5>({1, 2, 2, 2, 1, 2, 0, 0, 0, 2, 2, 0, -20, 0, 2, 2, 0, 0, 0, 2, 1, 2, 2, 2, 1}, 8),
    Centred<7>({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
               3),
    Centred<5>({0, -4, -9, -4, 0, -4, -24, -1, -24, -4, -9, -1, 168, -1, -9, -4, -24, -1, -24, -4, 0, -4,
                -9, -4, 0},
               1),
};

const QStringList &ConvKernelNames()
{
    static const QStringList Names = [] {
        QStringList L;
        for (const TKernelText &T : KKernelText)
            L << QString::fromLatin1(T.Name);
        return L;
    }();
    return Names;
}

QString ConvKernelKey(int I)
{
    if (I < 0 || I >= KConvKernelCount || !KKernelText[I].Key)
        return QString();
    return QString::fromLatin1(KKernelText[I].Key);
}

void Convolve3x3(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor)
{
    Convolve<3>(Img, Weights, Divisor);
}

void Convolve5x5(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor)
{
    Convolve<5>(Img, Weights, Divisor);
}

void Convolve7x7(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor)
{
    Convolve<7>(Img, Weights, Divisor);
}

void ConvolveBitmap(QImage &Img, const TConvKernel &Kernel, int Size)
{
    const TConvKernel K = Kernel; // the caller's record is never touched
    switch (Size) {
    case 3: Convolve3x3(Img, K.data(), K[49]); break;
    case 5: Convolve5x5(Img, K.data(), K[49]); break;
    case 7: Convolve7x7(Img, K.data(), K[49]); break;
    default: break;
    }
}

bool ApplyNamedKernel(QImage &Img, const QString &Key)
{
    for (int I = 0; I < KConvKernelCount; ++I)
        if (KKernelText[I].Key && Key == QLatin1String(KKernelText[I].Key)) {
            ConvolveBitmap(Img, ConvKernels[I], 7);
            return true;
        }
    return false;
}

void KuwaharaFilter(QImage &Img)
{
    const int W = Img.width(), H = Img.height();
    if (W < 5 || H < 5)
        return;
    EnsureBitmap32(Img);
    const QImage Src = Img.copy();
    // Regions as (row offset, column offset) lists, examined in this order;
    // a later region wins only with a strictly smaller variance.
    static constexpr int KRegion[4][6][2] = {
        {{-1, 0}, {-1, -1}, {-1, -2}, {-2, 0}, {-2, -1}, {-2, -2}},
        {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
        {{0, 0}, {0, 1}, {-1, 0}, {-1, 1}, {-2, 0}, {-2, 1}},
        {{0, 0}, {0, -1}, {1, 0}, {1, -1}, {2, 0}, {2, -1}},
    };
    const TBitmapView Rows = ViewOf(Img);
    ParallelRows(H - 4, W * 25, [&](int First, int Last) {
        for (int Y = First + 2; Y < Last + 2; ++Y) {
            TColor32 *Out = Rows.Row(Y);
            for (int X = 2; X < W - 2; ++X) {
                int Result[3];
                for (int C = 0; C < 3; ++C) {
                    // The variance compares as 6 * sum of squares - sum^2
                    // (36 times the variance), exact in integers, so equal
                    // variances really tie.
                    long long BestSpread = -1;
                    int BestSum = 0;
                    for (const auto &Region : KRegion) {
                        int Sum = 0, SumSq = 0;
                        for (const auto &P : Region) {
                            const int V = (PixelRow(Src, Y + P[0])[X + P[1]] >> (8 * C)) & 0xFF;
                            Sum += V;
                            SumSq += V * V;
                        }
                        const long long Spread = 6LL * SumSq - (long long)Sum * Sum;
                        if (BestSpread < 0 || Spread < BestSpread) {
                            BestSpread = Spread;
                            BestSum = Sum;
                        }
                    }
                    Result[C] = int(Round(double(BestSum) / 6.0));
                }
                Out[X] = Color32(Result[2], Result[1], Result[0]);
            }
        }
    });
}
