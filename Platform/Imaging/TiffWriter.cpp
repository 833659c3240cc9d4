/*
 * Writes a QImage as a TIFF file. WriteTiff first settles the pixel layout (bilevel, gray, RGB or
 * RGBA), then sets the tags, then packs rows into strips and hands them to libtiff, with the
 * directory written last. For LZW with more than one strip and thread, each strip is compressed
 * apart through an in-memory TIFF and goes into the file as raw bytes. Those raw bytes are right
 * only while EncodeStrip sets the same sample layout, photometric value and predictor as the real
 * file. An error on the way closes and removes the file and ends in an exception.
 */
#include "Platform/Imaging/TiffWriter.h"

#include "Platform/Imaging/Bitmap32.h"
#include "Platform/Imaging/ImagingErrors.h"

#include <QFile>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// libtiff reports through handlers; we keep the first error for the message
// and do not let it print to the console.
int KeepError(TIFF *, void *User, const char *Module, const char *Fmt, va_list Ap)
{
    // User is the QString given when the handler was registered, so that string has to outlive the
    // TIFF handle.
    auto *Text = static_cast<QString *>(User);
    if (Text->isEmpty()) {
        // vsnprintf cuts a longer message to 511 characters and always ends it with a zero.
        char Buf[512];
        std::vsnprintf(Buf, sizeof Buf, Fmt, Ap);
        *Text = QString::fromLocal8Bit(Buf);
        if (Module && *Module)
            *Text = QString::fromLocal8Bit(Module) + QStringLiteral(": ") + *Text;
    }
    // A nonzero return tells libtiff the message is dealt with, so its global handler, which would
    // print it, is not called.
    return 1;
}

int IgnoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// A TIFF held in memory, for encoding strips on worker threads.
struct TMemFile {
    // Data.size() is the file length and Pos the shared read and write position; Pos may stand
    // past the end after a seek.
    std::vector<uchar> Data;
    toff_t Pos = 0;
};

tmsize_t MemRead(thandle_t H, void *Buf, tmsize_t N)
{
    auto *M = static_cast<TMemFile *>(H);
    // A read at or past the end gives 0 instead of wrapping the unsigned subtraction. With 100
    // bytes stored and Pos at 90, a request for 20 returns 10.
    const tmsize_t Avail = M->Pos < M->Data.size() ? tmsize_t(M->Data.size() - M->Pos) : 0;
    const tmsize_t Count = std::min(N, Avail);
    std::memcpy(Buf, M->Data.data() + M->Pos, size_t(Count));
    M->Pos += toff_t(Count);
    return Count;
}

tmsize_t MemWrite(thandle_t H, void *Buf, tmsize_t N)
{
    auto *M = static_cast<TMemFile *>(H);
    // The buffer grows only when the write passes its end, so going back to patch earlier bytes
    // overwrites them in place. With 8 bytes stored, a write of 100 at position 8 makes 108; a gap
    // left by a seek is filled with zeros.
    if (M->Pos + toff_t(N) > M->Data.size())
        M->Data.resize(size_t(M->Pos) + size_t(N));
    std::memcpy(M->Data.data() + M->Pos, Buf, size_t(N));
    M->Pos += toff_t(N);
    return N;
}

toff_t MemSeek(thandle_t H, toff_t Off, int Whence)
{
    auto *M = static_cast<TMemFile *>(H);
    switch (Whence) {
    case SEEK_SET: M->Pos = Off; break;
    case SEEK_CUR: M->Pos += Off; break;
    case SEEK_END: M->Pos = M->Data.size() + Off; break;
    }
    return M->Pos;
}

// Nothing to release here: the TMemFile is a local of EncodeStrip, which still owns it after the
// close.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t H) { return static_cast<TMemFile *>(H)->Data.size(); }
// Returning 0 says mapping is not available, so libtiff falls back on the read callback.
int MemMap(thandle_t, void **, toff_t *) { return 0; }
void MemUnmap(thandle_t, void *, toff_t) {}

