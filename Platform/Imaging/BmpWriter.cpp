/*
 * Writes a picture as an uncompressed BMP file. It settles the bit depth, converts the pixels,
 * builds the whole header in memory and then streams the rows bottom to top in blocks. Size checks
 * and conversion come before the file is opened, so a picture refused there leaves an existing
 * file untouched. A write that fails later removes the partial file and throws.
 */
#include "Platform/Imaging/BmpWriter.h"

#include "Platform/Imaging/Bitmap32.h"
#include "Platform/Imaging/ImagingErrors.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// BMP numbers are little-endian: 0x1234 goes out as 34 12. Shifting gives that order on any
// machine.
void Put16(std::vector<uchar> &B, quint16 V)
{
    B.push_back(uchar(V));
    B.push_back(uchar(V >> 8));
}

void Put32(std::vector<uchar> &B, quint32 V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(uchar(V >> (8 * I)));
}

} // namespace

void WriteBmp(const QImage &Image, const QString &FileName, TBmpDepth Depth)
{
    if (Image.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot write an empty bitmap"));

    int Bits = 24;
    switch (Depth) {
    case TBmpDepth::Mono: Bits = 1; break;
    case TBmpDepth::Bits24: Bits = 24; break;
    case TBmpDepth::Bits32: Bits = 32; break;
    case TBmpDepth::Auto:
        // Palette entries that no pixel uses do not count.
        if (HasTransparency(Image))
            Bits = 32;
        else if (Image.format() == QImage::Format_Mono || Image.format() == QImage::Format_MonoLSB)
            Bits = 1;
        else if (Image.format() == QImage::Format_Indexed8)
            Bits = 8;
        else
            Bits = 24;
        break;
    }

    QImage Src;
    QList<QRgb> Palette;
    if (Bits == 1) {
        // An explicit Mono is reduced by luminance to black and white, while Auto keeps the
        // picture's own two colours. The conversion also turns Format_MonoLSB round, since BMP
        // wants the leftmost pixel in the highest bit.
        Src = (Depth == TBmpDepth::Mono) ? ToBilevel(Image) : Image.convertToFormat(QImage::Format_Mono);
        Palette = Src.colorTable();
    } else if (Bits == 8) {
        Src = Image;
        Palette = Src.colorTable();
    } else {
        Src = ToBitmap32(Image);
    }
    if (Src.isNull())
        throw EImageWriteError(QStringLiteral("Not enough memory to write \"%1\"").arg(FileName));

    const int W = Src.width(), H = Src.height();
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16.
    const qint64 RowBytes = ((qint64(W) * Bits + 31) / 32) * 4;
    // With alpha we use the version 4 header so readers find the alpha mask.
    const bool WithAlpha = Bits == 32 && HasTransparency(Src);
    // An opaque picture written at 32 bits keeps the plain 40-byte header.
    const quint32 InfoSize = WithAlpha ? 108 : 40;
    const quint32 PaletteBytes = quint32(Palette.size()) * 4;
    // With 256 palette colours the pixels start at 14 + 40 + 1024 = 1078.
    const quint32 Offset = 14 + InfoSize + PaletteBytes;
    const qint64 FileSize = Offset + RowBytes * H;
    // The size field in the header has 32 bits; the sum is made in 64, so an oversized picture is
    // caught rather than wrapped.
    if (FileSize > 0xFFFFFFFFLL)
        throw EInvalidGraphicOperation(QStringLiteral("The picture is too large for a bitmap file"));

    std::vector<uchar> Head;
    Head.reserve(Offset);
    Head.push_back('B');
    Head.push_back('M');
    Put32(Head, quint32(FileSize));
    Put32(Head, 0);
    Put32(Head, Offset);
    Put32(Head, InfoSize);
    Put32(Head, quint32(W));
    Put32(Head, quint32(H)); // positive: rows bottom to top
    Put16(Head, 1);
    Put16(Head, quint16(Bits));
    Put32(Head, WithAlpha ? 3 : 0); // BI_BITFIELDS : BI_RGB
    Put32(Head, quint32(RowBytes * H));
    const quint32 Ppm = Src.dotsPerMeterX() > 0 ? quint32(Src.dotsPerMeterX()) : 0;
    const quint32 PpmY = Src.dotsPerMeterY() > 0 ? quint32(Src.dotsPerMeterY()) : 0;
    Put32(Head, Ppm);
    Put32(Head, PpmY);
    Put32(Head, quint32(Palette.size()));
    Put32(Head, 0);
    if (WithAlpha) {
        Put32(Head, 0x00FF0000); // red
        Put32(Head, 0x0000FF00); // green
        Put32(Head, 0x000000FF); // blue
        Put32(Head, 0xFF000000); // alpha
        Put32(Head, 0x73524742); // 'sRGB'
        // These 48 bytes bring the header to its 108: 40 basic, 16 of masks, 4 for the colour
        // space.
        for (int I = 0; I < 12; ++I) // endpoints and gamma, unused for sRGB
            Put32(Head, 0);
    }
    for (QRgb C : Palette) {
        Head.push_back(uchar(qBlue(C)));
        Head.push_back(uchar(qGreen(C)));
        Head.push_back(uchar(qRed(C)));
        Head.push_back(0);
    }

    QFile F(FileName);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EImageWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, F.errorString()));
    // Never returns. The reason is read first, as closing the file may replace it.
    auto Fail = [&]() {
        const QString Why = F.errorString();
        F.close();
        QFile::remove(FileName);
        throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, Why));
    };
    if (F.write(reinterpret_cast<const char *>(Head.data()), qint64(Head.size())) != qint64(Head.size()))
        Fail();

    // Rows go out in blocks of about 1 MB.
    const int RowsPerBlock = int(std::max<qint64>(1, (1 << 20) / RowBytes));
    // Rows of 4096 bytes go 256 to a block; a row longer than 1 MB still gets a block of one.
    std::vector<uchar> Block(size_t(RowBytes) * RowsPerBlock);
    int Done = 0;
    while (Done < H) {
        const int Count = std::min(RowsPerBlock, H - Done);
        for (int I = 0; I < Count; ++I) {
            // The last picture row comes first in the file: with H 10 the first block starts at
            // row 9 and counts down.
            const int Y = H - 1 - (Done + I);
            uchar *Out = Block.data() + size_t(RowBytes) * I;
            const uchar *In = Src.constScanLine(Y);
            if (Bits == 32) {
                std::memcpy(Out, In, size_t(W) * 4);
                if (!WithAlpha) // BI_RGB: the fourth byte is opaque filler
                    for (int X = 0; X < W; ++X)
                        Out[X * 4 + 3] = 0xFF;
            } else if (Bits == 24) {
                // Alpha is dropped here without blending, so a transparent pixel keeps its stored
                // colour.
                const QRgb *P = reinterpret_cast<const QRgb *>(In);
                for (int X = 0; X < W; ++X) {
                    Out[X * 3] = uchar(qBlue(P[X]));
                    Out[X * 3 + 1] = uchar(qGreen(P[X]));
                    Out[X * 3 + 2] = uchar(qRed(P[X]));
                }
                std::memset(Out + size_t(W) * 3, 0, size_t(RowBytes - qint64(W) * 3));
            } else {
                // Rounds up to whole bytes: 10 pixels at 1 bit use 2, and the other 2 of the
                // 4-byte row are zeroed.
                const qint64 Used = (qint64(W) * Bits + 7) / 8;
                std::memcpy(Out, In, size_t(Used));
                std::memset(Out + Used, 0, size_t(RowBytes - Used));
            }
        }
        const qint64 Bytes = RowBytes * Count;
        if (F.write(reinterpret_cast<const char *>(Block.data()), Bytes) != Bytes)
            Fail();
        Done += Count;
    }
    // Buffered data may reach the disk only now, so a full disk can show up here after all writes
    // seemed to succeed.
    if (!F.flush())
        Fail();
    F.close();
    // Closing can fail too, and the file is then removed as in Fail.
    if (F.error() != QFileDevice::NoError) {
        QFile::remove(FileName);
        throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, F.errorString()));
    }
}
