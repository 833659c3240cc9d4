#include "Platform/Imaging/ImageOpsBasic.h"

#include <QTransform>

#include "Platform/Imaging/ImagingErrors.h"

#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Builds the table of a tone curve: level i as i / 255 in single precision,
// the curve's value in single precision, then scaled by 255 (exactly, in
// double) and rounded halves to even.
template <class Curve>
TLut ToneTable(Curve &&F)
{
    TLut Lut;
    for (int I = 0; I < 256; ++I) {
        const float V = float(double(I) / 255.0);
        const float Out = float(F(V));
        Lut[size_t(I)] = RoundClampByte(double(Out) * 255.0);
    }
    return Lut;
}

// Every pixel becomes opaque with its channels mapped through Lut.
void ApplyToneTable(QImage &Bitmap, const TLut &Lut)
{
    ApplyChannelLUTs(Bitmap, Bitmap, Lut, Lut, Lut);
}

} // namespace

void ApplyContrast(QImage &Bitmap, double Amount)
{
    if (std::isnan(Amount))
        return;
    ApplyToneTable(Bitmap, ToneTable([&](float V) { return (Amount + 1.0) * (double(V) - 0.5) + 0.5; }));
}

void ApplyBrightness(QImage &Bitmap, double Amount)
{
    if (std::isnan(Amount))
        return;
    ApplyToneTable(Bitmap, ToneTable([&](float V) { return double(V) + Amount; }));
}

void ApplyGamma(QImage &Bitmap, double Gamma)
{
    if (std::isnan(Gamma))
        return;
    Gamma = std::clamp(Gamma, 0.0, 5.0);
    // pow(v, 0) is 1 for every v, 0 included: gamma 0 makes every level 255.
    ApplyToneTable(Bitmap, ToneTable([&](float V) { return std::pow(std::clamp(double(V), 0.0, 1.0), Gamma); }));
}

void ApplyContrastBrightnessGamma(QImage &Bitmap, double Contrast, double Brightness, double Gamma)
{
    // The three curves are tables of levels, so one table made of the three
    // in turn gives exactly what three passes give, in one pass.
    TLut Lut;
    std::iota(Lut.begin(), Lut.end(), 0);
    bool Any = false;
    auto Then = [&Lut, &Any](const TLut &Next) {
        for (auto &V : Lut)
            V = Next[V];
        Any = true;
    };
    if (Contrast != 0 && !std::isnan(Contrast))
        Then(ToneTable([&](float V) { return (Contrast + 1.0) * (double(V) - 0.5) + 0.5; }));
    if (Brightness != 0 && !std::isnan(Brightness))
        Then(ToneTable([&](float V) { return double(V) + Brightness; }));
    if (Gamma != 1.0 && !std::isnan(Gamma)) {
        const double G = std::clamp(Gamma, 0.0, 5.0);
        Then(ToneTable([&](float V) { return std::pow(std::clamp(double(V), 0.0, 1.0), G); }));
    }
    if (Any)
        ApplyToneTable(Bitmap, Lut);
}

void FillRamp(TLut &Table, std::uint8_t IndexFrom, std::uint8_t ValueFrom, std::uint8_t IndexTo,
              std::uint8_t ValueTo)
{
    if (IndexFrom == IndexTo)
        return;
    const std::int32_t N = std::int32_t(IndexTo) - IndexFrom;
    // The "+ 1" lets the last step before IndexTo reach ValueTo's level
    // when truncated; IndexTo itself is written exactly below.
    const std::int32_t Step = (std::int32_t(ValueTo) - ValueFrom + 1) * 65536 / N;
    std::int32_t Acc = std::int32_t(ValueFrom) * 65536;
    for (int I = IndexFrom; I < IndexTo; ++I) {
        Table[size_t(I)] = std::uint8_t(Acc >> 16);
        Acc += Step;
    }
    Table[IndexTo] = ValueTo;
}

void AutoLevels(QImage &Bitmap)
{
    EnsureBitmap32(Bitmap);
    int Min[3] = {255, 255, 255}, Max[3] = {0, 0, 0};
    const int W = Bitmap.width(), H = Bitmap.height();
    for (int Y = 0; Y < H; ++Y) {
        const TColor32 *Row = PixelRow(std::as_const(Bitmap), Y);
        for (int X = 0; X < W; ++X) {
            const int C[3] = {RedOf(Row[X]), GreenOf(Row[X]), BlueOf(Row[X])};
            for (int K = 0; K < 3; ++K) {
                Min[K] = std::min(Min[K], C[K]);
                Max[K] = std::max(Max[K], C[K]);
            }
        }
    }
    if (Min[0] == 0 && Min[1] == 0 && Min[2] == 0 && Max[0] == 255 && Max[1] == 255 && Max[2] == 255)
        return;
    // Identity to start with: a flat channel (minimum = maximum) gets no ramp
    // and so keeps its level instead of taking an unset table entry.
    TLut Lut[3];
    for (TLut &L : Lut)
        std::iota(L.begin(), L.end(), 0);
    for (int K = 0; K < 3; ++K)
        FillRamp(Lut[K], std::uint8_t(Min[K]), 0, std::uint8_t(Max[K]), 255);
    ApplyChannelLUTs(Bitmap, Bitmap, Lut[0], Lut[1], Lut[2]);
}

