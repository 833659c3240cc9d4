// The editor's picture operations under any parameters: each input makes a
// bitmap of 0 x 0 to 64 x 64 pixels and runs a sequence of operations on it,
// with parameters inside, at and far beyond their ranges (NaN and infinities
// too). Besides the sanitizers' checks, every call is held to what it
// promises: size kept, alpha as documented, refusals that change nothing.
#include "Platform/Imaging/Histogram.h"
#include "Platform/Imaging/ImageBlending.h"
#include "Platform/Imaging/ImageClipboard.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsColor.h"
#include "Platform/Imaging/ImagingErrors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Reads a bitmap and then up to 32 operations with their parameters out of one input, front to
// back, so what a byte means depends on the bytes read before it. The bitmap passes from step to
// step, and an operation meets the size and alpha an earlier one left. RunOne keeps a copy of the
// pixels from before each step to compare with afterwards; a broken promise goes through Check to
// Finding, which aborts. The counter below runs on across inputs and is printed at exit.
unsigned long long GOperations = 0;

void QuietMessages(QtMsgType Type, const QMessageLogContext &, const QString &Msg)
{
    if (Type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(Msg));
        abort();
    }
}

// Aborts instead of returning a code: the driver handles SIGABRT like a real fault and keeps the
// input.
[[noreturn]] void Finding(const char *What)
{
    fprintf(stderr, "fuzz_ImageOpsBasic: %s\n", What);
    abort();
}

void Check(bool Ok, const char *What)
{
    if (!Ok)
        Finding(What);
}

// Reads the input front to back; past its end every read gives 0.
class TReader
{
public:
    TReader(const uint8_t *Data, size_t Size) : FData(Data), FSize(Size) {}
    bool AtEnd() const { return FPos >= FSize; }
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    uint32_t Word()
    {
        uint32_t V = 0;
        for (int I = 0; I < 4; ++I)
            V = (V << 8) | Byte();
        return V;
    }
    // Mostly values at the edges of the ranges, else any 32-bit value.
    int Int()
    {
        static const int Edges[] = {0, 1, -1, 127, 128, 254, 255, 256, -255, -256, 510, 65025, -65025, 1 << 24,
                                    std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
        const uint8_t Sel = Byte();
        // Two selectors lead to each of the 16 entries, 0 to 31 in all: 17 gives Edges[1], which
        // is 1. Past the end of the input the selector is 0, and so is the result.
        if (Sel < 2 * std::size(Edges))
            return Edges[Sel % std::size(Edges)];
        // Selectors 32 to 199 give small values, from 32 - 100 - 32 - 128 = -228 up to 199 - 100 -
        // 32 + 127 = 194.
        if (Sel < 200)
            return int(Sel) - 100 - 2 * int(std::size(Edges)) + int(Byte()) - 128;
        return int(Word());
    }
    double Real()
    {
        static const double Edges[] = {0.0,
                                       -0.0,
                                       1.0,
                                       -1.0,
                                       0.5,
                                       5.0,
                                       5.0000001,
                                       -5.0,
                                       90.0,
                                       -270.0,
                                       360.0,
                                       30.0,
                                       1e-310,
                                       1e300,
                                       -1e300,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       100.0,
                                       101.0};
        const uint8_t Sel = Byte();
        if (Sel < 2 * std::size(Edges))
            return Edges[Sel % std::size(Edges)];
        // Selectors 42 to 199 scale a second byte into about -507 to 503: selector 110 and byte
        // 153 give 25 / 25.0 * 10 = 10.
        if (Sel < 200)
            return (int(Byte()) - 128) / 25.0 * (Sel - 100);
        uint64_t Bits = (uint64_t(Word()) << 32) | Word();
        double D;
        memcpy(&D, &Bits, sizeof D);
        return D;
    }

private:
    const uint8_t *FData;
    size_t FSize;
    size_t FPos = 0;
};

// A bitmap of the size and kind the input asks for: random words, one flat
// colour, greys, a handful of colours, or full-range channels.
QImage MakeBitmap(TReader &R)
{
    const int W = R.Byte() % 65, H = R.Byte() % 65;
    const uint8_t Kind = R.Byte() % 5;
    // The generator below is a xorshift, which would give 0 for ever from a state of 0; the set
    // low bit prevents that.
    uint32_t Seed = R.Word() | 1;
    auto Next = [&Seed] {
        Seed ^= Seed << 13;
        Seed ^= Seed >> 17;
        Seed ^= Seed << 5;
        return Seed;
    };
    // Comes after the size, kind and seed are read, so an empty bitmap uses up the same seven
    // bytes as any other. A size such as 0 x 5 becomes a null image of 0 x 0.
    if (W == 0 || H == 0)
        return QImage();
    QImage Img(W, H, QImage::Format_ARGB32);
    const uint32_t Flat = Next();
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            uint32_t C = Next();
            switch (Kind) {
            case 1: C = Flat; break;
            case 2: C = (C & 0xFF000000u) | (C & 0xFF) * 0x010101u; break;
            case 3: C = (C % 4) * 0x40404040u; break;
            case 4: C = ((X + Y) % 2) ? 0xFFFFFFFFu : (C & 0xFF000000u); break;
            default: break;
            }
            PixelRow(Img, Y)[X] = C;
        }
    return Img;
}

