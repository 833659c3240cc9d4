/*
 * Paints a card picture on a widget, or a window-coloured fill when there is none, then an
 * optional caption line and outline, unless PaintAsPrinted takes over the drawing. The setters
 * here store a value and ask for a repaint; paintEvent reads them all and settles size, placement
 * and text side. A panel with auto size therefore takes a new picture's size at the next paint,
 * not inside SetPicture.
 */
#include "Client/Source/Cards/ImagePanel.h"

#include "Platform/Report/ReportObjects.h"

#include <QPainter>

TImagePanel::TImagePanel(QWidget *Parent) : QWidget(Parent) {}

void TImagePanel::SetPicture(const QImage &Value) { FPicture = Value; update(); }
void TImagePanel::SetTransparent(bool Value) { FTransparent = Value; update(); }
void TImagePanel::SetAutoSize(bool Value) { FAutoSize = Value; update(); }
void TImagePanel::SetCaption(const QString &Value) { FCaption = Value; update(); }
void TImagePanel::SetAlignment(Qt::Alignment Value) { FAlignment = Value; update(); }
void TImagePanel::SetCenter(bool Value) { FCenter = Value; update(); }
void TImagePanel::SetStretch(bool Value) { FStretch = Value; update(); }
void TImagePanel::Set_RectStyle(Qt::PenStyle Value) { FRectStyle = Value; update(); }
void TImagePanel::Set_RectColor(const QColor &Value) { FRectColor = Value; update(); }
void TImagePanel::Set_Rectangle(bool Value) { FRectangle = Value; update(); }

void TImagePanel::paintEvent(QPaintEvent *)
{
    // The size test ends the cycle: resizing leads to another paint, which finds the sizes equal.
    if (!FPicture.isNull() && FAutoSize && size() != FPicture.size())
        resize(FPicture.size());
    QPainter P(this);
    if (PaintAsPrinted) {
        PaintAsPrinted(P);
        return;
    }
    if (!FPicture.isNull()) {
        // As the card prints it: its own size or stretched, its shape kept
        // or not, centred or at the top left, its transparent parts showing
        // what lies under it.
        const QRectF Target = PicturePlacement(QRectF(rect()), QSizeF(FPicture.size()), FStretch, FKeepRatio, FCenter);
        // The clip and smoothing hint must not carry over to the caption and outline.
        P.save();
        P.setClipRect(rect());
        P.setRenderHint(QPainter::SmoothPixmapTransform, true);
        P.drawImage(Target, FTransparent ? PictureWithTransparency(FPicture, clNone) : FPicture);
        P.restore();
    } else {
        P.fillRect(rect(), palette().color(QPalette::Window));
    }
    // A one-pixel outline reaches one pixel past the rectangle's size, so a 100 by 40 panel needs
    // 99 by 39.
    QRect Frame = rect().adjusted(0, 0, -1, -1);
    if (!FCaption.isEmpty()) {
        const int H = fontMetrics().height();
        // Centres one text line: height 40 with a font 16 high starts the band at 12.
        const QRect Band(0, (height() - H) / 2, width(), H);
        Qt::Alignment A = FAlignment & Qt::AlignHorizontal_Mask;
        if (layoutDirection() == Qt::RightToLeft && A != Qt::AlignHCenter)
            A = A == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft;
        P.setPen(palette().color(QPalette::WindowText));
        // The side is decided above; the painter must not mirror it again.
        P.drawText(Band, int(A | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextExpandTabs), FCaption);
        // With a caption, the outline hugs the text line instead of the panel.
        Frame = Band.adjusted(0, 0, -1, -1);
    }
    if (FRectangle) {
        P.setPen(QPen(FRectColor, 1, FRectStyle));
        P.setBrush(Qt::NoBrush);
        P.drawRect(Frame);
    }
}
