#pragma once
// The editor's clipboard with alpha. The picture goes on the clipboard as an
// ordinary image, which other programs read but which need not keep alpha,
// and beside it as a block of alpha values under a format of our own:
//
//   offset 0  4 bytes  n = width x height, signed, little-endian
//   offset 4  n bytes  the alpha of each pixel, rows top to bottom
//
// Pasting takes the image and, when the block is there, puts its alpha back.
#include <QByteArray>
#include <QImage>
#include <QString>

// The clipboard format (MIME type) of the alpha block.
QString GetAlphaClipboardFormat();

// Places Bitmap on the clipboard as an image and as its alpha block.
void CopyBitmap32ToClipboard(const QImage &Bitmap);

// Replaces Bitmap (as a 32-bit bitmap) by the clipboard's image, with the
// alpha of the block when there is one and the image's own otherwise. Returns
// false, leaving Bitmap as it was, when the clipboard holds no image (text,
// for instance). An alpha block that does not fit the image is refused with
// EInvalidGraphic before Bitmap changes.
bool PasteBitmap32FromClipboard(QImage &Bitmap);

// The alpha block of Bitmap.
QByteArray AlphaBlockOf(const QImage &Bitmap);

// Bitmap (32-bit) with the alpha of Block. Throws EInvalidGraphic, leaving
// Bitmap as it was, when Block is not exactly 4 + width x height bytes with
// that count at its head.
void RestoreAlphaFromBlock(QImage &Bitmap, const QByteArray &Block);