// Returns a list of its own, row by row, that later changes to the image cannot reach; a null
// image gives an empty one.
QList<TColor32> PixelsOf(const QImage &Img)
{
    QList<TColor32> Out;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            Out << PixelRow(Img, Y)[X];
    return Out;
}

// True for an image without pixels, so the alpha checks below pass on empty bitmaps.
bool AllAlpha(const QImage &Img, int A)
{
    for (TColor32 P : PixelsOf(Img))
        if (AlphaOf(P) != A)
            return false;
    return true;
}

// Starts from the identity table and lays up to three ramps over it, later ones over earlier ones.
// Uses 1 to 13 bytes.
TLut Ramp(TReader &R)
{
    TLut T;
    for (int I = 0; I < 256; ++I)
        T[size_t(I)] = uint8_t(I);
    const int Pieces = R.Byte() % 4;
    for (int I = 0; I < Pieces; ++I) {
        const uint8_t A = R.Byte(), B = R.Byte(), C = R.Byte(), D = R.Byte();
        FillRamp(T, A, B, C, D);
        ++GOperations;
        // With A equal to C the start and end values claim the same entry, so nothing is checked
        // then.
        if (A != C)
            Check(T[C] == D, "FillRamp: the end of the ramp is not ValueTo");
    }
    return T;
}

