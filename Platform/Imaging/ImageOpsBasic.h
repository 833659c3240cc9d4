#pragma once
// The editor's elementary operations on a 32-bit bitmap (Format_ARGB32, see
// PixelMath.h), each changing the bitmap in place: tone curves through a
// 256-entry table, automatic levels, rotation, flips, the count of distinct
// colours and black-and-white dithering. A picture in another format is
// first brought into the 32-bit layout.
#include "Platform/Imaging/PixelMath.h"

#include <QImage>

#include <array>
#include <cstdint>

// A look-up table indexed by a channel value.
using TLut = std::array<std::uint8_t, 256>;

// Tone curves on red, green and blue; every pixel comes out opaque. The level
// i / 255 and the curve's value are held in single precision, then scaled by
// 255 and rounded halves to even. A parameter that is not a number leaves the
// bitmap as it is.
void ApplyContrast(QImage &Bitmap, double Amount);  // (Amount + 1)(v - 0.5) + 0.5
void ApplyBrightness(QImage &Bitmap, double Amount); // v + Amount
void ApplyGamma(QImage &Bitmap, double Gamma);       // v ^ Gamma, Gamma limited to 0..5
// The three above in that order, skipping contrast 0, brightness 0 and
// gamma 1 (nothing at all changes when all three are so), in one pass.
void ApplyContrastBrightnessGamma(QImage &Bitmap, double Contrast, double Brightness, double Gamma);

// Writes a 16.16 fixed-point ramp from (IndexFrom, ValueFrom) to
// (IndexTo, ValueTo) into Table; nothing when the two indices are equal.
void FillRamp(TLut &Table, std::uint8_t IndexFrom, std::uint8_t ValueFrom, std::uint8_t IndexTo,
              std::uint8_t ValueTo);

// Stretches each channel from its own minimum..maximum to 0..255. A bitmap
// already spanning 0..255 in all three is not touched; a flat channel (one
// level only) is left as it is while the others stretch.
void AutoLevels(QImage &Bitmap);

// Dest's pixel at each position becomes opaque with Source's red, green and
// blue mapped through the three tables. Dest takes Source's size when it is
// null; otherwise two different sizes are refused (EInvalidGraphicOperation)
// and nothing changes. Dest and Source may be the same bitmap.
void ApplyChannelLUTs(QImage &Dest, const QImage &Source, const TLut &RedLUT, const TLut &GreenLUT,
                      const TLut &BlueLUT);

// Turns the picture about its centre by Angle degrees, counter-clockwise as
// seen on screen; width and height stay, pixels are taken from the nearest
// source pixel and what the turned picture does not cover becomes opaque
// black. A non-finite angle leaves the bitmap as it is.
void RotateBitmap(QImage &Bitmap, double Angle);

void FlipHorizontal(QImage &Bitmap); // left and right exchanged
void FlipVertical(QImage &Bitmap);   // top and bottom exchanged

// Quarter turns and mirrors that change the picture's size as needed (the
// page and photo buttons); the numbers are the ones pictures files and
// settings use for these operations.
enum TRotateFlip { rfRotate90 = 1, rfRotate180 = 2, rfRotate270 = 3, rfFlipX = 4, rfFlipY = 6 };
// Clockwise as seen on screen; exact, no pixel is resampled.
void RotateFlipBitmap(QImage &Bitmap, TRotateFlip Kind);

// Number of distinct red-green-blue values; alpha does not count.
int CountUniqueColors(const QImage &Bitmap);

// Black and white by serpentine error diffusion (the first row right to
// left); each pixel keeps its alpha.
void DitherBlackWhite(QImage &Bitmap);

// Adds each amount to its channel, clamped to 0..255; alpha kept.
void AddErrorToPixel(TColor32 &Pixel, int R, int G, int B);

// The editor's picture as it is written to a file: the same red, green and
// blue with every pixel opaque. Inside the editor pixels keep whatever alpha
// the operations gave them (the colour adjustment writes alpha 0, the
// clipboard carries alpha); a saved picture never turns invisible because of
// that.
QImage OpaqueForSave(const QImage &Bitmap);
