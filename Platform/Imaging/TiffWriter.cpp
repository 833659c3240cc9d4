#include "Platform/Imaging/TiffWriter.h"

#include "Platform/Imaging/Bitmap32.h"
#include "Platform/Imaging/ImagingErrors.h"

#include <QFile>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// libtiff reports through handlers; we keep the first error for the message
// and do not let it print to the console.
int KeepError(TIFF *, void *User, const char *Module, const char *Fmt, va_list Ap)
{
    auto *Text = static_cast<QString *>(User);
    if (Text->isEmpty()) {
        char Buf[512];
        std::vsnprintf(Buf, sizeof Buf, Fmt, Ap);
        *Text = QString::fromLocal8Bit(Buf);
        if (Module && *Module)
            *Text = QString::fromLocal8Bit(Module) + QStringLiteral(": ") + *Text;
    }
    return 1;
}

int IgnoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

} // namespace

TTiffCompression TiffCompressionFromQuality(int Quality)
{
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
    if (Fax) {
        Kind = KBilevel;
        Src = ToBilevel(Image);
    } else if (Image.format() == QImage::Format_Grayscale8) {
        Kind = KGray;
        Src = Image;
    } else {
        Src = ToBitmap32(Image);
        Kind = HasTransparency(Src) ? KRgba : KRgb;
    }
    if (Src.isNull())
        throw EImageWriteError(QStringLiteral("Not enough memory to write \"%1\"").arg(FileName));

    const int W = Src.width(), H = Src.height();
    const int Samples = Kind == KRgba ? 4 : Kind == KRgb ? 3 : 1;
    const int BitsPerSample = Kind == KBilevel ? 1 : 8;
    const tmsize_t RowBytes = Kind == KBilevel ? (W + 7) / 8 : tmsize_t(W) * Samples;

    QString Error;
    TIFFOpenOptions *Opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(Opts, KeepError, &Error);
    TIFFOpenOptionsSetWarningHandlerExtR(Opts, IgnoreWarning, nullptr);
    // "w8" would be BigTIFF; plain "w" keeps the classic format readers expect.
    TIFF *Tif = TIFFOpenExt(QFile::encodeName(FileName).constData(), "w", Opts);
    TIFFOpenOptionsFree(Opts);
    auto Fail = [&]() {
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
            const uint16_t Extra[1] = {EXTRASAMPLE_UNASSALPHA};
            Ok = TIFFSetField(Tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
                 && TIFFSetField(Tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), Extra);
            break;
        }
        }
    }
    if (Ok && Src.dotsPerMeterX() > 0 && Src.dotsPerMeterY() > 0)
        Ok = TIFFSetField(Tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH)
             && TIFFSetField(Tif, TIFFTAG_XRESOLUTION, float(Src.dotsPerMeterX() * 0.0254))
             && TIFFSetField(Tif, TIFFTAG_YRESOLUTION, float(Src.dotsPerMeterY() * 0.0254));
    if (!Ok)
        Fail();

    const uint32_t StripRows = Fax ? uint32_t(H) : RowsPerStrip;
    std::vector<uchar> Strip(size_t(RowBytes) * StripRows);
    for (uint32_t Y0 = 0, S = 0; Y0 < uint32_t(H); Y0 += StripRows, ++S) {
        const uint32_t Rows = std::min<uint32_t>(StripRows, uint32_t(H) - Y0);
        for (uint32_t I = 0; I < Rows; ++I) {
            const uchar *In = Src.constScanLine(int(Y0 + I));
            uchar *Out = Strip.data() + size_t(RowBytes) * I;
            switch (Kind) {
            case KBilevel:
                for (tmsize_t B = 0; B < RowBytes; ++B)
                    Out[B] = uchar(~In[B]);
                break;
            case KGray:
                std::copy(In, In + RowBytes, Out);
                break;
            case KRgb: {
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
        if (TIFFWriteEncodedStrip(Tif, S, Strip.data(), RowBytes * Rows) < 0)
            Fail();
    }
    if (!TIFFWriteDirectory(Tif))
        Fail();
    TIFFClose(Tif);
    Tif = nullptr;
    if (!Error.isEmpty()) {
        QFile::remove(FileName);
        throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, Error));
    }
}
