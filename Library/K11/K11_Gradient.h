#pragma once
// The library's 16-direction gradient painter: 255 solid steps from one
// colour to the other over (0, 0, Width, Height) of the painter.
#include "Library/K11/K11_Labels.h"  // TkGradDir

#include <QColor>

class QPainter;

void PaintGradient(QPainter &Canvas, int Width, int Height, const QColor &ColorFrom, const QColor &ColorTo,
                   TkGradDir Direction);
