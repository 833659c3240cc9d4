#pragma once
// One 32-bit bitmap blended into another by a named mode, per channel (see
// PixelMath.h for the layout). In every mode a is the destination's channel,
// b the source's, and the result is opaque.
#include "Platform/Imaging/PixelMath.h"

#include <QImage>
#include <QString>

TColor32 BlendAdditive(TColor32 A, TColor32 B);   // a + b, at most 255
TColor32 BlendSubtract(TColor32 A, TColor32 B);   // a + b - 256, at least 0
TColor32 BlendMultiply(TColor32 A, TColor32 B);   // (a * b) >> 8
TColor32 BlendDivide(TColor32 A, TColor32 B);     // b * 255 / a, at most 255; 0 where a is 0
TColor32 BlendDarkest(TColor32 A, TColor32 B);    // min(a, b)
TColor32 BlendLightest(TColor32 A, TColor32 B);   // max(a, b)
TColor32 BlendAverage(TColor32 A, TColor32 B);    // (a + b) >> 1
TColor32 BlendDifference(TColor32 A, TColor32 B); // |b - a|

// Combines Source into Dest pixel by pixel with the mode named by Mode
// ("additive", "subtract", "multiply", "divide", "darkest", "lightest",
// "average", "difference"; case does not matter). An unknown name changes
// nothing. Bitmaps of different sizes are refused (EInvalidGraphicOperation)
// before anything changes.
void BlendBitmaps(const QImage &Source, QImage &Dest, const QString &Mode);
