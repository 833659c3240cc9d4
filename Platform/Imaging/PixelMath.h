#pragma once
// Arithmetic every editor pixel operation shares: rounding halves to even,
// clamping to a byte, division toward zero that never divides by 0, channel
// access on 32-bit words (blue bits 0-7, green 8-15, red 16-23, alpha 24-31,
// which is QImage::Format_ARGB32 on our targets), and spreading rows over
// threads without changing a single result bit.
#include "Platform/Imaging/Bitmap32.h"
#include "Platform/Imaging/ImageOpsThreads.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>
#include <type_traits>
#include <vector>

using TColor32 = std::uint32_t;

// ---------------------------------------------------------------------------
// Rounding and truncation of reals. The editor's operations round to nearest
// with halves to even (2.5 -> 2, 127.5 -> 128). The result saturates to the
// 64-bit range and NaN gives 0, so hostile parameters never reach an
// undefined float-to-integer conversion.

namespace PixelMathDetail {
template <class T>
inline std::int64_t Saturate(T V)
{
    if (V != V)
        return 0;
    // 2^63 is exact in every floating type we use.
    constexpr T Lim = T(9223372036854775808.0L);
    if (V >= Lim)
        return std::numeric_limits<std::int64_t>::max();
    if (V < -Lim)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(V);
}
} // namespace PixelMathDetail

// Round to nearest, halves to even, whatever the caller's precision: single
// (float), double, or extended (long double). nearbyint follows the current
// rounding mode, which our program never changes from to-nearest-even.
inline std::int64_t Round(float V) { return PixelMathDetail::Saturate(std::nearbyint(V)); }
inline std::int64_t Round(double V) { return PixelMathDetail::Saturate(std::nearbyint(V)); }
inline std::int64_t Round(long double V) { return PixelMathDetail::Saturate(std::nearbyint(V)); }

// Toward zero (the integer part).
inline std::int64_t Trunc(float V) { return PixelMathDetail::Saturate(std::trunc(V)); }
inline std::int64_t Trunc(double V) { return PixelMathDetail::Saturate(std::trunc(V)); }
inline std::int64_t Trunc(long double V) { return PixelMathDetail::Saturate(std::trunc(V)); }

// ---------------------------------------------------------------------------
// Clamping.

// Limits V to 0..255.
template <class T>
constexpr std::uint8_t ClampByte(T V)
{
    static_assert(std::is_integral_v<T>, "round reals first");
    return std::uint8_t(V < T(0) ? 0 : (V > T(255) ? 255 : V));
}

// Rounds a real (halves to even) and limits it to 0..255.
inline std::uint8_t RoundClampByte(float V) { return ClampByte(Round(V)); }
inline std::uint8_t RoundClampByte(double V) { return ClampByte(Round(V)); }
inline std::uint8_t RoundClampByte(long double V) { return ClampByte(Round(V)); }

// ---------------------------------------------------------------------------
// Integer division truncating toward zero (C++ '/' already does; these add
// the cases where '/' is undefined).

// A div B toward zero; IfZero when B is 0. The one overflowing quotient
// (minimum / -1) saturates.
template <class T>
constexpr T DivOr(T A, T B, T IfZero)
{
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    if (B == 0)
        return IfZero;
    if (B == T(-1) && A == std::numeric_limits<T>::min())
        return std::numeric_limits<T>::max();
    return A / B;
}

// A mod B with the sign of A (as '%'); IfZero when B is 0.
template <class T>
constexpr T ModOr(T A, T B, T IfZero)
{
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    if (B == 0)
        return IfZero;
    if (B == T(-1))
        return 0;
    return A % B;
}

// Shift right of a 32-bit word as an unsigned pattern (zero fill), the way
// older pixel code shifts even signed values.
constexpr std::int32_t ShrLogical32(std::int32_t V, int N)
{
    return std::int32_t(std::uint32_t(V) >> (N & 31));
}

// ---------------------------------------------------------------------------
// Channels of a 32-bit pixel word.

