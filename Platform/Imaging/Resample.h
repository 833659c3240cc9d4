#pragma once
// Resampling a picture to a new size with one of the seven classic filters.
#include <QImage>

// The filter numbers of the resize dialog's list.
enum TResampleFilter {
    rfSpline = 0,   // cubic B-spline
    rfBell = 1,
    rfTriangle = 2, // bilinear
    rfBox = 3,      // area average when shrinking, nearest pixel when growing
    rfHermite = 4,
    rfLanczos3 = 5,
    rfMitchell = 6, // B = C = 1/3
};

// Dst becomes NewWidth x NewHeight, cleared to opaque grey (127, 127, 127),
// and receives Src resampled over the whole of it with the given filter;
// all four channels are resampled. Src is not changed. A negative size, an
// unknown filter or a size that cannot be allocated is refused: the result is
// false and Dst is left as it was.
bool ResizeBitmap(const QImage &Src, QImage &Dst, int NewWidth, int NewHeight, int Filter);