void ApplyChannelLUTs(QImage &Dest, const QImage &Source, const TLut &RedLUT, const TLut &GreenLUT,
                      const TLut &BlueLUT)
{
    if (&Dest == &Source) {
        EnsureBitmap32(Dest);
    } else {
        if (!Dest.isNull() && Dest.size() != Source.size())
            throw EInvalidGraphicOperation(QStringLiteral("The two bitmaps differ in size"));
        QImage Src = ToBitmap32(Source);
        // Dest may share Source's pixels; a fresh copy keeps the source
        // intact while Dest is written.
        Dest = Src.copy();
        if (Dest.isNull() && !Src.isNull())
            throw EInvalidGraphicOperation(QStringLiteral("Not enough memory for the bitmap"));
    }
    const TBitmapView V = ViewOf(Dest);
    const int W = V.Width;
    ParallelRows(V.Height, W, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            TColor32 *Row = V.Row(Y);
            for (int X = 0; X < W; ++X) {
                const TColor32 P = Row[X];
                Row[X] = Color32(RedLUT[size_t(RedOf(P))], GreenLUT[size_t(GreenOf(P))], BlueLUT[size_t(BlueOf(P))]);
            }
        }
    });
}

void RotateBitmap(QImage &Bitmap, double Angle)
{
    if (!std::isfinite(Angle))
        return;
    EnsureBitmap32(Bitmap);
    const int W = Bitmap.width(), H = Bitmap.height();
    if (W == 0 || H == 0)
        return;
    // Whole quarter turns get exact sines, so 0, 90, 180, 270 and 360 degrees
    // move pixels without rounding noise.
    const double Deg = std::fmod(Angle, 360.0);
    double S, C;
    if (Deg == std::trunc(Deg) && std::fmod(Deg, 90.0) == 0) {
        const int Q = ((int(Deg) / 90) % 4 + 4) % 4;
        const int Sines[4] = {0, 1, 0, -1};
        S = Sines[Q];
        C = Sines[(Q + 1) % 4];
    } else {
        S = std::sin(Deg * M_PI / 180.0);
        C = std::cos(Deg * M_PI / 180.0);
    }
    const double Cx = (W - 1) / 2.0, Cy = (H - 1) / 2.0;
    const QImage Src = Bitmap.copy();
    QImage Out(W, H, QImage::Format_ARGB32);
    if (Out.isNull() || Src.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Not enough memory for the bitmap"));
    const TBitmapView V = ViewOf(Out);
    ParallelRows(H, W, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            TColor32 *Row = V.Row(Y);
            const double Dy = Y - Cy;
            for (int X = 0; X < W; ++X) {
                // The forward turn is x' = Cx + C dx + S dy, y' = Cy - S dx + C dy
                // (counter-clockwise on a screen whose y grows downwards); each
                // target pixel takes the source pixel the inverse turn names.
                const double Dx = X - Cx;
                const std::int64_t Sx = Round(Cx + C * Dx - S * Dy);
                const std::int64_t Sy = Round(Cy + S * Dx + C * Dy);
                Row[X] = (Sx >= 0 && Sx < W && Sy >= 0 && Sy < H) ? PixelRow(Src, int(Sy))[Sx]
                                                                  : Color32(0, 0, 0);
            }
        }
    });
    Bitmap = Out;
}

void RotateFlipBitmap(QImage &Bitmap, TRotateFlip Kind)
{
    EnsureBitmap32(Bitmap);
    if (Bitmap.isNull())
        return;
    switch (Kind) {
    case rfRotate90: Bitmap = Bitmap.transformed(QTransform().rotate(90)); break;
    case rfRotate180: Bitmap = Bitmap.transformed(QTransform().rotate(180)); break;
    case rfRotate270: Bitmap = Bitmap.transformed(QTransform().rotate(270)); break;
    case rfFlipX: FlipHorizontal(Bitmap); break;
    case rfFlipY: FlipVertical(Bitmap); break;
    }
}

void FlipHorizontal(QImage &Bitmap)
{
    EnsureBitmap32(Bitmap);
    const TBitmapView V = ViewOf(Bitmap);
    const int W = V.Width;
    ParallelRows(V.Height, W, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            TColor32 *Row = V.Row(Y);
            std::reverse(Row, Row + W);
        }
    });
}

