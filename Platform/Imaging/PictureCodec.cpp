#include "Platform/Imaging/PictureCodec.h"

#include "Platform/Imaging/BmpWriter.h"
#include "Platform/Imaging/GifWriter.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/TiffWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Pictures above this many megabytes of pixels are refused rather than
// decoded: a few bytes of a crafted file must not claim gigabytes.
constexpr int KDecodeLimitMB = 1024;

bool StartsWith(const QByteArray &B, const char *Magic, int Len)
{
    return B.size() >= Len && std::memcmp(B.constData(), Magic, size_t(Len)) == 0;
}

void WriteWithQt(const QImage &Image, const QString &FileName, const QByteArray &Format, int Quality)
{
    QFile F(FileName);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EImageWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, F.errorString()));
    QImageWriter W(&F, Format);
    W.setQuality(Quality);
    const bool Ok = W.write(Image);
    const QString Why = Ok ? QString() : W.errorString();
    const bool Flushed = Ok && F.flush();
    const QString FileWhy = F.errorString();
    F.close();
    if (!Ok || !Flushed || F.error() != QFileDevice::NoError) {
        QFile::remove(FileName);
        throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, Ok ? FileWhy : Why));
    }
}

// A JPEG whose last scan is not followed by its end marker was cut off: the
// decoder would fill the missing rows with grey and report nothing. Within a
// scan's coded data 0xFF is always followed by 0x00 or a restart marker, so
// neither marker can appear there by chance.
bool JpegIsComplete(const QByteArray &B)
{
    const qsizetype Scan = B.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return Scan >= 0 && B.indexOf(QByteArrayView("\xFF\xD9", 2), Scan + 2) >= 0;
}

quint32 Le32At(const QByteArray &B, qsizetype At)
{
    quint32 V = 0;
    for (int I = 3; I >= 0; --I)
        V = (V << 8) | uchar(B[At + I]);
    return V;
}

// An uncompressed BMP shorter than its header's rows was cut off: the decoder
// would leave the missing rows blank and report nothing. Run-length and
// embedded (JPEG, PNG) bodies have no size known ahead and are left to it.
bool BmpIsComplete(const QByteArray &B)
{
    if (B.size() < 30)
        return true; // too short for a size: the decoder refuses it itself
    const quint32 HeaderSize = Le32At(B, 14);
    qint64 W, H, Bits;
    if (HeaderSize == 12) { // OS/2 core header: 16-bit fields
        W = quint16(Le32At(B, 18));
        H = quint16(Le32At(B, 20));
        Bits = quint16(Le32At(B, 24));
    } else {
        if (B.size() < 34)
            return true;
        const quint32 Compression = Le32At(B, 30);
        if (Compression != 0 && Compression != 3) // BI_RGB, BI_BITFIELDS
            return true;
        W = qint32(Le32At(B, 18));
        H = std::abs(qint64(qint32(Le32At(B, 22)))); // negative: rows top-down
        Bits = quint16(Le32At(B, 28));
    }
    if (W <= 0 || H <= 0 || Bits <= 0 || Bits > 32)
        return true;
    const qint64 RowBytes = (W * Bits + 31) / 32 * 4;
    return B.size() >= qint64(Le32At(B, 10)) + RowBytes * H;
}

} // namespace

QByteArray DetectPictureFormat(const QByteArray &Bytes)
{
    if (StartsWith(Bytes, "\x89PNG\r\n\x1a\n", 8))
        return "png";
    if (StartsWith(Bytes, "\xFF\xD8\xFF", 3))
        return "jpeg";
    if (StartsWith(Bytes, "GIF87a", 6) || StartsWith(Bytes, "GIF89a", 6))
        return "gif";
    if (StartsWith(Bytes, "BM", 2) && Bytes.size() >= 26)
        return "bmp";
    if (StartsWith(Bytes, "II*\0", 4) || StartsWith(Bytes, "MM\0*", 4))
        return "tiff";
    if (StartsWith(Bytes, "\0\0\1\0", 4) && Bytes.size() >= 22)
        return "ico";
    if (StartsWith(Bytes, "RIFF", 4) && Bytes.size() >= 12 && Bytes.mid(8, 4) == "WEBP")
        return "webp";
    return QByteArray();
}

