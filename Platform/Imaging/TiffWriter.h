#pragma once
// TIFF files through libtiff, with the compression the caller names. The
// fax codes (CCITT group 3, group 4, run-length) only describe black and white
// pictures, so with them the picture is reduced to one bit per pixel.
#include <QImage>
#include <QString>

enum class TTiffCompression {
    Lzw = 2,
    CcittGroup3 = 3,
    CcittGroup4 = 4,
    RunLength = 5, // CCITT modified Huffman run-length
    None = 6
};

// A picture quality value read as a compression code: 2 to 6 as above, any
// other value LZW.
TTiffCompression TiffCompressionFromQuality(int Quality);

// The value of the TIFF Compression tag written for a compression code.
int TiffCompressionTag(TTiffCompression Compression);

// Throws EImageWriteError (removing any partial file) when writing fails.
void WriteTiff(const QImage &Image, const QString &FileName, TTiffCompression Compression);
