// The editor's convolutions, effects, warps and resampling on pictures of
// 0 x 0 to 64 x 64 with parameters from anywhere in their integer range: no
// operation may read or write outside the picture, divide by zero, overflow
// or leave the picture in another size or format than it promises.
//
// Input: width, height, format and pixel bytes, then up to eight operations,
// each an operation byte followed by the parameters it needs.
#include "Platform/Imaging/ImageEffects.h"
#include "Platform/Imaging/ImageOpsConvolve.h"
#include "Platform/Imaging/ImageWarps.h"
#include "Platform/Imaging/Resample.h"

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Builds a picture from a few header bytes and takes it through up to eight operations, each
// working on the result of the last. The reader below supplies size, format, seeds, operation
// numbers and parameters in turn; past the end it gives 0, so an operation cut short still gets
// its parameters, and the loop stops before the next. After each step the picture's size and
// format are compared with what that step allows, and a mismatch goes to Finding, which aborts.
// Pixels and noise come from generators seeded by the input, so the same bytes repeat the same
// run.
struct TReader {
    const uint8_t *P;
    size_t N;
    size_t At = 0;
    uint8_t Byte() { return At < N ? P[At++] : 0; }
    bool Empty() const { return At >= N; }
    // Kind bytes below 160 give -64 to 191, those below 224 a signed 16-bit value, the rest four
    // bytes with the highest first. Past the end the result is -64, not 0.
    std::int32_t Int()
    {
        // Mostly small values, sometimes the whole 32-bit range.
        const uint8_t Kind = Byte();
        if (Kind < 160)
            return std::int32_t(Byte()) - 64;
        if (Kind < 224)
            return std::int32_t(std::int16_t(Byte() | (Byte() << 8)));
        std::uint32_t V = 0;
        for (int I = 0; I < 4; ++I)
            V = (V << 8) | Byte();
        return std::int32_t(V);
    }
};

unsigned long long GCalls = 0;

void Report()
{
    fprintf(stderr, "fuzz_ImageOpsEffects: %llu operation calls\n", GCalls);
}

[[noreturn]] void Finding(const char *What, int Op)
{
    fprintf(stderr, "fuzz_ImageOpsEffects: operation %d: %s\n", Op, What);
    abort();
}