QImage DecodePicture(const QByteArray &Bytes, QString *Error)
{
    const QByteArray Format = DetectPictureFormat(Bytes);
    if (Format.isEmpty()) {
        if (Error)
            *Error = Bytes.isEmpty() ? QStringLiteral("The file is empty")
                                     : QStringLiteral("The file is not a picture in a known format");
        return QImage();
    }
    if (Format == "jpeg" && !JpegIsComplete(Bytes)) {
        if (Error)
            *Error = QStringLiteral("The JPEG picture is cut off: its end is missing");
        return QImage();
    }
    if (Format == "bmp" && !BmpIsComplete(Bytes)) {
        if (Error)
            *Error = QStringLiteral("The BMP picture is cut off: its last rows are missing");
        return QImage();
    }
    QByteArray Data = Bytes; // shared, not copied
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, Format);
    Reader.setAllocationLimit(KDecodeLimitMB);
    // Phones and cameras store a portrait photo as a landscape one with an
    // orientation tag: every picture is read upright as that tag says.
    Reader.setAutoTransform(true);
    QImage Img = Reader.read();
    if (Img.isNull() && Error)
        *Error = QStringLiteral("The %1 picture cannot be read: %2")
                     .arg(QString::fromLatin1(Format).toUpper(), Reader.errorString());
    return Img;
}

int PicturePageCount(const QByteArray &Bytes)
{
    const QByteArray Format = DetectPictureFormat(Bytes);
    if (Format.isEmpty())
        return 0;
    if (Format != "tiff")
        return 1;
    QByteArray Data = Bytes;
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, Format);
    return std::max(1, Reader.imageCount());
}

TAlphaLoss AlphaLostBy(const QImage &Image, int Format, int Quality)
{
    if (!Image.hasAlphaChannel())
        return alphaKept;
    const bool Fax = Format == pfTiff && Quality >= 3 && Quality <= 5;
    if (Format != pfGif && Format != pfJpeg && !Fax)
        return alphaKept; // PNG, BMP and TIFF keep every alpha value
    const QImage A = Image.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < A.height(); ++Y) {
        const auto *Row = reinterpret_cast<const QRgb *>(A.constScanLine(Y));
        for (int X = 0; X < A.width(); ++X) {
            const int Alpha = qAlpha(Row[X]);
            if (Alpha == 255)
                continue;
            if (Format != pfGif)
                return alphaLost;
            if (Alpha != 0)
                return alphaPartlyLost; // GIF keeps fully transparent pixels
        }
    }
    return alphaKept;
}

QString PictureFormatExtension(int Format)
{
    switch (Format) {
    case pfGif: return QStringLiteral(".GIF");
    case pfPng: return QStringLiteral(".PNG");
    case pfJpeg: return QStringLiteral(".JPG");
    case pfBmp: return QStringLiteral(".BMP");
    case pfTiff: return QStringLiteral(".TIF");
    }
    return QString();
}

void SavePicture(const QImage &Image, const QString &FileName, int Format, int Quality)
{
    if (PictureFormatExtension(Format).isEmpty())
        throw EInvalidGraphicOperation(QStringLiteral("Unknown picture format %1").arg(Format));
    if (Format == pfJpeg && Quality > 100)
        throw EInvalidGraphicOperation(QStringLiteral("JPEG quality %1 is out of range (0 to 100)").arg(Quality));
    if (Image.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot write an empty picture"));
    switch (Format) {
    case pfGif:
        WriteGif(Image, FileName);
        break;
    case pfPng:
        WriteWithQt(Image, FileName, "png", -1);
        break;
    case pfJpeg:
        WriteWithQt(Image, FileName, "jpeg", Quality < 0 ? KDefaultJpegQuality : Quality);
        break;
    case pfBmp:
        WriteBmp(Image, FileName, TBmpDepth::Auto);
        break;
    case pfTiff:
        WriteTiff(Image, FileName, TiffCompressionFromQuality(Quality));
        break;
    }
}