// The cases catch only the refusal they expect; another exception escapes and ends the run. Size
// and Before must be taken ahead of the switch, since operations change B in place.
void RunOne(TReader &R, QImage &B)
{
    const QSize Size = B.size();
    const QList<TColor32> Before = PixelsOf(B);
    bool KeepsSize = true;
    switch (R.Byte() % 24) {
    case 0: ApplyContrast(B, R.Real()); break;
    case 1: ApplyBrightness(B, R.Real()); break;
    case 2: {
        const double G = R.Real();
        ApplyGamma(B, G);
        // A NaN gamma is exempt, while negative, zero and infinite ones must still leave each
        // pixel opaque.
        Check(std::isnan(G) || AllAlpha(B, 255), "ApplyGamma: a pixel is not opaque");
        break;
    }
    case 3: {
        const TLut Rl = Ramp(R), Gl = Ramp(R), Bl = Ramp(R);
        if (R.Byte() & 1) {
            ApplyChannelLUTs(B, B, Rl, Gl, Bl);
        } else {
            QImage Other = MakeBitmap(R);
            const QList<TColor32> OtherBefore = PixelsOf(Other);
            try {
                ApplyChannelLUTs(Other, B, Rl, Gl, Bl);
                Check(Other.size() == Size && AllAlpha(Other, 255), "ApplyChannelLUTs: wrong size or alpha");
            } catch (const EInvalidGraphicOperation &) {
                Check(Other.size() != Size && PixelsOf(Other) == OtherBefore, "ApplyChannelLUTs: bad refusal");
            }
            Check(PixelsOf(B) == Before, "ApplyChannelLUTs: the source changed");
        }
        break;
    }
    case 4: AutoLevels(B); break;
    // The size check at the end covers this too: a 64 x 10 picture turned by 90 degrees must stay
    // 64 x 10.
    case 5: RotateBitmap(B, R.Real()); break;
    case 6: {
        FlipHorizontal(B);
        QImage Twice = B;
        FlipHorizontal(Twice);
        ++GOperations;
        Check(PixelsOf(Twice) == Before, "FlipHorizontal twice is not the identity");
        break;
    }
    case 7: FlipVertical(B); break;
    case 8: {
        const int N = CountUniqueColors(B);
        Check(N >= (B.isNull() ? 0 : 1) && N <= Size.width() * Size.height(), "CountUniqueColors out of range");
        break;
    }
    case 9: {
        DitherBlackWhite(B);
        const QList<TColor32> After = PixelsOf(B);
        // The masked colour lies between 0 and 0xFFFFFF, and only these two ends leave no
        // remainder; 0x808080 would fail.
        for (int I = 0; I < After.size(); ++I)
            Check((After[I] & 0xFFFFFF) % 0xFFFFFF == 0 && AlphaOf(After[I]) == AlphaOf(Before[I]),
                  "DitherBlackWhite: not black or white, or alpha changed");
        break;
    }
    case 10: {
        TColor32 P = R.Word();
        const TColor32 Old = P;
        AddErrorToPixel(P, R.Int(), R.Int(), R.Int());
        Check(AlphaOf(P) == AlphaOf(Old), "AddErrorToPixel changed alpha");
        break;
    }
    case 11: {
        QImage Src = (R.Byte() & 1) ? B : MakeBitmap(R);
        static const char *Names[] = {"additive", "SUBTRACT", "Multiply", "divide", "darkest", "lightest",
                                      "average",  "Difference", "",       "x"};
        QString Mode = QLatin1String(Names[R.Byte() % std::size(Names)]);
        if (Mode == QLatin1String("x"))
            Mode = QString::fromLatin1(QByteArray(1 + R.Byte() % 12, char(R.Byte())));
        try {
            BlendBitmaps(Src, B, Mode);
        } catch (const EInvalidGraphicOperation &) {
            // An unknown mode is no ground for refusal: an exception with equal sizes is a
            // finding.
            Check(Src.size() != Size && PixelsOf(B) == Before, "BlendBitmaps: bad refusal");
        }
        break;
    }
    case 12: Threshold(B, R.Int()); break;
    case 13: AdjustRGB(B, R.Int(), R.Int(), R.Int()); break;
    case 14:
        AdjustHSL(B, R.Int(), R.Int(), R.Int());
        Check(AllAlpha(B, 0), "AdjustHSL: alpha not 0");
        break;
    case 15: AdjustCMYK(B, R.Int(), R.Int(), R.Int(), R.Int()); break;
    case 16: {
        uint8_t H, S, L, C, M, Y, K, Rr, Gg, Bb;
        RGBToHSL(R.Word(), H, S, L);
        Check(AlphaOf(HSLToRGB(R.Int(), R.Int(), R.Int())) == 0, "HSLToRGB: alpha not 0");
        RGBToCMYK(R.Byte(), R.Byte(), R.Byte(), C, M, Y, K);
        // Black counts as fully taken out if one of the colours is 0: 10, 30, 20 may stand only
        // with K at 0.
        Check(std::min({C, M, Y}) == 0 || K == 0, "RGBToCMYK: black left in the colours");
        CmykToRgbBytes(R.Byte(), R.Byte(), R.Byte(), R.Byte(), Rr, Gg, Bb);
        const int A = R.Int(), Bv = R.Int(), Cv = R.Int();
        Check(Max3(A, Bv, Cv) >= Min3(A, Bv, Cv), "Max3 below Min3");
        GOperations += 5;
        break;
    }
    case 17: {
        THistogram H;
        ComputeHistogram(R.Byte(), B, H);
        Check(H.Total() == Size.width() * Size.height(), "ComputeHistogram: total is not the pixel count");
        int32_t Count;
        uint8_t Min, Max, Mode, Median;
        double Mean, Sd, Skew, Kurt;
        H.GetStatistics(Count, Min, Max, Mode, Median, Mean, Sd, Skew, Kurt);
        // The mean is NaN exactly when nothing was counted, and the deviation exactly when fewer
        // than two pixels were.
        Check(Count == H.Total() && std::isnan(Mean) == (Count == 0) && std::isnan(Sd) == (Count < 2),
              "GetStatistics: count or NaN rules broken");
        if (Count > 0)
            Check(Min <= Mode && Mode <= Max && Min <= Median && Median <= Max && Mean >= Min && Mean <= Max,
                  "GetStatistics: a statistic outside the levels present");
        Check(H.Percentile(R.Real()) <= 254, "Percentile beyond 254");
        GOperations += 3;
        break;
    }
    case 18: {
        THistogram H;
        // Masking keeps a count from being negative, yet two bins of 0x7FFFFFFF already go beyond
        // a 32-bit sum.
        for (auto &Bin : H.Bins)
            Bin = int32_t(R.Byte() & 1 ? R.Word() & 0x7FFFFFFF : R.Byte());
        // Adding 1 to both sides rules out a null canvas, on which a painter cannot start.
        QImage Canvas(R.Byte() % 300 + 1, R.Byte() % 120 + 1, QImage::Format_ARGB32);
        Canvas.fill(Qt::white);
        QPainter P(&Canvas);
        if (R.Byte() & 1)
            P.setClipRect(QRect(int(R.Byte()) - 20, int(R.Byte()) - 20, R.Byte(), R.Byte()));
        H.Draw(P);
        // Statistics of counts no picture of this size could give.
        int32_t Count;
        uint8_t Min, Max, Mode, Median;
        double Mean, Sd, Skew, Kurt;
        H.GetStatistics(Count, Min, Max, Mode, Median, Mean, Sd, Skew, Kurt);
        Check(H.Percentile(R.Real()) <= 254 && (Min <= Max || Count == 0), "histogram of large counts out of range");
        GOperations += 2;
        break;
    }
    case 19: {
        CopyBitmap32ToClipboard(B);
        QImage Pasted;
        Check(PasteBitmap32FromClipboard(Pasted), "clipboard: our own copy did not paste");
        Check(Pasted.size() == Size && PixelsOf(Pasted) == Before, "clipboard: the round trip changed the picture");
        ++GOperations;
        break;
    }
    case 20: {
        // An alpha block from anywhere: fits and is applied, or is refused
        // with the bitmap untouched.
        QByteArray Block = AlphaBlockOf(B);
        // Three bits combine: 1 changes the block's length, 2 overwrites a byte, 4 sends it
        // through the clipboard instead of straight to the restore call. With 0 the bitmap gets
        // its own block back.
        const uint8_t How = R.Byte();
        if (How & 1)
            Block.resize(R.Byte() % (Block.size() + 3));
        if (How & 2 && !Block.isEmpty())
            Block[R.Byte() % Block.size()] = char(R.Byte());
        if (How & 4) {
            auto *D = new QMimeData;
            D->setImageData(MakeBitmap(R));
            D->setData(GetAlphaClipboardFormat(), Block);
            // The clipboard takes ownership of D, so it is not deleted here.
            QGuiApplication::clipboard()->setMimeData(D);
            try {
                PasteBitmap32FromClipboard(B);
            } catch (const EInvalidGraphic &) {
                Check(PixelsOf(B) == Before && B.size() == Size, "paste: refused but changed the bitmap");
            }
            // The pasted picture brings its own size, so the check after the switch does not
            // apply.
            KeepsSize = false;
        } else {
            try {
                RestoreAlphaFromBlock(B, Block);
            } catch (const EInvalidGraphic &) {
                Check(PixelsOf(B) == Before, "RestoreAlphaFromBlock: refused but changed the bitmap");
            }
        }
        break;
    }
    case 21: {
        QGuiApplication::clipboard()->setText(QStringLiteral("text"));
        Check(!PasteBitmap32FromClipboard(B) && PixelsOf(B) == Before, "paste of text changed the bitmap");
        break;
    }
    case 22: {
        const QImage Saved = OpaqueForSave(B);
        Check(Saved.size() == Size && AllAlpha(Saved, 255), "OpaqueForSave: not opaque");
        break;
    }
    default: {
        // Another picture's format: operations bring it into the 32-bit layout.
        B = B.convertToFormat(R.Byte() & 1 ? QImage::Format_RGB888 : QImage::Format_ARGB32_Premultiplied);
        FlipVertical(B);
        // PixelsOf reads 32-bit words at the start of the next step, so B must be back in that
        // layout by now.
        Check(B.isNull() || B.format() == QImage::Format_ARGB32, "FlipVertical: not a 32-bit bitmap");
        break;
    }
    }
    ++GOperations;
    if (KeepsSize)
        Check(B.size() == Size, "an operation changed the bitmap's size");
}

// Registered with atexit, so a run that aborts prints no count.
void ReportCount()
{
    fprintf(stderr, "fuzz_ImageOpsBasic: %llu operation calls\n", GOperations);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *Argc, char ***Argv)
{
    // Must come before the application object, which picks its platform plugin when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    // Qt keeps references to these for as long as the application lives, so they are static.
    static int QtArgc = 1;
    static char Name[] = "fuzz_ImageOpsBasic";
    static char *QtArgv[] = {Name, nullptr};
    new QGuiApplication(QtArgc, QtArgv); // lives for the whole run
    atexit(ReportCount);
    return 0;
}

// An input of up to seven bytes only makes a bitmap, since the loop stops when nothing is left;
// the eighth byte selects the first operation. The clipboard outlives an input, but the cases that
// paste put their own content there first, so a result does not depend on earlier inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TReader R(Data, Size);
    QImage B = MakeBitmap(R);
    for (int I = 0; I < 32 && !R.AtEnd(); ++I)
        RunOne(R, B);
    return 0;
}
