/*
 * Converts pictures to the 32-bit and black-and-white forms the writers need, and sets the thread
 * limit for imaging work. The pixel tests first bring the picture to 32 bits, so one loop handles
 * any source format.
 */
#include "Platform/Imaging/Bitmap32.h"

#include <algorithm>
#include <thread>

QImage ToBitmap32(const QImage &Source)
{
    if (Source.format() == QImage::Format_ARGB32)
        return Source;
    return Source.convertToFormat(QImage::Format_ARGB32);
}

bool HasTransparency(const QImage &Source)
{
    if (!Source.hasAlphaChannel())
        return false;
    const QImage Img = ToBitmap32(Source);
    for (int Y = 0; Y < Img.height(); ++Y) {
        const QRgb *Line = reinterpret_cast<const QRgb *>(Img.constScanLine(Y));
        for (int X = 0; X < Img.width(); ++X)
            if (qAlpha(Line[X]) != 255)
                return true;
    }
    return false;
}

QImage ToBilevel(const QImage &Source)
{
    // Only a table of exactly black then white passes unchanged; a swapped one is redrawn.
    if (Source.format() == QImage::Format_Mono && Source.colorCount() == 2
        && Source.color(0) == qRgb(0, 0, 0) && Source.color(1) == qRgb(255, 255, 255))
        return Source;
    const QImage Img = ToBitmap32(Source);
    QImage Out(Img.size(), QImage::Format_Mono);
    if (Out.isNull())
        return Out;
    Out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int Y = 0; Y < Img.height(); ++Y) {
        const QRgb *Line = reinterpret_cast<const QRgb *>(Img.constScanLine(Y));
        uchar *Bits = Out.scanLine(Y);
        // The loop below sets white bits only, so the row must start out black.
        std::fill(Bits, Bits + Out.bytesPerLine(), 0);
        for (int X = 0; X < Img.width(); ++X) {
            const QRgb P = Line[X];
            // The weights add up to 256. Black at alpha 127 gives 128 * 256 and turns white; at
            // alpha 128 it gives 127 * 256 and stays black.
            const int A = qAlpha(P);
            // Luminance of the pixel laid over white, scaled by 256.
            const int Lum = (qRed(P) * 77 + qGreen(P) * 150 + qBlue(P) * 29) * A / 255
                            + (255 - A) * 256;
            if (Lum >= 128 * 256)
                Bits[X >> 3] |= uchar(0x80 >> (X & 7));
        }
    }
    return Out;
}

int ImagingThreadCount()
{
    // The library may report 0 when the count is unknown; the clamp makes that 1.
    const unsigned N = std::thread::hardware_concurrency();
    return int(std::clamp(N, 1u, 8u));
}
