// One picture operation as a whole process, to set beside GraphicsMagick's
// `gm convert` process for process: reads a picture, applies one operation,
// writes the result.
//
//   bench_ImageOpOne OP THREADS SOURCE TARGET
//
// OP: blur, median, convolve7, rotate30, lanczos25, hsl, dither.
#include "Platform/Imaging/ImageEffects.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsColor.h"
#include "Platform/Imaging/ImageOpsConvolve.h"
#include "Platform/Imaging/ImageOpsThreads.h"
#include "Platform/Imaging/Resample.h"

#include <QImage>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s OP THREADS SOURCE TARGET\n", argv[0]);
        return 2;
    }
    const QByteArray Op = argv[1];
    SetPixelOpThreads(std::atoi(argv[2]));
    QImage Img(QString::fromLocal8Bit(argv[3]));
    if (Img.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    Img = Img.convertToFormat(QImage::Format_ARGB32);
    if (Op == "blur")
        GaussianBlur(Img, 0);
    else if (Op == "median")
        MedianFilter(Img);
    else if (Op == "convolve7")
        ConvolveBitmap(Img, ConvKernels[7], 7);
    else if (Op == "lanczos25") {
        QImage Out;
        ResizeBitmap(Img, Out, Img.width() / 4, Img.height() / 4, rfLanczos3);
        Img = Out;
    }
    else if (Op == "rotate30")
        RotateBitmap(Img, 30);
    else if (Op == "dither")
        DitherBlackWhite(Img);
    else if (Op == "hsl")
        AdjustHSL(Img, 10, 20, 10);
    else {
        std::fprintf(stderr, "unknown operation %s\n", Op.constData());
        return 2;
    }
    // The file holds red, green and blue only, as the other side's does.
    if (!Img.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