// Compresses one strip of Rows rows with libtiff's own codec by writing it as
// a one-strip picture in memory; returns the compressed bytes, empty on error.
std::vector<uchar> EncodeStrip(const uchar *Rows, tmsize_t Bytes, uint32_t W, uint32_t H, uint16_t Samples,
                               uint16_t Photometric, uint16_t Compression)
{
    TMemFile M;
    // A string of its own for each call keeps worker threads from writing to one shared message;
    // the caller learns of a failure from the empty result.
    QString Error;
    TIFFOpenOptions *Opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(Opts, KeepError, &Error);
    TIFFOpenOptionsSetWarningHandlerExtR(Opts, IgnoreWarning, nullptr);
    TIFF *T = TIFFClientOpenExt("strip", "w", &M, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap,
                                Opts);
    TIFFOpenOptionsFree(Opts);
    if (!T)
        return {};
    const uint16_t Extra[1] = {EXTRASAMPLE_UNASSALPHA};
    // ROWSPERSTRIP equals the height, so the whole picture is strip 0. The predictor must match
    // the one WriteTiff sets on the real file, or readers would undo differences that were never
    // taken, or miss those that were.
    bool Ok = TIFFSetField(T, TIFFTAG_IMAGEWIDTH, W) && TIFFSetField(T, TIFFTAG_IMAGELENGTH, H)
              && TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, Samples) && TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, uint16_t(8))
              && TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
              && TIFFSetField(T, TIFFTAG_PHOTOMETRIC, Photometric) && TIFFSetField(T, TIFFTAG_COMPRESSION, Compression)
              && TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, H)
              && (Compression != COMPRESSION_LZW || TIFFSetField(T, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL))
              && (Samples != 4 || TIFFSetField(T, TIFFTAG_EXTRASAMPLES, uint16_t(1), Extra));
    std::vector<uchar> Out;
    if (Ok && TIFFWriteEncodedStrip(T, 0, const_cast<uchar *>(Rows), Bytes) >= 0) {
        // The offset skips the TIFF header that precedes the strip in memory. The range is checked
        // against the buffer before copying, and a failed check leaves Out empty, which the caller
        // takes as an error.
        const toff_t At = TIFFGetStrileOffset(T, 0);
        const toff_t Count = TIFFGetStrileByteCount(T, 0);
        if (Count > 0 && At + Count <= M.Data.size())
            Out.assign(M.Data.begin() + qsizetype(At), M.Data.begin() + qsizetype(At + Count));
    }
    // Out is already a copy by now, so whatever the close adds to M does not reach it.
    TIFFClose(T);
    return Out;
}

} // namespace

TTiffCompression TiffCompressionFromQuality(int Quality)
{
    // The cast relies on the enum values running from 2 to 6 without a gap. A quality of 4 gives
    // CcittGroup4, while 90 gives Lzw.
    if (Quality >= 2 && Quality <= 6)
        return TTiffCompression(Quality);
    return TTiffCompression::Lzw;
}

int TiffCompressionTag(TTiffCompression Compression)
{
    switch (Compression) {
    case TTiffCompression::Lzw: return COMPRESSION_LZW;
    case TTiffCompression::CcittGroup3: return COMPRESSION_CCITTFAX3;
    case TTiffCompression::CcittGroup4: return COMPRESSION_CCITTFAX4;
    case TTiffCompression::RunLength: return COMPRESSION_CCITTRLE;
    case TTiffCompression::None: return COMPRESSION_NONE;
    }
    // Reached only by a value cast from outside the enum.
    return COMPRESSION_LZW;
}

