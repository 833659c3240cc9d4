#pragma once
// Threshold and the colour adjustments of the editor, on 32-bit bitmaps in
// place (layout in PixelMath.h), with the integer conversions between
// red-green-blue and hue-saturation-lightness or cyan-magenta-yellow-black on
// 0..255 scales. Integer division truncates toward zero throughout.
#include "Platform/Imaging/PixelMath.h"

#include <QImage>

#include <cstdint>

// Opaque white where (red + green + blue) div 3 > Level, else opaque black.
void Threshold(QImage &Bitmap, int Level);

// Each channel plus its offset, clamped; opaque.
void AdjustRGB(QImage &Bitmap, int DR, int DG, int DB);

// Hue turned by DH (wrapping modulo 256), saturation and lightness shifted by
// DS and DL (clamped). Every pixel written has alpha 0, as HSLToRGB gives it.
void AdjustHSL(QImage &Bitmap, int DH, int DS, int DL);

// Cyan, magenta, yellow and black each shifted by its offset (clamped);
// opaque.
void AdjustCMYK(QImage &Bitmap, int DC, int DM, int DY, int DK);

// A full turn of hue is 255 levels: red 0, green 85, blue 170.
void RGBToHSL(TColor32 Color, std::uint8_t &Hue, std::uint8_t &Saturation, std::uint8_t &Lightness);

// The colour of (Hue, S, L), with alpha 0. Hue is taken modulo 256 and S and
// L limited to 0..255.
TColor32 HSLToRGB(int Hue, int S, int L);

// Black (K) is removed from the other three.
void RGBToCMYK(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t &C, std::uint8_t &M, std::uint8_t &Y, std::uint8_t &K);
void CmykToRgbBytes(std::uint8_t C, std::uint8_t M, std::uint8_t Y, std::uint8_t K, std::uint8_t &R, std::uint8_t &G, std::uint8_t &B);

int Max3(int A, int B, int C);
int Min3(int A, int B, int C);
