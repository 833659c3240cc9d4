#include "Platform/Imaging/ImageBlending.h"

#include "Platform/Imaging/ImagingErrors.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>

namespace {

template <class F>
TColor32 PerChannel(TColor32 A, TColor32 B, F &&Op)
{
    return Color32(Op(RedOf(A), RedOf(B)), Op(GreenOf(A), GreenOf(B)), Op(BlueOf(A), BlueOf(B)));
}

// Mode names match without regard to case, ASCII letters only (as the
// names are), so no locale or Unicode folding turns another word into one.
bool SameModeName(const QString &Mode, const char *Name)
{
    const qsizetype N = qsizetype(std::strlen(Name));
    if (Mode.size() != N)
        return false;
    for (qsizetype I = 0; I < N; ++I) {
        const char16_t C = Mode[I].unicode();
        if (C >= 128 || std::toupper(int(C)) != std::toupper(int(Name[I])))
            return false;
    }
    return true;
}

} // namespace

TColor32 BlendAdditive(TColor32 A, TColor32 B)
{
    return PerChannel(A, B, [](int a, int b) { return std::min(a + b, 255); });
}

TColor32 BlendSubtract(TColor32 A, TColor32 B)
{
    // Not a - b: the mode has always added and taken 256 away (a "linear
    // burn"); pictures made with it depend on that, so it stays.
    return PerChannel(A, B, [](int a, int b) { return std::max(a + b - 256, 0); });
}

TColor32 BlendMultiply(TColor32 A, TColor32 B)
{
    return PerChannel(A, B, [](int a, int b) { return (a * b) >> 8; });
}

TColor32 BlendDivide(TColor32 A, TColor32 B)
{
    // The quotient scaled to the 0..255 range (the older scaling left every
    // result 0). A channel with nothing to divide by gives 0.
    return PerChannel(A, B, [](int a, int b) { return a == 0 ? 0 : std::min(b * 255 / a, 255); });
}

TColor32 BlendDarkest(TColor32 A, TColor32 B)
{
    return PerChannel(A, B, [](int a, int b) { return std::min(a, b); });
}

TColor32 BlendLightest(TColor32 A, TColor32 B)
{
    return PerChannel(A, B, [](int a, int b) { return std::max(a, b); });
}

TColor32 BlendAverage(TColor32 A, TColor32 B)
{
    return PerChannel(A, B, [](int a, int b) { return (a + b) >> 1; });
}

TColor32 BlendDifference(TColor32 A, TColor32 B)
{
    return PerChannel(A, B, [](int a, int b) { return std::abs(b - a); });
}

void BlendBitmaps(const QImage &Source, QImage &Dest, const QString &Mode)
{
    if (Source.size() != Dest.size())
        throw EInvalidGraphicOperation(QStringLiteral("The bitmaps to blend differ in size"));
    using TMode = TColor32 (*)(TColor32, TColor32);
    static const struct {
        const char *Name;
        TMode Fn;
    } Modes[] = {{"additive", BlendAdditive}, {"subtract", BlendSubtract}, {"multiply", BlendMultiply},
                 {"divide", BlendDivide},     {"darkest", BlendDarkest},   {"lightest", BlendLightest},
                 {"average", BlendAverage},   {"difference", BlendDifference}};
    TMode Fn = nullptr;
    for (const auto &M : Modes)
        if (SameModeName(Mode, M.Name))
            Fn = M.Fn;
    if (!Fn)
        return;
    const QImage Src = ToBitmap32(Source);
    EnsureBitmap32(Dest);
    const TBitmapView D = ViewOf(Dest);
    ParallelRows(D.Height, D.Width, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            const TColor32 *S = PixelRow(Src, Y);
            TColor32 *Row = D.Row(Y);
            for (int X = 0; X < D.Width; ++X)
                Row[X] = Fn(Row[X], S[X]);
        }
    });
}
