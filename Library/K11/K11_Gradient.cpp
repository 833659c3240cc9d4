/*
 * Paints a two-colour gradient as 255 solid bands or nested shapes, in the direction asked for.
 * PaintGradient first decides which colour is painted first, then the pixel step per band, and
 * then draws from the first band to the last, each one overlapping its neighbour. A closing pass
 * fills what the linear directions leave over. The order matters, because later shapes cover the
 * inner part of earlier ones.
 */
#include "Library/K11/K11_Gradient.h"

#include <QPainter>
#include <cmath>

namespace {

// Multiply then divide, rounded to nearest (halves away from zero).
int MulDiv(int A, int B, int C)
{
    // The product is taken in 64 bits so it cannot overflow. C must be positive. For example, 127
    // * -255 / 254 is -127.5 and gives -128.
    const long long P = (long long)A * B;
    const long long Half = C / 2;
    return int(P >= 0 ? (P + Half) / C : (P - Half) / C);
}

// Fills the rectangle between the two corners, whatever their order;
// right and bottom are exclusive.
void Fill(QPainter &P, int L, int T, int R, int B, const QColor &C)
{
    if (L > R)
        std::swap(L, R);
    if (T > B)
        std::swap(T, B);
    if (R > L && B > T)
        P.fillRect(QRect(L, T, R - L, B - T), C);
}

void Ellipse(QPainter &P, int L, int T, int R, int B, const QColor &C)
{
    if (L > R)
        std::swap(L, R);
    if (T > B)
        std::swap(T, B);
    P.setBrush(C);
    P.drawEllipse(QRect(L, T, R - L, B - T));
}

int Tr(double V) { return int(std::trunc(V)); }

} // namespace

void PaintGradient(QPainter &Canvas, int Width, int Height, const QColor &ColorFrom, const QColor &ColorTo,
                   TkGradDir Direction)
{
    const TkGradDir D = Direction;
    // S is the colour of the first band, which lies at the top, the left or the outer edge.
    // Directions that should end there, or start from the centre or a corner, therefore swap the
    // two colours.
    const bool Reverse = D == TkBottomToTop || D == TkRightToLeft || D == TkCenterToEdges || D == TkHCenterToEdges ||
                         D == TkVCenterToEdges || D == TkTopLeft || D == TkBottomLeft || D == TkTopRight ||
                         D == TkBottomRight || D == TkEllipticOut;
    const QColor S = Reverse ? ColorTo : ColorFrom;
    const QColor E = Reverse ? ColorFrom : ColorTo;

    // Pixels per band. Directions that close in from two sides cover only half the length, hence
    // 512 instead of 256.
    double Sx = 0, Sy = 0;
    switch (D) {
    case TkTopToBottom: case TkBottomToTop: Sy = Height / 256.0; break;
    case TkLeftToRight: case TkRightToLeft: Sx = Width / 256.0; break;
    case TkEdgesToCenter: case TkCenterToEdges: case TkEllipticIn: case TkEllipticOut:
        Sx = Width / 512.0; Sy = Height / 512.0; break;
    case TkHCenterToEdges: case TkEdgesToHCenter: Sy = Height / 512.0; break;
    case TkVCenterToEdges: case TkEdgesToVCenter: Sx = Width / 512.0; break;
    default: Sx = Width / 256.0; Sy = Height / 256.0; break;
    }
    const int Ym = Height / 2;
    const int Xm = Width / 2;

    Canvas.save();
    Canvas.setPen(Qt::NoPen);
    // Ellipses leave the corners bare, so these get the outermost colour first.
    if (D == TkEllipticIn || D == TkEllipticOut)
        Fill(Canvas, 0, 0, Width, Height, S);

    for (int I = 0; I <= 254; ++I) {
        const QColor C(S.red() + MulDiv(I, E.red() - S.red(), 254), S.green() + MulDiv(I, E.green() - S.green(), 254),
                       S.blue() + MulDiv(I, E.blue() - S.blue(), 254));
        // X1 and Y1 equal the next band's X and Y, so rounding leaves no gaps. Starting one pixel
        // early keeps a band from being empty when the step is under a pixel.
        const int X = Tr(I * Sx), X1 = Tr((I + 1) * Sx);
        const int Y = Tr(I * Sy), Y1 = Tr((I + 1) * Sy);
        switch (D) {
        case TkTopToBottom: case TkBottomToTop: Fill(Canvas, 0, Y - 1, Width, Y1, C); break;
        case TkLeftToRight: case TkRightToLeft: Fill(Canvas, X - 1, 0, X1, Height, C); break;
        case TkEdgesToCenter: case TkCenterToEdges: Fill(Canvas, X - 1, Y - 1, Width - X, Height - Y, C); break;
        case TkHCenterToEdges: case TkEdgesToHCenter:
            Fill(Canvas, 0, Y - 1, Width, Y1, C);
            // The mirrored band arrives with its corners reversed and relies on Fill to swap them:
            // at height 512, band 10 covers 9 to 11 and 501 to 503.
            Fill(Canvas, 0, Height - Y + 1, Width, Height - Y1, C);
            break;
        case TkVCenterToEdges: case TkEdgesToVCenter:
            Fill(Canvas, X - 1, 0, X1, Height, C);
            Fill(Canvas, Width - X + 1, 0, Width - X1, Height, C);
            break;
        case TkTopLeft: Fill(Canvas, 0, 0, Width - X + 1, Height - Y + 1, C); break;
        case TkBottomLeft: Fill(Canvas, 0, Y - 1, Width - X + 1, Height, C); break;
        case TkTopRight: Fill(Canvas, X - 1, 0, Width, Height - Y + 1, C); break;
        case TkBottomRight: Fill(Canvas, X - 1, Y - 1, Width, Height, C); break;
        case TkEllipticIn: case TkEllipticOut: Ellipse(Canvas, X - 1, Y - 1, Width - X, Height - Y, C); break;
        }
    }

    // The loop stops at 255/256 of the way. At height 512, top to bottom, the last band ends at
    // 510 and this fills 509 to 512. Nested shapes need nothing, as their last one already covers
    // the rest in E.
    switch (D) {
    case TkTopToBottom: case TkBottomToTop: Fill(Canvas, 0, Tr(255 * Sy) - 1, Width, Height, E); break;
    case TkLeftToRight: case TkRightToLeft: Fill(Canvas, Tr(255 * Sx) - 1, 0, Width, Height, E); break;
    case TkHCenterToEdges: case TkEdgesToHCenter:
        Fill(Canvas, 0, Tr(255 * Sy) - 1, Width, Ym, E);
        Fill(Canvas, 0, Ym - 1, Width, Height - Tr(254 * Sy), E);
        break;
    case TkVCenterToEdges: case TkEdgesToVCenter:
        Fill(Canvas, Tr(255 * Sx) - 1, 0, Xm, Height, E);
        Fill(Canvas, Xm - 1, 0, Width - Tr(254 * Sx), Height, E);
        break;
    default: break;
    }
    Canvas.restore();
}
