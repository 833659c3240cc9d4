#pragma once
// The editor's convolution: 28 stored kernels, square convolutions of size 3,
// 5 and 7 with a divisor, a keyword lookup for the editor's commands, and the
// Kuwahara filter. Every routine works in place on a 32-bit bitmap (see
// Bitmap32.h); a picture in another format is converted first.
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// 49 weights of a 7 x 7 grid row by row, then the divisor (entry 49). A
// kernel of size 3 or 5 uses the first 9 or 25 entries as its grid.
using TConvKernel = std::array<std::int32_t, 50>;

constexpr int KConvKernelCount = 28;
extern const TConvKernel ConvKernels[KConvKernelCount];
// The kernels' display names, in the order of ConvKernels.
const QStringList &ConvKernelNames();
// The key word ApplyNamedKernel accepts for kernel I, or an empty string.
QString ConvKernelKey(int I);

// Convolves with the kernel's weights and divisor; Size must be 3, 5 or 7,
// any other size leaves the picture alone. Only pixels whose whole
// neighbourhood lies inside the picture change; their alpha becomes 255.
// A divisor of 0 counts as 1: the sum is taken as it is, never divided by 0.
void ConvolveBitmap(QImage &Img, const TConvKernel &Kernel, int Size);
void Convolve3x3(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor);
void Convolve5x5(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor);
void Convolve7x7(QImage &Img, const std::int32_t *Weights, std::int32_t Divisor);

// Applies the stored kernel whose key word equals Key exactly (case counts)
// as a 7 x 7 convolution; an unknown key changes nothing. True when applied.
bool ApplyNamedKernel(QImage &Img, const QString &Key);

// Edge-preserving smoothing on a 5 x 5 neighbourhood; the two-pixel frame and
// pictures below 5 x 5 stay as they are.
void KuwaharaFilter(QImage &Img);