void WriteTiff(const QImage &Image, const QString &FileName, TTiffCompression Compression)
{
    if (Image.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot write an empty picture"));

    const bool Fax = Compression == TTiffCompression::CcittGroup3 || Compression == TTiffCompression::CcittGroup4
                     || Compression == TTiffCompression::RunLength;
    enum { KBilevel, KGray, KRgb, KRgba } Kind;
    QImage Src;
    // The fax test comes first, so a grayscale picture is also reduced to one bit when a fax code
    // is asked for.
    if (Fax) {
        Kind = KBilevel;
        Src = ToBilevel(Image);
    } else if (Image.format() == QImage::Format_Grayscale8) {
        Kind = KGray;
        Src = Image;
    } else {
        Src = ToBitmap32(Image);
        // Alpha is stored only when the picture uses it; an opaque one takes three bytes a pixel
        // instead of four.
        Kind = HasTransparency(Src) ? KRgba : KRgb;
    }
    if (Src.isNull())
        throw EImageWriteError(QStringLiteral("Not enough memory to write \"%1\"").arg(FileName));

    const int W = Src.width(), H = Src.height();
    const int Samples = Kind == KRgba ? 4 : Kind == KRgb ? 3 : 1;
    const int BitsPerSample = Kind == KBilevel ? 1 : 8;
    // Rows are padded to a whole byte but no further: a bilevel row of 10 pixels takes 2 bytes, an
    // RGB row of 10 takes 30. QImage pads its scan lines more widely, which is why Pack copies row
    // by row.
    const tmsize_t RowBytes = Kind == KBilevel ? (W + 7) / 8 : tmsize_t(W) * Samples;

    // Declared ahead of the handle because libtiff writes to it through KeepError until the file
    // is closed.
    QString Error;
    TIFFOpenOptions *Opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(Opts, KeepError, &Error);
    TIFFOpenOptionsSetWarningHandlerExtR(Opts, IgnoreWarning, nullptr);
    // "w8" would be BigTIFF; plain "w" keeps the classic format readers expect.
    TIFF *Tif = TIFFOpenExt(QFile::encodeName(FileName).constData(), "w", Opts);
    TIFFOpenOptionsFree(Opts);
    auto Fail = [&]() {
        // The handle is closed before the remove, since Windows will not delete an open file. Fail
        // always throws, so code after a call to it runs only when the step succeeded.
        if (Tif)
            TIFFClose(Tif);
        QFile::remove(FileName);
        throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(FileName, Error.isEmpty() ? QStringLiteral("TIFF error") : Error));
    };
    if (!Tif)
        Fail();

    // Strips of about 256 KB: few enough to keep the directory small, small
    // enough for readers that load a strip at a time.
    const uint32_t RowsPerStrip = uint32_t(std::clamp<tmsize_t>((256 << 10) / std::max<tmsize_t>(RowBytes, 1), 1, H));
    // The chain stops at the first tag that is refused. An RGB picture 1000 wide has 3000-byte
    // rows and gets 262144 / 3000 = 87 rows a strip; a row above 256 KB still gets one. Fax
    // pictures go into a single strip.
    bool Ok = TIFFSetField(Tif, TIFFTAG_IMAGEWIDTH, uint32_t(W))
              && TIFFSetField(Tif, TIFFTAG_IMAGELENGTH, uint32_t(H))
              && TIFFSetField(Tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(Samples))
              && TIFFSetField(Tif, TIFFTAG_BITSPERSAMPLE, uint16_t(BitsPerSample))
              && TIFFSetField(Tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
              && TIFFSetField(Tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
              && TIFFSetField(Tif, TIFFTAG_COMPRESSION, uint16_t(TiffCompressionTag(Compression)))
              && TIFFSetField(Tif, TIFFTAG_ROWSPERSTRIP, Fax ? uint32_t(H) : RowsPerStrip);
    if (Ok) {
        switch (Kind) {
        case KBilevel:
            // Fax data is by convention 0 = white.
            Ok = TIFFSetField(Tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            break;
        case KGray:
            Ok = TIFFSetField(Tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            break;
        case KRgb:
            Ok = TIFFSetField(Tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            break;
        case KRgba: {
            // Unassociated alpha means the colours are not multiplied by it; without this tag a
            // reader would not know what the fourth sample is.
            const uint16_t Extra[1] = {EXTRASAMPLE_UNASSALPHA};
            Ok = TIFFSetField(Tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
                 && TIFFSetField(Tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), Extra);
            break;
        }
        }
    }
    // Differences between neighbours compress photos to less than half with
    // LZW; every TIFF reader knows the horizontal predictor.
    if (Ok && Compression == TTiffCompression::Lzw && !Fax)
        Ok = TIFFSetField(Tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Resolution is written only when both axes have one. Dots per metre times 0.0254 gives dots
    // per inch: 3780 becomes about 96.
    if (Ok && Src.dotsPerMeterX() > 0 && Src.dotsPerMeterY() > 0)
        Ok = TIFFSetField(Tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH)
             && TIFFSetField(Tif, TIFFTAG_XRESOLUTION, float(Src.dotsPerMeterX() * 0.0254))
             && TIFFSetField(Tif, TIFFTAG_YRESOLUTION, float(Src.dotsPerMeterY() * 0.0254));
    if (!Ok)
        Fail();

    const uint32_t StripRows = Fax ? uint32_t(H) : RowsPerStrip;
    // Rounds up so a short last strip is counted: 200 rows at 87 a strip give (200 + 86) / 87 = 3
    // strips, the last with 26 rows.
    const uint32_t Strips = (uint32_t(H) + StripRows - 1) / StripRows;
    // Packs rows [Y0, Y0 + Rows) the way the file stores them.
    auto Pack = [&](uint32_t Y0, uint32_t Rows, uchar *Strip) {
        for (uint32_t I = 0; I < Rows; ++I) {
            // constScanLine does not detach the image, so several workers can read Src at once.
            const uchar *In = Src.constScanLine(int(Y0 + I));
            uchar *Out = Strip + size_t(RowBytes) * I;
            switch (Kind) {
            case KBilevel:
                // Inverting turns a source where 1 is white into the 0 = white promised by the
                // photometric tag. The padding bits flip too, which is harmless because readers
                // stop at the image width.
                for (tmsize_t B = 0; B < RowBytes; ++B)
                    Out[B] = uchar(~In[B]);
                break;
            case KGray:
                std::copy(In, In + RowBytes, Out);
                break;
            case KRgb: {
                // QRgb packs a pixel into one integer, so the channels are taken out by name to
                // get R, G, B order whatever the byte order of the machine.
                const QRgb *P = reinterpret_cast<const QRgb *>(In);
                for (int X = 0; X < W; ++X) {
                    Out[X * 3] = uchar(qRed(P[X]));
                    Out[X * 3 + 1] = uchar(qGreen(P[X]));
                    Out[X * 3 + 2] = uchar(qBlue(P[X]));
                }
                break;
            }
            case KRgba: {
                const QRgb *P = reinterpret_cast<const QRgb *>(In);
                for (int X = 0; X < W; ++X) {
                    Out[X * 4] = uchar(qRed(P[X]));
                    Out[X * 4 + 1] = uchar(qGreen(P[X]));
                    Out[X * 4 + 2] = uchar(qBlue(P[X]));
                    Out[X * 4 + 3] = uchar(qAlpha(P[X]));
                }
                break;
            }
            }
        }
    };

    const int Threads = std::min<int>(ImagingThreadCount(), int(Strips));
    if (Compression == TTiffCompression::Lzw && Threads > 1) {
        // LZW is the slow part of a large TIFF: strips are independent, so
        // workers compress them and the file takes them in order.
        std::vector<std::vector<uchar>> Encoded(Strips);
        // Each fetch hands a strip number to one worker only, and Encoded already has its full
        // size, so workers fill separate elements without a lock.
        std::atomic<uint32_t> Next{0};
        std::atomic<bool> Broken{false};
        uint16_t Photometric = 0;
        // Read back from the file so that the strips are encoded with the value it really carries.
        TIFFGetField(Tif, TIFFTAG_PHOTOMETRIC, &Photometric);
        auto Work = [&]() {
            // One buffer per worker, sized for a full strip and reused; a shorter last strip uses
            // just its front.
            std::vector<uchar> Strip(size_t(RowBytes) * StripRows);
            for (uint32_t S = Next++; S < Strips && !Broken; S = Next++) {
                const uint32_t Y0 = S * StripRows, Rows = std::min<uint32_t>(StripRows, uint32_t(H) - Y0);
                Pack(Y0, Rows, Strip.data());
                Encoded[S] = EncodeStrip(Strip.data(), RowBytes * Rows, uint32_t(W), Rows, uint16_t(Samples),
                                         Photometric, COMPRESSION_LZW);
                if (Encoded[S].empty())
                    Broken = true;
            }
        };
        std::vector<std::thread> Pool;
        // Starts at 1 because the calling thread does a share of the work itself.
        for (int I = 1; I < Threads; ++I)
            Pool.emplace_back(Work);
        Work();
        // Broken and Encoded may be judged only after every worker has ended; a joinable thread
        // destroyed by an exception would end the program.
        for (auto &T : Pool)
            T.join();
        if (Broken) {
            Error = QStringLiteral("LZW compression failed");
            Fail();
        }
        for (uint32_t S = 0; S < Strips; ++S)
            if (TIFFWriteRawStrip(Tif, S, Encoded[S].data(), tmsize_t(Encoded[S].size())) < 0)
                Fail();
    } else {
        std::vector<uchar> Strip(size_t(RowBytes) * StripRows);
        for (uint32_t S = 0; S < Strips; ++S) {
            const uint32_t Y0 = S * StripRows, Rows = std::min<uint32_t>(StripRows, uint32_t(H) - Y0);
            Pack(Y0, Rows, Strip.data());
            if (TIFFWriteEncodedStrip(Tif, S, Strip.data(), RowBytes * Rows) < 0)
                Fail();
        }
    }
    // Written explicitly so that a failure shows in the return value, which TIFFClose does not
    // have.
    if (!TIFFWriteDirectory(Tif))
        Fail();
    TIFFClose(Tif);
    Tif = nullptr;
    // Catches errors libtiff reported during the close, when the last data may be flushed, or in a
    // call that still returned success.
    if (!Error.isEmpty()) {
        QFile::remove(FileName);
        throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, Error));
    }
}
