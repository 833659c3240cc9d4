#include "Platform/Imaging/ImageWarps.h"

#include "Platform/Imaging/ImageOpsThreads.h"
#include "Platform/Imaging/PixelMath.h"

#include <cmath>
#include <vector>

namespace {

constexpr float KPiF = 3.14159265358979323846f;
constexpr long double KPiL = 3.141592653589793238462643383279502884L;

// Wraps a whole position into 0..N-1 the way the sampler does: from the far
// end for negatives, modulo N beyond the end.
long long WrapIndex(long long I, long long N)
{
    if (I < 0) {
        // -I without overflow, as an unsigned magnitude.
        const unsigned long long Mag = 0ULL - (unsigned long long)I;
        return N - (long long)(Mag % (unsigned long long)N) - 1;
    }
    if (I > N - 1)
        return I % N;
    return I;
}

// Bilinear sample of Src at (FX, FY); weights in single precision, each
// channel rounded and kept to its low 8 bits; always opaque.
TColor32 Sample(const QImage &Src, float FX, float FY)
{
    const long long W = Src.width(), H = Src.height();
    const long long IX = Trunc(FX), IY = Trunc(FY);
    float WX[2], WY[2];
    if (FY >= 0) {
        WY[1] = FY - float(IY);
        WY[0] = 1 - WY[1];
    } else {
        WY[0] = float(IY) - FY;
        WY[1] = 1 - WY[0];
    }
    if (FX >= 0) {
        WX[1] = FX - float(IX);
        WX[0] = 1 - WX[1];
    } else {
        WX[0] = float(IX) - FX;
        WX[1] = 1 - WX[0];
    }
    const long long X = WrapIndex(IX, W), Y = WrapIndex(IY, H);
    float Sum[3] = {0, 0, 0};
    for (int DY = 0; DY < 2; ++DY) {
        long long Row = Y + DY < H ? Y + DY : H - Y - DY;
        for (int DX = 0; DX < 2; ++DX) {
            long long Col = X + DX < W ? X + DX : W - DX - X;
            // The wrapped position keeps these inside already; the limits
            // make that hold whatever the position was (NaN, infinities).
            Row = std::clamp(Row, 0LL, H - 1);
            Col = std::clamp(Col, 0LL, W - 1);
            const TColor32 P = PixelRow(Src, int(Row))[Col];
            const float Wt = WX[DX] * WY[DY];
            Sum[0] += Wt * float(BlueOf(P));
            Sum[1] += Wt * float(GreenOf(P));
            Sum[2] += Wt * float(RedOf(P));
        }
    }
    return Color32(int(Round(Sum[2]) & 0xFF), int(Round(Sum[1]) & 0xFF), int(Round(Sum[0]) & 0xFF));
}

// Every output pixel is the sample at the centre plus Offset(dx, dy, r),
// where (dx, dy) is the pixel's place from the centre and r its distance; the
// centre itself samples the centre. Samples come from the picture as it was.
template <class F>
void RadialRemap(QImage &Img, float XMid, float YMid, F Offset)
{
    const QImage Src = Img.copy();
    const int W = Img.width();
    const TBitmapView Rows = ViewOf(Img);
    ParallelRows(Img.height(), W * 8, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            TColor32 *Out = Rows.Row(Y);
            for (int X = 0; X < W; ++X) {
                const float DX = float(X) - XMid, DY = float(Y) - YMid;
                const float R = std::sqrt(DX * DX + DY * DY);
                float OX = 0, OY = 0;
                if (R != 0)
                    Offset(DX, DY, R, OX, OY);
                Out[X] = Sample(Src, OX + XMid, OY + YMid);
            }
        }
    });
}

bool Prepare(QImage &Img)
{
    if (Img.width() <= 0 || Img.height() <= 0)
        return false;
    EnsureBitmap32(Img);
    return true;
}

// Keeps rounded offsets far from the 64-bit limits before they are added to
// coordinates.
long long Offset(long double V)
{
    return std::clamp<long long>(Round(V), -(1LL << 40), 1LL << 40);
}

} // namespace

float ArcTan2(float X, float Y)
{
    if (X == 0)
        return Y > 0 ? KPiF / 2 : -KPiF / 2;
    float T = std::atan(Y / X);
    if (X < 0)
        T += KPiF;
    return T;
}

void Twist(QImage &Img, int K)
{
    if (K == 0 || !Prepare(Img))
        return;
    const float XMid = float(Img.width() - 1) / 2, YMid = float(Img.height() - 1) / 2;
    const float KF = float(K);
    RadialRemap(Img, XMid, YMid, [KF](float DX, float DY, float R, float &OX, float &OY) {
        const float Theta = ArcTan2(DX, DY) - R / KF + KPiF / 2;
        OX = R * std::cos(Theta);
        OY = R * std::sin(Theta);
    });
}

void FishEye(QImage &Img, double A)
{
    const float AF = float(A / 10);
    if (AF == 0 || std::isnan(AF) || !Prepare(Img))
        return;
    const float XMid = float(Img.width()) / 2, YMid = float(Img.height()) / 2;
    float RMax = float(Img.width()) * AF;
    if (RMax == 0)
        RMax = 1;
    RadialRemap(Img, XMid, YMid, [RMax](float DX, float DY, float R, float &OX, float &OY) {
        float T = (1 - R / RMax) - 1;
        if (T == 0)
            T = 1;
        const float R2 = (1 / T) * (RMax / 2);
        OX = DX * R2 / R;
        OY = DY * R2 / R;
    });
}

void WaveH(QImage &Img, int A, int F, int Kind)
{
    // A negative amplitude would send rows above the picture; it is treated
    // like 0.
    if (A <= 0 || Kind < 0 || Kind > 2 || !Prepare(Img))
        return;
    const long long W = Img.width(), H = Img.height();
    const long long C = H - 2LL * A - 1;
    if (C < A)
        return;
    const long double K = (KPiL / 2) / A;
    const QImage Src = Img.copy();
    // Rows from the bottom up, whole pixels (alpha included) moved down by
    // the offset that the previous column computed.
    for (long long Y = C; Y >= A; --Y) {
        const TColor32 *In = PixelRow(Src, int(Y));
        long long Off = 0;
        for (long long X = 0; X < W; ++X) {
            const long long T = std::clamp(Y + A + Off, 0LL, H - 1);
            PixelRow(Img, int(T))[X] = In[X];
            const long double XK = X * K;
            long double Wv = std::sin(XK);
            if (Kind == 1)
                Wv *= std::cos(XK);
            else if (Kind == 2)
                Wv *= std::sin((long double)F * K * X);
            Off = Offset(A * Wv);
        }
    }
}

void Wave2(QImage &Img, int A, int F, int Kind)
{
    if (!Prepare(Img))
        return;
    const long long W = Img.width(), H = Img.height();
    const long double FF = F > 0 ? F : 1;
    const QImage Src = Img.copy();
    auto Fold = [](long long V, long long N) {
        if (V > N - 1)
            V = V - N + 1;
        return std::clamp(V, 0LL, N - 1);
    };
    for (long long Y = 0; Y < H; ++Y) {
        const long double S = Y / FF;
        const long long SX = (Kind == 0 || Kind == 2) ? Offset(A * std::sin(S)) : 0;
        const long long SY = (Kind == 1 || Kind == 2) ? Offset(A * std::cos(S)) : 0;
        const TColor32 *In = PixelRow(Src, int(Y));
        TColor32 *Out = PixelRow(Img, int(Fold(Y + SY, H)));
        for (long long X = 0; X < W; ++X)
            Out[Fold(X + SX, W)] = WithAlpha(In[X], 255);
    }
}
