/*
 * Shows a reduced copy of the view's picture and turns mouse positions on it into picture points
 * for the view to centre on. UpdateThumbnail sets the image, its rectangle and the scale together,
 * and NavigateTo divides by that scale to get back to the picture. SetImage only stores the view,
 * so UpdateThumbnail has to be called after it, and again when the picture or this widget's size
 * changes.
 */
#include "Client/Source/ImageCtrl/MinNavigation.h"

#include "Client/Source/ImageCtrl/ZSImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TMinNavigation::TMinNavigation(QWidget *Parent) : QWidget(Parent)
{
    resize(140, 140);
    setCursor(Qt::PointingHandCursor);
}

void TMinNavigation::SetColor(const QColor &C)
{
    if (C != FColor) {
        FColor = C;
        update();
    }
}

void TMinNavigation::SetBorderColor(const QColor &C)
{
    if (C != FBorderColor) {
        FBorderColor = C;
        update();
    }
}

void TMinNavigation::UpdateThumbnail()
{
    if (!FView || FView->Picture().isNull()) {
        FThumb = QImage();
        FThumbRect = QRect();
        update();
        return;
    }
    const QImage &Pic = FView->Picture();
    // The smaller ratio fits both sides and leaves five pixels around. In a 140 x 140 widget a
    // 1300 x 650 picture gets scale 0.1, a 130 x 65 thumbnail and the top-left corner (5, 37).
    FScale = std::min(double(width() - 10) / Pic.width(), double(height() - 10) / Pic.height());
    const int TW = std::max(RoundEven(Pic.width() * FScale), 1), TH = std::max(RoundEven(Pic.height() * FScale), 1);
    FThumb = Pic.scaled(TW, TH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FThumbRect = QRect((width() - TW) / 2, (height() - TH) / 2, TW, TH);
    update();
}

void TMinNavigation::NavigateTo(int X, int Y)
{
    if (!FView || FView->Picture().isNull() || FThumb.isNull())
        return;
    const QRect O = FView->OrigBitmapRect();
    if (O.topLeft() == QPoint(0, 0) && O.right() == FView->Picture().width() - 1 &&
        O.bottom() == FView->Picture().height() - 1)
        return; // the whole picture is in view already
    // Positions in the border count as the nearest thumbnail edge. With the thumbnail above, X =
    // 70 gives TX = 65 and picture column 650.
    const int TX = std::clamp(X, FThumbRect.left(), FThumbRect.right()) - FThumbRect.left();
    const int TY = std::clamp(Y, FThumbRect.top(), FThumbRect.bottom()) - FThumbRect.top();
    FView->CenterOn(QPoint(RoundEven(TX / FScale), RoundEven(TY / FScale)));
}

void TMinNavigation::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), FColor);
    if (FBorderColor.isValid()) {
        P.setPen(FBorderColor);
        P.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (!FThumb.isNull())
        P.drawImage(FThumbRect.topLeft(), FThumb);
}

void TMinNavigation::mousePressEvent(QMouseEvent *E)
{
    if (E->button() == Qt::LeftButton)
        NavigateTo(E->position().toPoint().x(), E->position().toPoint().y());
}

void TMinNavigation::mouseMoveEvent(QMouseEvent *E)
{
    // Qt keeps sending moves to the pressed widget when the mouse leaves it; those are ignored.
    if (E->buttons() & Qt::LeftButton && rect().contains(E->position().toPoint()))
        NavigateTo(E->position().toPoint().x(), E->position().toPoint().y());
}
