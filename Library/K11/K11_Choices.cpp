/*
 * Paints and runs the check box by hand, while the radio button and the group box build on Qt's
 * own widgets. The check box is a picture plus the caption of the current direction, both placed
 * from the widget's width at each paint. User input ends in Click, which emits signals; program
 * code uses SetChecked, which does not. Both switch the partner control on or off and report
 * through TkCheckStateChanged.
 */
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Accessible.h"

#include "Library/K11/K11_Edits.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

QPixmap TkCheckBoxPicture(TkCheckBoxStyles Style, bool Checked)
{
  QPixmap pm(16, 16);
  pm.fill(TkColor(12632256));  // light-grey corners show
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, Style == cbsStyle_3 || Style == cbsStyle_4);
  switch (Style) {
  case cbsStyle_1:
    p.fillRect(1, 1, 14, 14, QColor(0xE0, 0xE0, 0xE0));
    p.setPen(QColor(0x00, 0x20, 0x80));
    // A one-pixel outline covers one pixel more than the given size: from 1, 13 wide reaches pixel
    // 14, the last one of the 14-pixel fill above.
    p.drawRect(1, 1, 13, 13);
    break;
  case cbsStyle_2:
    p.fillRect(0, 0, 16, 16, QColor(0xB0, 0xC0, 0xD0));
    p.fillRect(2, 2, 12, 12, Qt::white);
    p.setPen(QColor(0xE8, 0xF0, 0xF8));
    p.drawLine(0, 0, 15, 0);
    p.drawLine(0, 0, 0, 15);
    break;
  case cbsStyle_3:
  case cbsStyle_4: {
    QPainterPath path;
    // The half-pixel offset puts the outline on pixel centres, so its straight sides stay sharp
    // under antialiasing.
    path.addRoundedRect(QRectF(0.5, 0.5, 15, 15), 4, 4);
    p.fillPath(path, QColor(0xD8, 0xD8, 0xD8));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawPath(path);
    break;
  }
  }
  if (Checked) {
    p.setRenderHint(QPainter::Antialiasing);
    switch (Style) {
    case cbsStyle_1:
      p.setPen(QPen(QColor(0x00, 0xA0, 0x00), 2));
      p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4)}));
      break;
    case cbsStyle_2:
      p.setPen(QPen(Qt::black, 3));
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(16, 0)}));
      break;
    case cbsStyle_3:
      p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
      p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4)}));
      break;
    case cbsStyle_4:
      p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
      p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
      p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
      break;
    }
  }
  return pm;
}

// ---------------------------------------------------------------- check box

Tk11CheckBox::Tk11CheckBox(QWidget* Parent) : QWidget(Parent)
{
  TkInstallAccessibility();
  FBi = new TkBiProps(this);
  resize(100, 16);
  setFocusPolicy(Qt::StrongFocus);
  TkSetCaptionLook(this);
  FBi->CopyFontToPairs();
  // The pair of the current direction is drawn at every paint.
  FBi->ApplyCaption = [this](const QString&) { update(); };
  FBi->ApplyFont = [this](const QFont&) { update(); };
}

void Tk11CheckBox::SetChecked(bool Value)
{
  // With an unchanged value the partner is left as it is, even if other code has enabled or
  // disabled it meanwhile.
  if (FChecked == Value)
    return;
  FChecked = Value;
  if (FControl)
    FControl->setEnabled(Value);
  update();
  TkCheckStateChanged(this);
}

void Tk11CheckBox::Set_Control(QWidget* Value)
{
  FControl = Value;
  if (Value)
    Value->setEnabled(FChecked);
}

QRect Tk11CheckBox::TextRect() const
{
  const QRect r = rect();
  // The 20 pixels are the picture's 16 and a gap of 4. At width 100 the text takes x 20 to 99
  // left-to-right and 0 to 79 right-to-left, where the picture starts at 84.
  return layoutDirection() == Qt::RightToLeft ? r.adjusted(0, 0, -20, 0) : r.adjusted(20, 0, 0, 0);
}

QRect Tk11CheckBox::PictureRect() const
{
  return layoutDirection() == Qt::RightToLeft ? QRect(width() - 16, 0, 16, 16) : QRect(0, 0, 16, 16);
}

void Tk11CheckBox::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRect tr = TextRect();
  // Pair put in force without the blank test: a blank caption shows no text.
  const QString text = rtl ? FBi->Caption_a() : FBi->Caption_e();
  const QFont& f = rtl ? FBi->Font_a() : FBi->Font_e();
  // Absolute: the painter follows the widget's direction and would otherwise
  // mirror the side once more, away from the box.
  const int flags = Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
  p.setFont(f);
  TkDrawStyledText(p, tr, flags, text, palette(), isEnabled(), FTextStyle, FTextShade, FTextShadowPos);
  p.drawPixmap(PictureRect().topLeft(), TkCheckBoxPicture(FStyle, FChecked));
  if (hasFocus()) {
    QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Around the text rectangle, two pixels out on its sides (the gap to
    // the box has room for them): the text aligned to an edge of its
    // rectangle would otherwise touch the dots.
    p.drawRect((tr.adjusted(-2, 0, 2, 0) & rect()).adjusted(0, 0, -1, -1));
  }
}

// State, partner and focus are settled before the signals go out, so handlers read the new value
// and find the partner already switched.
void Tk11CheckBox::Click()
{
  FChecked = !FChecked;
  if (FControl)
    FControl->setEnabled(FChecked);
  setFocus(Qt::MouseFocusReason);
  update();
  TkCheckStateChanged(this);
  emit OnClick();
  emit Changed();
}

void Tk11CheckBox::mouseReleaseEvent(QMouseEvent* Event)
{
  // Dragging off the box before letting go cancels the click.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
    Click();
}

void Tk11CheckBox::keyPressEvent(QKeyEvent* Event)
{
  switch (Event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Enter moves on instead of toggling; returning without the base call keeps the key from
    // reaching the parent, such as a dialog with a default button.
    TkFocusNext(this, true);
    return;
  case Qt::Key_Space:
    Click();
    return;
  default:
    QWidget::keyPressEvent(Event);
  }
}

void Tk11CheckBox::focusInEvent(QFocusEvent* Event)
{
  QWidget::focusInEvent(Event);
  update();
}

void Tk11CheckBox::focusOutEvent(QFocusEvent* Event)
{
  QWidget::focusOutEvent(Event);
  update();
  // Switching windows or opening a popup does not count as leaving the control, so only the
  // repaint happens.
  if (Event->reason() != Qt::ActiveWindowFocusReason && Event->reason() != Qt::PopupFocusReason)
    emit OnExit();
}

// ---------------------------------------------------------------- radio button

Tk11RadioButton::Tk11RadioButton(QWidget* Parent) : QRadioButton(Parent)
{
  FBi = new TkBiProps(this, false);
  // toggled also fires when a sibling radio button takes the check away, so the partner is
  // disabled then too.
  connect(this, &QAbstractButton::toggled, this, [this](bool On) {
    if (FControl)
      FControl->setEnabled(On);
  });
}

void Tk11RadioButton::Set_Control(QWidget* Value)
{
  FControl = Value;
  // toggled reports changes only, so a new partner is brought in line here.
  if (Value)
    Value->setEnabled(isChecked());
}

// ---------------------------------------------------------------- group box

Tk11GroupBox::Tk11GroupBox(QWidget* Parent) : QGroupBox(Parent)
{
  FBi = new TkBiProps(this);
}
