#pragma once
// Small pictures and checks shared by the pixel-operation tests.
#include "Platform/Imaging/ImageOpsThreads.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <random>

namespace ImageOpsTest {

// Every channel, alpha included, random from a fixed seed.
inline QImage Noise(int W, int H, unsigned Seed = 1)
{
    QImage Img(W, H, QImage::Format_ARGB32);
    std::mt19937 Rng(Seed);
    for (int Y = 0; Y < H; ++Y) {
        auto *Row = reinterpret_cast<std::uint32_t *>(Img.scanLine(Y));
        for (int X = 0; X < W; ++X)
            Row[X] = std::uint32_t(Rng());
    }
    return Img;
}

inline QImage Flat(int W, int H, std::uint32_t Colour)
{
    QImage Img(W, H, QImage::Format_ARGB32);
    Img.fill(Colour);
    return Img;
}

inline std::uint32_t Px(const QImage &Img, int X, int Y) { return Img.pixel(X, Y); }

inline QImage WithOpaque(QImage Img)
{
    for (int Y = 0; Y < Img.height(); ++Y) {
        auto *Row = reinterpret_cast<std::uint32_t *>(Img.scanLine(Y));
        for (int X = 0; X < Img.width(); ++X)
            Row[X] |= 0xFF000000u;
    }
    return Img;
}

// Runs Op on two copies of Src, one on a single thread and one on sixteen,
// and tells whether the results are the same to the bit.
inline bool SameOnAnyThreads(const QImage &Src, const std::function<void(QImage &)> &Op)
{
    QImage One = Src.copy(), Many = Src.copy();
    SetPixelOpThreads(1);
    Op(One);
    SetPixelOpThreads(16);
    Op(Many);
    SetPixelOpThreads(0);
    return One == Many;
}

} // namespace ImageOpsTest
