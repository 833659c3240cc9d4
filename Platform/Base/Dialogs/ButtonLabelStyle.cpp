/*
 * Draws the label of a right-to-left push button that has both a picture and a caption, and passes
 * everything else to the base style. The pair is measured and centred as if it ran left to right,
 * then the picture is mirrored and the caption is placed against its left side.
 */
#include "Platform/Base/Dialogs/ButtonLabelStyle.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QWindow>

void TButtonLabelStyle::drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                                    const QWidget *Widget) const
{
    const auto *B = qstyleoption_cast<const QStyleOptionButton *>(Option);
    // Buttons with a menu also go to the base style, as the layout below leaves no room for an
    // arrow.
    if (Element != CE_PushButtonLabel || !B || B->direction != Qt::RightToLeft || B->icon.isNull() || B->text.isEmpty() ||
        (B->features & QStyleOptionButton::HasMenu)) {
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
        return;
    }
    // As Qt lays out a picture and a caption left to right, mirrored as a
    // whole; the caption is aligned to the picture by an absolute side, so
    // the painter's direction does not move it away.
    QRect Area = B->rect;
    // A pressed or checked button moves its whole label by the style's shift.
    if (B->state & (State_On | State_Sunken))
        Area.translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, Option, Widget),
                       proxy()->pixelMetric(PM_ButtonShiftVertical, Option, Widget));
    const QIcon::Mode Mode = !(B->state & State_Enabled) ? QIcon::Disabled
                             : (B->state & State_HasFocus) ? QIcon::Active
                                                           : QIcon::Normal;
    const QIcon::State IconState = (B->state & State_On) ? QIcon::On : QIcon::Off;
    const qreal Dpr = Widget ? Widget->devicePixelRatio() : Painter->device()->devicePixelRatio();
    const QPixmap Picture = B->icon.pixmap(B->iconSize, Dpr, Mode, IconState);
    const QSize PictureSize = Picture.deviceIndependentSize().toSize();
    int Flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, B, Widget))
        Flags |= Qt::TextHideMnemonic;
    constexpr int Spacing = 4;
    const int TextWidth = B->fontMetrics.boundingRect(Area, Flags, B->text).width();
    const int LabelWidth = PictureSize.width() + Spacing + TextWidth;
    QRect PictureRect(Area.x() + (Area.width() - LabelWidth) / 2, Area.y() + (Area.height() - PictureSize.height()) / 2,
                      PictureSize.width(), PictureSize.height());
    // With an area 100 wide from 0, a picture of 16 and a text of 40, the label is 60 wide and the
    // picture starts at 20; mirrored it starts at 64. The caption then ends at 60 and reaches back
    // to about 21, so the pair stays centred.
    PictureRect = visualRect(Qt::RightToLeft, Area, PictureRect);
    Painter->drawPixmap(PictureRect, Picture);
    QRect TextRect = Area;
    TextRect.setRight(PictureRect.left() - Spacing);
    proxy()->drawItemText(Painter, TextRect, Flags | Qt::AlignRight | Qt::AlignAbsolute, B->palette,
                          B->state & State_Enabled, B->text, QPalette::ButtonText);
}
