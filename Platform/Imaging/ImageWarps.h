#pragma once
// The editor's effects that move pixels: twist and fish-eye (bilinear
// samples of real positions) and two waves (whole pixels shifted by rounded
// sine offsets). Each works in place on a 32-bit bitmap.
#include <QImage>

// Angle of the point (x, y) in single precision: +-pi/2 when x is 0 (negative
// when y is 0 too), else atan(y / x), plus pi when x is negative.
float ArcTan2(float X, float Y);

// Swirls the picture about its centre; nothing when K is 0.
void Twist(QImage &Img, int K);
// Radial distortion about the centre with strength A / 10; nothing when that
// is 0 (or not a number).
void FishEye(QImage &Img, double A);
// Shifts the pixels of each row down by a wave; nothing when A is not
// positive or Kind is outside 0..2.
void WaveH(QImage &Img, int A, int F, int Kind);
// Moves every pixel by a wave depending on its row.
void Wave2(QImage &Img, int A, int F, int Kind);
