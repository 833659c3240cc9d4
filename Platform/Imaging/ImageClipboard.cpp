/*
 * Carries a 32-bit picture over the clipboard as an ordinary image plus a separate block of alpha
 * bytes. Copying builds the block with AlphaBlockOf, and pasting feeds it to
 * RestoreAlphaFromBlock, so both must agree on the row order and the 4-byte count in front.
 */
#include "Platform/Imaging/ImageClipboard.h"

#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/PixelMath.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

QString GetAlphaClipboardFormat()
{
    return QStringLiteral("application/x-halvero-bitmap32-alpha");
}

QByteArray AlphaBlockOf(const QImage &Bitmap)
{
    const QImage Img = ToBitmap32(Bitmap);
    // Widened before multiplying, so the product is not worked out in int. A 3 x 2 picture gives a
    // 10-byte block that begins 06 00 00 00.
    const qint64 N = qint64(Img.width()) * Img.height();
    QByteArray Block(4 + N, Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(N), Block.data());
    char *Out = Block.data() + 4;
    for (int Y = 0; Y < Img.height(); ++Y) {
        const TColor32 *Row = PixelRow(Img, Y);
        for (int X = 0; X < Img.width(); ++X)
            *Out++ = char(AlphaOf(Row[X]));
    }
    return Block;
}

void RestoreAlphaFromBlock(QImage &Bitmap, const QByteArray &Block)
{
    const qint64 Pixels = qint64(Bitmap.width()) * Bitmap.height();
    // The length test comes first because reading the count needs 4 bytes. Only after all three
    // tests pass is Bitmap converted or written.
    if (Block.size() < 4 || qFromLittleEndian<qint32>(Block.constData()) != Pixels || Block.size() - 4 != Pixels)
        throw EInvalidGraphic(QStringLiteral("Alpha count does not match Bitmap pixel count"));
    EnsureBitmap32(Bitmap);
    const uchar *In = reinterpret_cast<const uchar *>(Block.constData()) + 4;
    for (int Y = 0; Y < Bitmap.height(); ++Y) {
        TColor32 *Row = PixelRow(Bitmap, Y);
        for (int X = 0; X < Bitmap.width(); ++X)
            Row[X] = WithAlpha(Row[X], *In++);
    }
}

void CopyBitmap32ToClipboard(const QImage &Bitmap)
{
    QClipboard *Clip = QGuiApplication::clipboard();
    if (!Clip)
        throw EInvalidGraphicOperation(QStringLiteral("No clipboard is available"));
    auto *Data = new QMimeData;
    Data->setImageData(ToBitmap32(Bitmap));
    Data->setData(GetAlphaClipboardFormat(), AlphaBlockOf(Bitmap));
    // The clipboard takes ownership of Data, so it is not deleted here.
    Clip->setMimeData(Data);
}

bool PasteBitmap32FromClipboard(QImage &Bitmap)
{
    QClipboard *Clip = QGuiApplication::clipboard();
    const QMimeData *Data = Clip ? Clip->mimeData() : nullptr;
    if (!Data || !Data->hasImage())
        return false;
    // Works on a local image, so a refused alpha block throws before the caller's Bitmap is
    // assigned.
    QImage Pasted = ToBitmap32(qvariant_cast<QImage>(Data->imageData()));
    if (Data->hasFormat(GetAlphaClipboardFormat()))
        RestoreAlphaFromBlock(Pasted, Data->data(GetAlphaClipboardFormat()));
    Bitmap = Pasted;
    return true;
}
