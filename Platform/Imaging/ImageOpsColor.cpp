/*
 * Recolours a bitmap in place, pixel by pixel, by a grey threshold or by offsets in RGB, HSL or
 * CMYK. Each adjustment hands a per-pixel function to ForEachPixel, which spreads the rows over
 * threads. The HSL and CMYK paths split a pixel into byte components, offset those and convert
 * back.
 */
#include "Platform/Imaging/ImageOpsColor.h"

#include <algorithm>

namespace {

// Runs Fn on every pixel word in place, rows spread over threads (every
// adjustment here looks at one pixel only).
template <class F>
void ForEachPixel(QImage &Bitmap, F &&Fn)
{
    // Conversion comes first because the view must describe the 32-bit pixels. Fn is shared by the
    // threads, so it must not write common state.
    EnsureBitmap32(Bitmap);
    const TBitmapView V = ViewOf(Bitmap);
    ParallelRows(V.Height, V.Width, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            TColor32 *Row = V.Row(Y);
            for (int X = 0; X < V.Width; ++X)
                Row[X] = Fn(Row[X]);
        }
    });
}

// Offsets are whole ints from dialogs or callers; adding in 64 bits keeps any
// of them from overflowing before the clamp.
std::uint8_t Shifted(int V, int Offset)
{
    return ClampByte(std::int64_t(V) + Offset);
}

} // namespace

int Max3(int A, int B, int C)
{
    return std::max({A, B, C});
}

int Min3(int A, int B, int C)
{
    return std::min({A, B, C});
}

void Threshold(QImage &Bitmap, int Level)
{
    ForEachPixel(Bitmap, [Level](TColor32 P) {
        const int G = (RedOf(P) + GreenOf(P) + BlueOf(P)) / 3;
        // A grey equal to Level turns black: Level 255 blackens the whole picture, a negative one
        // whitens it.
        return G > Level ? Color32(255, 255, 255) : Color32(0, 0, 0);
    });
}

void AdjustRGB(QImage &Bitmap, int DR, int DG, int DB)
{
    ForEachPixel(Bitmap, [=](TColor32 P) {
        return Color32(Shifted(RedOf(P), DR), Shifted(GreenOf(P), DG), Shifted(BlueOf(P), DB));
    });
}

void RGBToHSL(TColor32 Color, std::uint8_t &Hue, std::uint8_t &Saturation, std::uint8_t &Lightness)
{
    const int R = RedOf(Color), G = GreenOf(Color), B = BlueOf(Color);
    const int Max = Max3(R, G, B), Min = Min3(R, G, B);
    const int L = (Max + Min) / 2;
    Lightness = std::uint8_t(L);
    if (Max == Min) {
        Hue = 0;
        Saturation = 0;
        return;
    }
    const int D = (Max - Min) * 255;
    // Neither divisor can be zero here: Max differs from Min, so their sum lies in 1..509.
    Saturation = std::uint8_t(L <= 127 ? D / (Max + Min) : D / (510 - Max - Min));
    const int D6 = 6 * D;
    int H;
    if (R == Max)
        H = (G - B) * 65025 / D6;
    else if (G == Max)
        H = (B - R) * 65025 / D6 + 85;
    else
        H = (R - G) * 65025 / D6 + 170;
    // Hues on the blue side of red come out negative. Magenta (255, 0, 255) gives -42, then 468,
    // and its low byte 212 is stored.
    if (H < 0)
        H += 510;
    Hue = std::uint8_t(H & 255);
}

TColor32 HSLToRGB(int Hue, int S, int L)
{
    Hue &= 255;
    S = std::clamp(S, 0, 255);
    L = std::clamp(L, 0, 255);
    const int V = L <= 127 ? ((S + 256) * L) >> 8 : L + S - (L * S) / 255;
    if (V <= 0)
        return 0;
    const int M = 2 * L - V;
    // Hue times 6 is at most 1530, so the high part is a sextant 0..5 and the low byte the
    // position inside it. Pure green arrives as 85, 255, 127 and leaves as (3, 253, 1): the
    // integer round trip is not exact.
    const int H6 = Hue * 6;
    const int F = H6 & 255;
    const int Sextant = H6 >> 8;
    const int VSF = ((V - M) * F) >> 8;
    const int M1 = M + VSF, M2 = V - VSF;
    int R, G, B;
    switch (Sextant) {
    case 0: R = V; G = M1; B = M; break;
    case 1: R = M2; G = V; B = M; break;
    case 2: R = M; G = V; B = M1; break;
    case 3: R = M; G = M2; B = V; break;
    case 4: R = M1; G = M; B = V; break;
    default: R = V; G = M; B = M2; break;
    }
    // Alpha 0: the colour adjustment has always written it so. What alpha
    // a saved picture gets is decided where it is saved (OpaqueForSave).
    return Color32(R, G, B, 0);
}

void AdjustHSL(QImage &Bitmap, int DH, int DS, int DL)
{
    ForEachPixel(Bitmap, [=](TColor32 P) {
        std::uint8_t H, S, L;
        RGBToHSL(P, H, S, L);
        // Hue wraps round while the other two clamp. A grey has hue 0, so raising its saturation
        // tints it red.
        return HSLToRGB(int((std::int64_t(H) + DH) & 255), Shifted(S, DS), Shifted(L, DL));
    });
}

void RGBToCMYK(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t &C, std::uint8_t &M, std::uint8_t &Y,
               std::uint8_t &K)
{
    C = std::uint8_t(255 - R);
    M = std::uint8_t(255 - G);
    Y = std::uint8_t(255 - B);
    // Moving the common part into K loses nothing: (200, 100, 50) becomes 0, 100, 150 with K 55,
    // and 255 - (0 + 55) is 200 again.
    K = std::min({C, M, Y});
    C = std::uint8_t(C - K);
    M = std::uint8_t(M - K);
    Y = std::uint8_t(Y - K);
}

void CmykToRgbBytes(std::uint8_t C, std::uint8_t M, std::uint8_t Y, std::uint8_t K, std::uint8_t &R,
                    std::uint8_t &G, std::uint8_t &B)
{
    R = std::uint8_t(C + K < 255 ? 255 - (C + K) : 0);
    G = std::uint8_t(M + K < 255 ? 255 - (M + K) : 0);
    B = std::uint8_t(Y + K < 255 ? 255 - (Y + K) : 0);
}

void AdjustCMYK(QImage &Bitmap, int DC, int DM, int DY, int DK)
{
    ForEachPixel(Bitmap, [=](TColor32 P) {
        std::uint8_t C, M, Y, K, R, G, B;
        RGBToCMYK(std::uint8_t(RedOf(P)), std::uint8_t(GreenOf(P)), std::uint8_t(BlueOf(P)), C, M, Y, K);
        CmykToRgbBytes(Shifted(C, DC), Shifted(M, DM), Shifted(Y, DY), Shifted(K, DK), R, G, B);
        return Color32(R, G, B);
    });
}
