#pragma once
// Windows bitmap (BMP) files. Qt writes every true-colour picture as 24 bits,
// which loses alpha and cannot give the 32-bit bitmaps the renderer promises,
// so we write the file ourselves.
#include <QImage>
#include <QString>

enum class TBmpDepth {
    Auto,   // 1 bit for two-colour pictures, 8 for opaque palettes, 32 with
            // alpha when any pixel is not opaque, else 24
    Mono,   // 1 bit per pixel, black and white palette
    Bits24, // 24 bits per pixel
    Bits32  // 32 bits per pixel; the fourth byte carries alpha
};

// Writes Image to FileName. Throws EImageWriteError (removing any partial
// file) when the file cannot be written.
void WriteBmp(const QImage &Image, const QString &FileName, TBmpDepth Depth = TBmpDepth::Auto);
