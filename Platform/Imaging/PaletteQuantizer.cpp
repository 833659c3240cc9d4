#include "Platform/Imaging/PaletteQuantizer.h"

#include "Platform/Imaging/Bitmap32.h"
#include "Platform/Imaging/ImagingErrors.h"

#include <libimagequant.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <memory>
#include <thread>

namespace {

constexpr QRgb KTransparentKey = 0x00000000;

inline bool IsClear(QRgb P) { return qAlpha(P) < 128; }
inline QRgb Opaque(QRgb P) { return P | 0xFF000000u; }

// Small open-addressing set of colours; gives up once it holds more than Limit.
class TColorTable {
public:
    explicit TColorTable(int Limit) : FLimit(Limit), FKeys(1024, 0), FUsed(1024, false), FIndex(1024, 0) {}

    // Index of the colour, adding it when new; -1 when the limit is passed.
    int Find(QRgb Key)
    {
        size_t H = Hash(Key);
        while (FUsed[H]) {
            if (FKeys[H] == Key)
                return FIndex[H];
            H = (H + 1) & 1023;
        }
        if (int(FColors.size()) >= FLimit)
            return -1;
        FUsed[H] = true;
        FKeys[H] = Key;
        FIndex[H] = int(FColors.size());
        FColors.push_back(Key);
        return FIndex[H];
    }
    const std::vector<QRgb> &Colors() const { return FColors; }

private:
    static size_t Hash(QRgb K) { return (size_t(K) * 2654435761u >> 7) & 1023; }
    int FLimit;
    std::vector<QRgb> FKeys;
    std::vector<bool> FUsed;
    std::vector<int> FIndex;
    std::vector<QRgb> FColors;
};

// The picture has at most MaxColors colours (transparency counted as one):
// map it exactly. Returns false as soon as it has more.
bool TryExactPalette(const QImage &Img, int MaxColors, TPalettedImage &Out)
{
    TColorTable Table(MaxColors);
    Out.Indices.resize(size_t(Img.width()) * Img.height());
    uchar *Dst = Out.Indices.data();
    for (int Y = 0; Y < Img.height(); ++Y) {
        const QRgb *Line = reinterpret_cast<const QRgb *>(Img.constScanLine(Y));
        for (int X = 0; X < Img.width(); ++X) {
            const QRgb Key = IsClear(Line[X]) ? KTransparentKey : Opaque(Line[X]);
            const int I = Table.Find(Key);
            if (I < 0)
                return false;
            *Dst++ = uchar(I);
        }
    }
    for (size_t I = 0; I < Table.Colors().size(); ++I) {
        const QRgb C = Table.Colors()[I];
        if (C == KTransparentKey) {
            Out.TransparentIndex = int(I);
            Out.Palette.push_back(qRgb(0, 0, 0));
        } else {
            Out.Palette.push_back(C);
        }
    }
    return true;
}

// libimagequant works through OpenMP, whose idle workers busy-wait after each
// parallel region and so fight the threads that remap the picture right
// after (a 12-megapixel GIF took ten CPU-seconds instead of one). A passive
// wait policy would have to be in the environment before the runtime loads
// with the library, so instead the quantizer runs on the calling thread: it
// sees a fixed sample of a quarter of a million pixels, which one thread
// handles as fast. The runtime is the library's own, so it is looked up
// rather than linked; without one there is nothing to do.
void QuantizeOnCallingThreadOnly()
{
    using TSetNumThreads = void (*)(int);
    static const auto SetNumThreads = reinterpret_cast<TSetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (SetNumThreads)
        SetNumThreads(1); // this thread's setting only
}

struct TLiqDeleter {
    void operator()(liq_attr *P) const { liq_attr_destroy(P); }
    void operator()(liq_image *P) const { liq_image_destroy(P); }
    void operator()(liq_result *P) const { liq_result_destroy(P); }
};

// Palette of at most Colors opaque entries chosen by libimagequant from a
// point sample of about a quarter of a million pixels: the palette comes out
// as good as from every pixel (within a tenth of a dB), and the cost stays
// independent of the picture size.
QList<QRgb> ChoosePalette(const QImage &Img, int Colors)
{
    const qint64 Pixels = qint64(Img.width()) * Img.height();
    const int Step = std::max(1, int(std::ceil(std::sqrt(double(Pixels) / 250000.0))));
    const int SW = (Img.width() + Step - 1) / Step, SH = (Img.height() + Step - 1) / Step;
    std::vector<uchar> Rgba;
    Rgba.reserve(size_t(SW) * SH * 4);
    int Kept = 0;
    for (int Y = 0; Y < Img.height(); Y += Step) {
        const QRgb *Line = reinterpret_cast<const QRgb *>(Img.constScanLine(Y));
        for (int X = 0; X < Img.width(); X += Step) {
            const QRgb P = Line[X];
            if (IsClear(P))
                continue; // transparency has its own entry
            Rgba.push_back(uchar(qRed(P)));
            Rgba.push_back(uchar(qGreen(P)));
            Rgba.push_back(uchar(qBlue(P)));
            Rgba.push_back(255);
            ++Kept;
        }
    }
    QList<QRgb> Palette;
    if (Kept == 0) {
        Palette.push_back(qRgb(0, 0, 0));
        return Palette;
    }
    // Lay the kept samples out as a strip of rows of SW pixels.
    const int RowW = std::min(Kept, SW);
    const int Rows = Kept / RowW;
    QuantizeOnCallingThreadOnly();
    std::unique_ptr<liq_attr, TLiqDeleter> Attr(liq_attr_create());
    if (!Attr)
        throw EInvalidGraphicOperation(QStringLiteral("Cannot start the colour quantizer"));
    liq_set_max_colors(Attr.get(), Colors);
    liq_set_speed(Attr.get(), 5);
    std::unique_ptr<liq_image, TLiqDeleter> Li(liq_image_create_rgba(Attr.get(), Rgba.data(), RowW, Rows, 0));
    liq_result *Raw = nullptr;
    if (!Li || liq_image_quantize(Li.get(), Attr.get(), &Raw) != LIQ_OK || !Raw)
        throw EInvalidGraphicOperation(QStringLiteral("Cannot choose a colour palette for the picture"));
    std::unique_ptr<liq_result, TLiqDeleter> Result(Raw);
    const liq_palette *Pal = liq_get_palette(Result.get());
    for (unsigned I = 0; I < Pal->count; ++I)
        Palette.push_back(qRgb(Pal->entries[I].r, Pal->entries[I].g, Pal->entries[I].b));
    return Palette;
}

// Nearest palette entry for every colour at 6 bits per channel.
std::vector<uchar> BuildLookup(const QList<QRgb> &Palette)
{
    std::vector<uchar> Lut(1 << 18);
    const int N = int(Palette.size());
    std::vector<int> PR(N), PG(N), PB(N);
    for (int I = 0; I < N; ++I) {
        PR[I] = qRed(Palette[I]);
        PG[I] = qGreen(Palette[I]);
        PB[I] = qBlue(Palette[I]);
    }
    auto Work = [&](int R0, int R1) {
        for (int R = R0; R < R1; ++R) {
            const int Rc = (R << 2) | 2;
            for (int G = 0; G < 64; ++G) {
                const int Gc = (G << 2) | 2;
                for (int B = 0; B < 64; ++B) {
                    const int Bc = (B << 2) | 2;
                    int Best = 0, BestD = INT32_MAX;
                    for (int I = 0; I < N; ++I) {
                        const int DR = Rc - PR[I], DG = Gc - PG[I], DB = Bc - PB[I];
                        // Weighted like the eye: green counts most, blue least.
                        const int D = 3 * DR * DR + 4 * DG * DG + 2 * DB * DB;
                        if (D < BestD) {
                            BestD = D;
                            Best = I;
                        }
                    }
                    Lut[(R << 12) | (G << 6) | B] = uchar(Best);
                }
            }
        }
    };
    const int T = ImagingThreadCount();
    std::vector<std::thread> Threads;
    for (int I = 1; I < T; ++I)
        Threads.emplace_back(Work, 64 * I / T, 64 * (I + 1) / T);
    Work(0, 64 / T);
    for (auto &Th : Threads)
        Th.join();
    return Lut;
}

// Floyd-Steinberg error diffusion, serpentine, in bands of fixed height so
// bands can run in parallel and the result does not depend on the thread
// count.
void RemapDithered(const QImage &Img, const QList<QRgb> &Palette, int TransparentIndex,
                   const std::vector<uchar> &Lut, TPalettedImage &Out)
{
    constexpr int KBand = 64;
    const int W = Img.width(), H = Img.height();
    const int Bands = (H + KBand - 1) / KBand;
    std::atomic<int> Next{0};
    auto Work = [&]() {
        // Errors of the current and the next row, 3 channels, one pixel of
        // margin on each side.
        std::vector<int> ErrA(size_t(W + 2) * 3), ErrB(size_t(W + 2) * 3);
        for (int Band = Next++; Band < Bands; Band = Next++) {
            std::fill(ErrA.begin(), ErrA.end(), 0);
            const int Y0 = Band * KBand, Y1 = std::min(H, Y0 + KBand);
            for (int Y = Y0; Y < Y1; ++Y) {
                std::fill(ErrB.begin(), ErrB.end(), 0);
                const QRgb *Line = reinterpret_cast<const QRgb *>(Img.constScanLine(Y));
                uchar *Dst = Out.Indices.data() + size_t(Y) * W;
                const bool Ltr = ((Y - Y0) & 1) == 0;
                const int Dir = Ltr ? 1 : -1;
                for (int I = 0; I < W; ++I) {
                    const int X = Ltr ? I : W - 1 - I;
                    const QRgb P = Line[X];
                    if (IsClear(P)) {
                        Dst[X] = uchar(TransparentIndex);
                        continue;
                    }
                    int *E = &ErrA[size_t(X + 1) * 3];
                    // Errors are kept in sixteenths.
                    const int R = std::clamp(qRed(P) + ((E[0] + 8) >> 4), 0, 255);
                    const int G = std::clamp(qGreen(P) + ((E[1] + 8) >> 4), 0, 255);
                    const int B = std::clamp(qBlue(P) + ((E[2] + 8) >> 4), 0, 255);
                    const int Idx = Lut[((R >> 2) << 12) | ((G >> 2) << 6) | (B >> 2)];
                    Dst[X] = uchar(Idx);
                    const QRgb C = Palette[Idx];
                    const int Er[3] = {R - qRed(C), G - qGreen(C), B - qBlue(C)};
                    int *Ahead = &ErrA[size_t(X + 1 + Dir) * 3];
                    int *Below = &ErrB[size_t(X + 1) * 3];
                    int *BelowAhead = &ErrB[size_t(X + 1 + Dir) * 3];
                    int *BelowBehind = &ErrB[size_t(X + 1 - Dir) * 3];
                    for (int K = 0; K < 3; ++K) {
                        Ahead[K] += Er[K] * 7;
                        BelowBehind[K] += Er[K] * 3;
                        Below[K] += Er[K] * 5;
                        BelowAhead[K] += Er[K];
                    }
                }
                std::swap(ErrA, ErrB);
            }
        }
    };
    const int T = std::min(ImagingThreadCount(), Bands);
    std::vector<std::thread> Threads;
    for (int I = 1; I < T; ++I)
        Threads.emplace_back(Work);
    Work();
    for (auto &Th : Threads)
        Th.join();
}

} // namespace