// Must match the case labels 0 to 30: a new case is not reached until this grows, and a change
// here gives the operation bytes of stored inputs another meaning.
constexpr int KOps = 31;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    atexit(Report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Bytes, size_t Size)
{
    TReader In{Bytes, Size};
    const int W = In.Byte() % 65, H = In.Byte() % 65;
    static constexpr QImage::Format KFormats[] = {QImage::Format_ARGB32, QImage::Format_RGB32,
                                                  QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888};
    const QImage::Format Format = KFormats[In.Byte() % 4];
    QImage Img;
    // An empty picture skips the pixel seed and level bytes, so the bytes after the format then
    // mean something else.
    if (W > 0 && H > 0) {
        Img = QImage(W, H, QImage::Format_ARGB32);
        std::mt19937 Rng(In.Byte() | (In.Byte() << 8));
        const bool FewLevels = In.Byte() & 1; // flat areas, exact 0s and 255s
        for (int Y = 0; Y < H; ++Y) {
            auto *Row = reinterpret_cast<std::uint32_t *>(Img.scanLine(Y));
            for (int X = 0; X < W; ++X)
                Row[X] = FewLevels ? (Rng() & 1 ? 0xFFFFFFFFu : 0xFF000000u) : std::uint32_t(Rng());
        }
        Img = Img.convertToFormat(Format);
    }
    std::mt19937 Noise(In.Byte());
    // K must be above 0, or the remainder divides by zero; results are 0 to K - 1. Noise is held
    // by reference, so the sequence runs on from step to step.
    const TRandomInt Random = [&Noise](int K) { return int(Noise() % unsigned(K)); };

    for (int Step = 0; Step < 8 && !In.Empty(); ++Step) {
        const int Op = In.Byte() % KOps;
        const QSize Before = Img.size();
        bool SameSize = true;
        ++GCalls;
        switch (Op) {
        case 0: AddMonoNoise(Img, In.Int(), Random); break;
        case 1: AddColorNoise(Img, In.Int(), Step & 1 ? TRandomInt() : Random); break;
        case 2: GaussianBlur(Img, In.Int() % 4); break;
        case 3: SplitBlur(Img, In.Int()); break;
        case 4: Posterize(Img, In.Int()); break;
        case 5: Solarize(Img, In.Int()); break;
        case 6: Mosaic(Img, In.Int()); break;
        case 7: {
            // W and H are the first picture's sides, whatever the steps since have made of it. The
            // target width is W - 8 to W + 71, so it can be smaller than the picture or negative.
            const int NW = W + In.Byte() % 80 - 8, NH = H + In.Byte() % 80 - 8;
            const QSize Old = Img.size();
            if (!AddBorder(Img, NW, NH))
                Finding("border refused", Op);
            // Only growth of a picture that has pixels has its size checked; a smaller target must
            // just be accepted.
            if (!Old.isEmpty() && NW >= Old.width() && NH >= Old.height() && Img.size() != QSize(NW, NH))
                Finding("border has the wrong size", Op);
            SameSize = false;
            break;
        }
        case 8: Emboss(Img); break;
        case 9: ScrollImage(Img, In.Int(), In.Int()); break;
        case 10: GradientFill(Img, In.Int(), In.Int(), In.Int() % 6); break;
        case 11: AverageBlur(Img); break;
        case 12: MedianFilter(Img); break;
        case 13: GreyScaleErosion(Img); break;
        case 14: GreyScaleDilation(Img); break;
        case 15: GreyScaleOpening(Img); break;
        case 16: GreyScaleClosing(Img); break;
        case 17: ItAndMiss(Img); break;
        case 18: OutlineEffect(Img); break;
        case 19: TileEffect(Img, In.Int()); break;
        case 20: KuwaharaFilter(Img); break;
        case 21: {
            TConvKernel K;
            for (auto &V : K)
                V = In.Int();
            ConvolveBitmap(Img, K, In.Byte() % 9);
            break;
        }
        case 22: ConvolveBitmap(Img, ConvKernels[In.Byte() % KConvKernelCount], 3 + 2 * (In.Byte() % 3)); break;
        case 23: {
            const int I = In.Byte() % (KConvKernelCount + 1);
            ApplyNamedKernel(Img, I < KConvKernelCount ? ConvKernelKey(I) : QStringLiteral("blurmore"));
            break;
        }
        case 24: Twist(Img, In.Int()); break;
        case 25: {
            double A;
            if (In.Byte() & 1) {
                std::uint64_t Bits = 0;
                for (int I = 0; I < 8; ++I)
                    Bits = (Bits << 8) | In.Byte();
                std::memcpy(&A, &Bits, sizeof A); // NaN, infinities, subnormals
            } else {
                A = In.Int();
            }
            FishEye(Img, A);
            break;
        }
        case 26: WaveH(Img, In.Int(), In.Int(), In.Int() % 4); break;
        case 27: Wave2(Img, In.Int(), In.Int(), In.Int() % 4); break;
        case 28:
        case 29: {
            // Sides come out as -129 to 129 and filters as -8 to 8, so refusals are tried too.
            const int NW = In.Int() % 130, NH = In.Int() % 130, Filter = In.Int() % 9;
            QImage Out;
            const QImage Src = Img;
            const bool Ok = ResizeBitmap(Img, Out, NW, NH, Filter);
            if (Ok != (NW >= 0 && NH >= 0 && Filter >= 0 && Filter <= 6))
                Finding("resize accepted or refused the wrong call", Op);
            // A zero side empties both: 50 x 0 must give 0 x 0.
            if (Ok && (Out.width() != std::max(NW, 0) * (NH > 0) || Out.height() != NH * (NW > 0)))
                Finding("resize gave the wrong size", Op);
            if (Src != Img)
                Finding("resize changed its source", Op);
            if (Ok && Op == 29) {
                Img = Out;
                SameSize = false;
            }
            break;
        }
        // Steps of 1 to 8 sample the table; once the input is used up they are all 1, and each
        // kernel from there on is run.
        case 30: {
            // Rounds out the kernel table: every stored kernel by its index.
            for (int I = 0; I < KConvKernelCount && !Img.isNull(); I += 1 + In.Byte() % 8)
                ConvolveBitmap(Img, ConvKernels[I], 7);
            break;
        }
        }
        if (SameSize && Img.size() != Before)
            Finding("the picture changed its size", Op);
        // An operation may leave the format alone or move to ARGB32, nothing else; a null picture
        // has no format to test.
        if (!Img.isNull() && Img.format() != QImage::Format_ARGB32 && Img.format() != Format)
            Finding("the picture is in an unexpected format", Op);
    }
    return 0;
}
