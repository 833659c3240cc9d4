#pragma once
// Reduces a picture to at most 256 colours for palette formats. Pictures that
// already have few enough colours keep them exactly; others get a palette from
// libimagequant and are mapped onto it with error diffusion.
#include <QImage>
#include <QList>
#include <vector>

struct TPalettedImage {
    int Width = 0;
    int Height = 0;
    std::vector<uchar> Indices; // Width * Height, rows top to bottom
    QList<QRgb> Palette;        // opaque colours, at most 256 entries in all
    int TransparentIndex = -1;  // palette entry of transparent pixels, or -1
};

// Pixels with alpha below 128 become transparent, the rest opaque.
TPalettedImage QuantizeToPalette(const QImage &Source, int MaxColors = 256);