constexpr int BlueOf(TColor32 C) { return int(C & 0xFF); }
constexpr int GreenOf(TColor32 C) { return int((C >> 8) & 0xFF); }
constexpr int RedOf(TColor32 C) { return int((C >> 16) & 0xFF); }
constexpr int AlphaOf(TColor32 C) { return int(C >> 24); }

// Builds a word from channel values already in 0..255 (only the low 8 bits
// of each are used).
constexpr TColor32 Color32(int R, int G, int B, int A = 255)
{
    return (TColor32(A & 0xFF) << 24) | (TColor32(R & 0xFF) << 16) | (TColor32(G & 0xFF) << 8)
           | TColor32(B & 0xFF);
}

constexpr TColor32 WithAlpha(TColor32 C, int A) { return (C & 0x00FFFFFFu) | (TColor32(A & 0xFF) << 24); }

// Row Y of a Format_ARGB32 bitmap as pixel words (the bitmap must already be
// in that format; see ToBitmap32).
inline TColor32 *PixelRow(QImage &Img, int Y) { return reinterpret_cast<TColor32 *>(Img.scanLine(Y)); }
inline const TColor32 *PixelRow(const QImage &Img, int Y)
{
    return reinterpret_cast<const TColor32 *>(Img.constScanLine(Y));
}

// True for a bitmap the operations can work on in place: 32-bit ARGB, not
// premultiplied. A null picture (0 x 0) also counts; it has no rows.
inline bool IsBitmap32(const QImage &Img)
{
    return Img.isNull() || Img.format() == QImage::Format_ARGB32;
}

// The rows of a Format_ARGB32 bitmap as plain pointers, taken once on the
// calling thread. Worker threads must write through this rather than
// QImage::scanLine, which bookkeeps on every call and is not safe to call
// from several threads at once.
struct TBitmapView {
    TColor32 *Bits = nullptr;
    qsizetype Stride = 0; // words from one row to the next
    int Width = 0, Height = 0;
    TColor32 *Row(int Y) const { return Bits + Stride * Y; }
};

inline TBitmapView ViewOf(QImage &Img)
{
    if (Img.isNull())
        return {};
    return {reinterpret_cast<TColor32 *>(Img.bits()), Img.bytesPerLine() / 4, Img.width(), Img.height()};
}

// Brings a picture of any format into the 32-bit layout the operations work
// on, in place (nothing happens to one already in it).
inline void EnsureBitmap32(QImage &Img)
{
    if (!IsBitmap32(Img))
        Img = Img.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------
// Rows in parallel.

// Calls Fn(First, Last) for disjoint bands of rows [First, Last) that together
// cover 0..Rows, spread over up to Threads threads. Each row is handled by
// exactly one call, so an operation whose rows do not depend on each other
// gives the same bits however many threads run. Small work (under about a
// quarter of a megapixel) stays on the calling thread, where starting threads
// would cost more than it saves. An exception from any band is rethrown here
// after every thread has finished.
template <class F>
void ParallelRows(int Rows, int RowWidth, F &&Fn, int Threads = PixelOpThreads())
{
    if (Rows <= 0)
        return;
    constexpr long long KMinPixelsPerThread = 1LL << 16;
    const long long Pixels = (long long)Rows * std::max(RowWidth, 1);
    long long T = std::min<long long>({(long long)std::max(Threads, 1), (long long)Rows,
                                       std::max(1LL, Pixels / KMinPixelsPerThread)});
    if (T <= 1) {
        Fn(0, Rows);
        return;
    }
    const int N = int(T);
    std::vector<std::exception_ptr> Errors(static_cast<size_t>(N));
    auto Band = [&](int I) {
        try {
            Fn(int((long long)Rows * I / N), int((long long)Rows * (I + 1) / N));
        } catch (...) {
            Errors[size_t(I)] = std::current_exception();
        }
    };
    std::vector<std::thread> Pool;
    Pool.reserve(size_t(N - 1));
    for (int I = 1; I < N; ++I)
        Pool.emplace_back(Band, I);
    Band(0);
    for (auto &Th : Pool)
        Th.join();
    for (auto &E : Errors)
        if (E)
            std::rethrow_exception(E);
}