TPalettedImage QuantizeToPalette(const QImage &Source, int MaxColors)
{
    if (Source.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot reduce an empty picture"));
    MaxColors = std::clamp(MaxColors, 2, 256);
    const QImage Img = ToBitmap32(Source);
    TPalettedImage Out;
    Out.Width = Img.width();
    Out.Height = Img.height();
    if (TryExactPalette(Img, MaxColors, Out))
        return Out;

    Out.Palette.clear();
    Out.TransparentIndex = -1;
    const bool Clear = HasTransparency(Img) && [&] {
        for (int Y = 0; Y < Img.height(); ++Y) {
            const QRgb *Line = reinterpret_cast<const QRgb *>(Img.constScanLine(Y));
            for (int X = 0; X < Img.width(); ++X)
                if (IsClear(Line[X]))
                    return true;
        }
        return false;
    }();
    Out.Palette = ChoosePalette(Img, Clear ? MaxColors - 1 : MaxColors);
    const std::vector<uchar> Lut = BuildLookup(Out.Palette);
    if (Clear) {
        Out.TransparentIndex = int(Out.Palette.size());
        Out.Palette.push_back(qRgb(0, 0, 0));
    }
    RemapDithered(Img, Out.Palette, Out.TransparentIndex, Lut, Out);
    return Out;
}
