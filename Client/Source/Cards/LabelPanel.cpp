/*
 * Draws a card text on a widget and, with auto size on, fits the widget to that text. FitToText
 * measures and paintEvent draws with the same TextFlags, so wrapping and side agree between the
 * two. A new caption, a font change or a switch of auto size leads to a new fit.
 */
#include "Client/Source/Cards/LabelPanel.h"

#include <QEvent>
#include <QPainter>

TLabelPanel::TLabelPanel(QWidget *Parent) : QWidget(Parent), FColor(palette().color(QPalette::Button)) {}

void TLabelPanel::SetCaption(const QString &Value)
{
    FCaption = Value;
    FitToText();
    update();
}

void TLabelPanel::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    FitToText();
}

void TLabelPanel::SetAlignment(Qt::Alignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    update();
}

void TLabelPanel::SetWordWrap(bool Value) { FWordWrap = Value; update(); }

int TLabelPanel::TextFlags() const
{
    // Texts are drawn from the top; "&" prints as itself. The side is decided
    // here from the panel's own direction, so the painter (which follows the
    // application's) must not mirror it again.
    Qt::Alignment A = FAlignment & Qt::AlignHorizontal_Mask;
    // In a right-to-left panel left and right swap; a value with no horizontal part ends up on the
    // right.
    if (layoutDirection() == Qt::RightToLeft && A != Qt::AlignHCenter)
        A = A == Qt::AlignRight ? Qt::AlignLeft : Qt::AlignRight;
    return int(A | Qt::AlignAbsolute | Qt::AlignTop) | Qt::TextExpandTabs | (FWordWrap ? Qt::TextWordWrap : 0);
}

void TLabelPanel::FitToText()
{
    if (!FAutoSize)
        return;
    QString T = GetLabelText();
    // A space stands in for an empty text, so the panel keeps the height of one line.
    if (T.isEmpty())
        T = QStringLiteral(" ");
    // With word wrap the present width is where lines break; otherwise the bound is wide enough to
    // leave breaks to the text itself.
    const QRect R = fontMetrics().boundingRect(QRect(0, 0, FWordWrap ? width() : 100000, 100000), TextFlags(), T);
    const int OldRight = x() + width();
    const bool Right = (TextFlags() & Qt::AlignRight) != 0;
    // Right-aligned text keeps its right edge: x 50 and width 100 shrinking to 60 gives x 90.
    setGeometry(Right ? OldRight - R.width() : x(), y(), R.width(), R.height());
}

void TLabelPanel::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::FontChange)
        FitToText();
    QWidget::changeEvent(Event);
}

void TLabelPanel::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    if (PaintAsPrinted) {
        PaintAsPrinted(P);
        return;
    }
    if (!FTransparent)
        P.fillRect(rect(), FColor);
    QRect R = rect();
    if (FRectangle) {
        P.setPen(QPen(FRectColor, 1, FRectStyle));
        P.drawRect(rect().adjusted(0, 0, -1, -1));
        R.adjust(2, 1, -2, -1);
    }
    const QString T = GetLabelText();
    const int F = TextFlags();
    const QColor Text = palette().color(QPalette::WindowText);
    // A disabled text is a dark copy over a light one shifted by a pixel; the text style is not
    // applied.
    if (!isEnabled()) {
        P.setPen(palette().color(QPalette::Light));
        P.drawText(R.translated(1, 1), F, T);
        P.setPen(palette().color(QPalette::Dark));
        P.drawText(R, F, T);
        return;
    }
    // The shifted copies go first, so the text proper lies on top of them.
    if (FTextStyle == Tk3D) {
        P.setPen(Qt::white);
        P.drawText(R.translated(-1, -1), F, T);
        P.setPen(FTextShade);
        P.drawText(R.translated(1, 1), F, T);
    } else if (FTextStyle == TkShadow) {
        P.setPen(FTextShade);
        P.drawText(R.translated(FTextShadowPos, FTextShadowPos), F, T);
    }
    P.setPen(Text);
    P.drawText(R, F, T);
}
