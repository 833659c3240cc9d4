#pragma once
// Small 32-bit bitmaps written out pixel by pixel, and their pixels read back,
// for the editor operation tests.
#include "Platform/Imaging/PixelMath.h"

#include <QImage>
#include <QList>

namespace PixelFixtures {

// A W x H bitmap whose pixels, row by row, are Pixels.
inline QImage Bitmap(int W, int H, const QList<TColor32> &Pixels)
{
    QImage Img(W, H, QImage::Format_ARGB32);
    for (int I = 0; I < W * H; ++I)
        PixelRow(Img, I / W)[I % W] = Pixels.value(I);
    return Img;
}

inline QImage Flat(int W, int H, TColor32 C)
{
    QImage Img(W, H, QImage::Format_ARGB32);
    Img.fill(C);
    return Img;
}

inline TColor32 Grey(int V, int A = 255) { return Color32(V, V, V, A); }

// Every pixel, row by row.
inline QList<TColor32> Pixels(const QImage &Img)
{
    QList<TColor32> Out;
    const QImage B = ToBitmap32(Img);
    for (int Y = 0; Y < B.height(); ++Y)
        for (int X = 0; X < B.width(); ++X)
            Out << PixelRow(B, Y)[X];
    return Out;
}

// A picture of many colours and alphas, different in every pixel.
inline QImage Varied(int W, int H)
{
    QImage Img(W, H, QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            PixelRow(Img, Y)[X] = Color32((X * 37 + Y * 11) & 255, (X * 5 + Y * 53) & 255, (X * Y + 7) & 255,
                                          (X * 3 + Y * 29) & 255);
    return Img;
}

} // namespace PixelFixtures
