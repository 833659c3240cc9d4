#pragma once
// 32-bit bitmaps: QImage::Format_ARGB32, which on our little-endian targets
// lies in memory as blue, green, red, alpha (blue in bits 0-7, alpha in
// 24-31), rows top to bottom, colours not premultiplied.
#include <QImage>

// The picture as a 32-bit bitmap (a no-op for one already in that format).
QImage ToBitmap32(const QImage &Source);

// True when any pixel is less than fully opaque.
bool HasTransparency(const QImage &Source);

// Black and white by luminance, transparent parts counted as white; the
// result is Format_Mono with colour 0 black and 1 white.
QImage ToBilevel(const QImage &Source);

// Number of threads the codecs spread large pictures over.
int ImagingThreadCount();
