#pragma once
// The editor's numbered effects that work on tones and neighbourhoods. Each
// changes a 32-bit bitmap in place (a picture in another format is converted
// first); unless said otherwise every pixel an effect writes is opaque. An
// empty picture is never changed.
#include <QImage>

#include <cstdint>
#include <functional>

// Random(K) gives a uniform integer 0..K-1 (0 for K <= 0). An empty function
// uses the process's shared generator; tests pass a seeded one.
using TRandomInt = std::function<int(int)>;

// One draw per pixel, Random(Amount) - Amount / 2, counted from 0 up (the
// noise only brightens), added to red, green and blue. A negative amount adds
// nothing.
void AddMonoNoise(QImage &Img, int Amount, const TRandomInt &Random = {});
// As AddMonoNoise with a draw per channel (blue, green, red).
void AddColorNoise(QImage &Img, int Amount, const TRandomInt &Random = {});
// SplitBlur with distance 1, Passes + 1 times; nothing for negative Passes.
void GaussianBlur(QImage &Img, int Passes);
// Each pixel becomes the mean of the four pixels D away diagonally, read as
// the pass goes (rows above are already blurred). Near the edges the
// mirrored row or column is used, limited to the picture. Nothing when D is
// 0 or negative.
void SplitBlur(QImage &Img, int D);
void Posterize(QImage &Img, int Step);
void Solarize(QImage &Img, int Level);
void Mosaic(QImage &Img, int Size);
// Centres the picture on a transparent black NewW x NewH canvas; nothing when
// either new size is smaller or the picture is empty. False when the canvas
// cannot be allocated (the picture is then unchanged).
bool AddBorder(QImage &Img, int NewW, int NewH);
void Emboss(QImage &Img);
void ScrollImage(QImage &Img, int DX, int DY);
// Kind 0 left to right, 1 top to bottom, 2 diagonal, 3 brightest in the
// middle. Another kind is refused (false, no change). On a picture one pixel
// wide or high the missing direction counts as position 0.
bool GradientFill(QImage &Img, int From, int To, int Kind);
void AverageBlur(QImage &Img);
void MedianFilter(QImage &Img);
// Minimum / maximum of the grey value over each 3 x 3 neighbourhood; at the
// edges the neighbourhood is cut to the picture.
void GreyScaleErosion(QImage &Img);
void GreyScaleDilation(QImage &Img);
void GreyScaleOpening(QImage &Img);
void GreyScaleClosing(QImage &Img);
// Dilation minus erosion per channel.
void ItAndMiss(QImage &Img);
// Keeps white pixels that touch black and clears white inside; at the edges
// the neighbourhood is cut to the picture.
void OutlineEffect(QImage &Img);
// N x N copies of the picture shrunk (Lanczos3) to W div N x H div N; nothing
// when N < 1 or a tile would be under 5 pixels.
void TileEffect(QImage &Img, int N);

// Grey value (red + green + blue) div 3 of a pixel word.
constexpr int GreyOf(std::uint32_t C)
{
    return int(((C >> 16) & 0xFF) + ((C >> 8) & 0xFF) + (C & 0xFF)) / 3;
}
