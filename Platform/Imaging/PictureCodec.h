#pragma once
// Reading any picture from its bytes and writing it in one of the five file
// formats the program stores. Decoding goes by content, never by file name.
#include <QByteArray>
#include <QImage>
#include <QString>

// The order is fixed: settings and callers store these numbers.
enum TPictureFormat { pfGif = 0, pfPng = 1, pfJpeg = 2, pfBmp = 3, pfTiff = 4 };

// Qt's reader name of the picture format the bytes start with ("png",
// "jpeg", "gif", "bmp", "tiff", "ico", "webp"), empty when they are none.
QByteArray DetectPictureFormat(const QByteArray &Bytes);

// Decodes the picture (the first frame of animations). Returns a null image
// and sets *Error when the bytes are not a picture we can read.
QImage DecodePicture(const QByteArray &Bytes, QString *Error = nullptr);

// How many pictures the bytes hold: the pages of a TIFF, 1 for any other
// picture (DecodePicture reads the first), 0 when they are not one we read.
int PicturePageCount(const QByteArray &Bytes);

// The file extension of a format, with its dot and in capitals (".GIF" ...);
// empty for an unknown format.
QString PictureFormatExtension(int Format);

// What writing a picture in a format loses of its transparency: nothing,
// its half-transparent pixels (GIF keeps a pixel either transparent or
// opaque), or all of it (JPEG, the TIFF fax codes).
enum TAlphaLoss { alphaKept, alphaPartlyLost, alphaLost };
TAlphaLoss AlphaLostBy(const QImage &Image, int Format, int Quality = -1);

// JPEG quality used when the caller gives a negative quality.
constexpr int KDefaultJpegQuality = 75;

// Writes Image to FileName in Format. Quality is the JPEG quality (0 to 100,
// negative for the default) and for TIFF the compression code (see
// TiffWriter); GIF, PNG and BMP ignore it. Throws EInvalidGraphicOperation for
// an unknown format or a JPEG quality above 100 (before anything is written)
// and EImageWriteError when writing fails; no partial file is left behind.
void SavePicture(const QImage &Image, const QString &FileName, int Format, int Quality);