void FlipVertical(QImage &Bitmap)
{
    EnsureBitmap32(Bitmap);
    const int W = Bitmap.width(), H = Bitmap.height();
    for (int Y = 0; Y < H / 2; ++Y) {
        TColor32 *A = PixelRow(Bitmap, Y), *B = PixelRow(Bitmap, H - 1 - Y);
        std::swap_ranges(A, A + W, B);
    }
}

int CountUniqueColors(const QImage &Bitmap)
{
    const QImage Img = ToBitmap32(Bitmap);
    const int W = Img.width(), H = Img.height();
    const long long N = (long long)W * H;
    if (N == 0)
        return 0;
    // Small pictures: sort their colours; large ones: one flag for each of
    // the 2^24 colours.
    if (N < (1 << 16)) {
        std::vector<TColor32> All;
        All.reserve(size_t(N));
        for (int Y = 0; Y < H; ++Y) {
            const TColor32 *Row = PixelRow(Img, Y);
            for (int X = 0; X < W; ++X)
                All.push_back(Row[X] & 0x00FFFFFFu);
        }
        std::sort(All.begin(), All.end());
        return int(std::unique(All.begin(), All.end()) - All.begin());
    }
    std::vector<std::uint64_t> Seen(size_t(1) << 18);
    for (int Y = 0; Y < H; ++Y) {
        const TColor32 *Row = PixelRow(Img, Y);
        for (int X = 0; X < W; ++X) {
            const TColor32 C = Row[X] & 0x00FFFFFFu;
            Seen[C >> 6] |= std::uint64_t(1) << (C & 63);
        }
    }
    long long Count = 0;
    for (std::uint64_t Word : Seen)
        Count += std::popcount(Word);
    return int(Count);
}

void AddErrorToPixel(TColor32 &Pixel, int R, int G, int B)
{
    Pixel = Color32(ClampByte((long long)RedOf(Pixel) + R), ClampByte((long long)GreenOf(Pixel) + G),
                    ClampByte((long long)BlueOf(Pixel) + B), AlphaOf(Pixel));
}

void DitherBlackWhite(QImage &Bitmap)
{
    EnsureBitmap32(Bitmap);
    const int W = Bitmap.width(), H = Bitmap.height();
    if (W == 0 || H == 0)
        return;
    // Shares of an error e in -255..255, rounded halves to even. They are
    // eighths, so the four together pass on twice the error: that harder
    // diffusion is the look this dither has always had, kept on purpose.
    int T1[511], T3[511], T5[511], T7[511];
    for (int E = -255; E <= 255; ++E) {
        T1[E + 255] = int(Round(E / 8.0));
        T3[E + 255] = int(Round(3 * E / 8.0));
        T5[E + 255] = int(Round(5 * E / 8.0));
        T7[E + 255] = int(Round(7 * E / 8.0));
    }
    // Rows depend on the errors of the row above, so this runs on one thread.
    for (int Y = 0; Y < H; ++Y) {
        TColor32 *Row = PixelRow(Bitmap, Y);
        TColor32 *Below = Y + 1 < H ? PixelRow(Bitmap, Y + 1) : nullptr;
        const int Dir = (Y % 2 == 0) ? -1 : 1;
        const int Start = Dir < 0 ? W - 1 : 0, End = Dir < 0 ? 0 : W - 1;
        for (int X = Start;; X += Dir) {
            const TColor32 P = Row[X];
            const int R = RedOf(P), G = GreenOf(P), B = BlueOf(P);
            const int L = (61 * R + 174 * G + 21 * B) >> 8;
            const int Out = L >= 128 ? 255 : 0;
            Row[X] = Color32(Out, Out, Out, AlphaOf(P));
            const int ER = R - Out + 255, EG = G - Out + 255, EB = B - Out + 255;
            if (X != End)
                AddErrorToPixel(Row[X + Dir], T7[ER], T7[EG], T7[EB]);
            if (Below) {
                if (X != End)
                    AddErrorToPixel(Below[X + Dir], T1[ER], T1[EG], T1[EB]);
                AddErrorToPixel(Below[X], T5[ER], T5[EG], T5[EB]);
                if (X != Start)
                    AddErrorToPixel(Below[X - Dir], T3[ER], T3[EG], T3[EB]);
            }
            if (X == End)
                break;
        }
    }
}

QImage OpaqueForSave(const QImage &Bitmap)
{
    QImage Out = ToBitmap32(Bitmap).copy();
    const int W = Out.width();
    for (int Y = 0; Y < Out.height(); ++Y) {
        TColor32 *Row = PixelRow(Out, Y);
        for (int X = 0; X < W; ++X)
            Row[X] |= 0xFF000000u;
    }
    Out.reinterpretAsFormat(QImage::Format_RGB32);
    return Out;
}
