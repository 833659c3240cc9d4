#pragma once
// The application's style with push buttons that carry a picture and a
// caption laid out right in a right-to-left window: the picture at the
// reading side and the caption beside it, the two centred together. Qt's
// own drawing aligns such a caption to the far side of the button, over the
// frame, with the picture left in the middle (the buttons of Qt's print and
// file dialogs where the desktop gives dialog buttons pictures).
#include <QProxyStyle>

class TButtonLabelStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                     const QWidget *Widget = nullptr) const override;
};
