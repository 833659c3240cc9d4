#include "Platform/Imaging/Resample.h"

#include "Platform/Imaging/ImageOpsThreads.h"
#include "Platform/Imaging/PixelMath.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr double KPi = 3.14159265358979323846;

double Sinc(double X)
{
    if (X == 0)
        return 1;
    X *= KPi;
    return std::sin(X) / X;
}

double FilterWeight(int Filter, double X)
{
    X = std::fabs(X);
    switch (Filter) {
    case rfSpline:
        if (X < 1)
            return (0.5 * X - 1) * X * X + 2.0 / 3.0;
        if (X < 2) {
            X = 2 - X;
            return X * X * X / 6;
        }
        return 0;
    case rfBell:
        if (X < 0.5)
            return 0.75 - X * X;
        if (X < 1.5) {
            X -= 1.5;
            return 0.5 * X * X;
        }
        return 0;
    case rfTriangle: return X < 1 ? 1 - X : 0;
    case rfBox: return X <= 0.5 ? 1 : 0;
    case rfHermite: return X < 1 ? (2 * X - 3) * X * X + 1 : 0;
    case rfLanczos3: return X < 3 ? Sinc(X) * Sinc(X / 3) : 0;
    case rfMitchell: {
        constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
        if (X < 1)
            return ((12 - 9 * B - 6 * C) * X * X * X + (-18 + 12 * B + 6 * C) * X * X + (6 - 2 * B)) / 6;
        if (X < 2)
            return ((-B - 6 * C) * X * X * X + (6 * B + 30 * C) * X * X + (-12 * B - 48 * C) * X
                    + (8 * B + 24 * C)) / 6;
        return 0;
    }
    }
    return 0;
}

double FilterSupport(int Filter)
{
    switch (Filter) {
    case rfSpline: return 2;
    case rfBell: return 1.5;
    case rfTriangle: return 1;
    case rfBox: return 0.5;
    case rfHermite: return 1;
    case rfLanczos3: return 3;
    case rfMitchell: return 2;
    }
    return 0;
}

// The source pixels and normalised weights that make each destination pixel
// along one axis. Indices are limited to the source, so nothing outside it is
// ever read.
struct TContribs {
    std::vector<int> First;  // first source index per destination pixel
    std::vector<int> Count;  // number of weights per destination pixel
    std::vector<int> Offset; // start of its weights in Weights
    std::vector<float> Weights;
};

TContribs Contributions(int SrcLen, int DstLen, int Filter)
{
    TContribs T;
    T.First.resize(size_t(DstLen));
    T.Count.resize(size_t(DstLen));
    T.Offset.resize(size_t(DstLen));
    const double Scale = double(DstLen) / SrcLen;
    // Shrinking widens the filter so every source pixel contributes.
    const double Stretch = Scale < 1 ? 1 / Scale : 1;
    const double Support = FilterSupport(Filter) * Stretch;
    std::vector<double> Tmp;
    for (int I = 0; I < DstLen; ++I) {
        const double Centre = (I + 0.5) / Scale - 0.5;
        const int Lo = std::max(0, int(std::floor(Centre - Support)));
        const int Hi = std::min(SrcLen - 1, int(std::ceil(Centre + Support)));
        Tmp.clear();
        double Sum = 0;
        int First = -1, Last = -1;
        for (int J = Lo; J <= Hi; ++J) {
            const double Wt = FilterWeight(Filter, (J - Centre) / Stretch);
            if (Wt == 0 && First < 0)
                continue;
            if (First < 0)
                First = J;
            Tmp.push_back(Wt);
            if (Wt != 0)
                Last = J;
            Sum += Wt;
        }
        T.Offset[size_t(I)] = int(T.Weights.size());
        if (First < 0 || Sum == 0) {
            // No weight reaches a pixel (only at the very edge of tiny
            // pictures): the nearest source pixel stands in.
            T.First[size_t(I)] = std::clamp(int(std::lround(Centre)), 0, SrcLen - 1);
            T.Count[size_t(I)] = 1;
            T.Weights.push_back(1.0f);
            continue;
        }
        T.First[size_t(I)] = First;
        T.Count[size_t(I)] = Last - First + 1;
        for (int K = 0; K < Last - First + 1; ++K)
            T.Weights.push_back(float(Tmp[size_t(K)] / Sum));
    }
    return T;
}

// Out[0..3] = the weighted sum of N pixels' four channels. The four
// channels run side by side in one vector where the processor has them; each
// is summed in the same order either way, so the bits are the same.
void SumPixels(float *Out, const std::uint8_t *P, const float *Wt, int N)
{
#ifdef __SSE2__
    const __m128i Zero = _mm_setzero_si128();
    __m128 Acc = _mm_setzero_ps();
    for (int K = 0; K < N; ++K) {
        std::int32_t Word;
        std::memcpy(&Word, P + 4 * K, 4);
        const __m128i Bytes = _mm_cvtsi32_si128(Word);
        const __m128i Ints = _mm_unpacklo_epi16(_mm_unpacklo_epi8(Bytes, Zero), Zero);
        Acc = _mm_add_ps(Acc, _mm_mul_ps(_mm_set1_ps(Wt[K]), _mm_cvtepi32_ps(Ints)));
    }
    _mm_storeu_ps(Out, Acc);
#else
    float A0 = 0, A1 = 0, A2 = 0, A3 = 0;
    for (int K = 0; K < N; ++K) {
        A0 += Wt[K] * float(P[4 * K]);
        A1 += Wt[K] * float(P[4 * K + 1]);
        A2 += Wt[K] * float(P[4 * K + 2]);
        A3 += Wt[K] * float(P[4 * K + 3]);
    }
    Out[0] = A0, Out[1] = A1, Out[2] = A2, Out[3] = A3;
#endif
}

// A[I] += Weight * M[I]; the two never overlap.
void AddWeighted(float *__restrict A, const float *__restrict M, float Weight, int Count)
{
    for (int I = 0; I < Count; ++I)
        A[I] += Weight * M[I];
}

} // namespace

bool ResizeBitmap(const QImage &Src, QImage &Dst, int NewWidth, int NewHeight, int Filter)
{
    if (NewWidth < 0 || NewHeight < 0 || Filter < rfSpline || Filter > rfMitchell)
        return false;
    QImage Out;
    if (NewWidth > 0 && NewHeight > 0) {
        Out = QImage(NewWidth, NewHeight, QImage::Format_ARGB32);
        if (Out.isNull())
            return false;
        Out.fill(Color32(127, 127, 127));
    }
    const int SW = Src.width(), SH = Src.height();
    if (Out.isNull() || SW == 0 || SH == 0) {
        Dst = Out;
        return true;
    }
    const QImage In = ToBitmap32(Src);
    const TContribs Horz = Contributions(SW, NewWidth, Filter);
    const TContribs Vert = Contributions(SH, NewHeight, Filter);
    // Horizontal pass into a real-valued buffer (no rounding between the
    // passes), then the vertical pass rounds once, halves to even.
    const size_t MidRow = size_t(NewWidth) * 4;
    std::unique_ptr<float[]> Mid(new (std::nothrow) float[MidRow * size_t(SH)]);
    if (!Mid)
        return false;
    const int Threads = PixelOpThreads();
    ParallelRows(SH, NewWidth * 8, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            const std::uint8_t *Row = reinterpret_cast<const std::uint8_t *>(PixelRow(In, Y));
            float *M = Mid.get() + size_t(Y) * MidRow;
            for (int X = 0; X < NewWidth; ++X)
                SumPixels(M + 4 * X, Row + 4 * Horz.First[size_t(X)], Horz.Weights.data() + Horz.Offset[size_t(X)],
                          Horz.Count[size_t(X)]);
        }
    }, Threads);
    const TBitmapView Rows = ViewOf(Out);
    ParallelRows(NewHeight, NewWidth * 8, [&](int First, int Last) {
        std::vector<float> Acc(size_t(NewWidth) * 4);
        for (int Y = First; Y < Last; ++Y) {
            std::fill(Acc.begin(), Acc.end(), 0.0f);
            const float *Wt = Vert.Weights.data() + Vert.Offset[size_t(Y)];
            for (int K = 0, N = Vert.Count[size_t(Y)]; K < N; ++K) {
                AddWeighted(Acc.data(), Mid.get() + size_t(Vert.First[size_t(Y)] + K) * MidRow, Wt[K], NewWidth * 4);
            }
            TColor32 *O = Rows.Row(Y);
            for (int X = 0; X < NewWidth; ++X)
                O[X] = Color32(RoundClampByte(Acc[size_t(4 * X + 2)]), RoundClampByte(Acc[size_t(4 * X + 1)]),
                               RoundClampByte(Acc[size_t(4 * X)]), RoundClampByte(Acc[size_t(4 * X + 3)]));
        }
    }, Threads);
    Dst = Out;
    return true;
}
