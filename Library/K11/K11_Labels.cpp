/*
 * Draws a two-language caption label, and a panel that paints its own face and bevels around such
 * a label. The label's FBi object holds the caption and font pairs and calls back when one
 * applies, upon which the label measures itself again, renews its shortcut where the caption
 * changed, and repaints. The panel keeps the label inside its edges in Realign and gives it font
 * and vertical layout while painting. Mouse presses on the label are passed to the panel, so both
 * share one path for handlers and form dragging.
 */
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_Accessible.h"

#include "Library/K11/K11_Gradient.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QShortcut>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>

void TkDragForm(QWidget* Control)
{
  QWidget* form = Control->window();
  // A window has no handle until its native window is created, and nothing is dragged then. The
  // move itself is run by the window system, so no mouse-move handling is needed here.
  if (QWindow* h = form ? form->windowHandle() : nullptr)
    h->startSystemMove();
}

void TkSetCaptionLook(QWidget* Control)
{
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  Control->setFont(f);
  QPalette pal = Control->palette();
  pal.setColor(QPalette::WindowText, TkColor(clK11Navy));
  Control->setPalette(pal);
}

// Draws the offset copies first and the real text last, so the text lies on top of its own shadow.
// Flags apply to each copy alike, which keeps wrapping and alignment the same in all of them.
void TkDrawStyledText(QPainter& P, const QRect& R, int Flags, const QString& Text, const QPalette& Palette,
                      bool Enabled, TkTextStyle Style, const QColor& Shade, int ShadowPos)
{
  // Disabled text is a light copy one pixel down and right under a dark one, whatever Style asks
  // for.
  if (!Enabled) {
    P.setPen(Palette.color(QPalette::Light));
    P.drawText(R.translated(1, 1), Flags, Text);
    P.setPen(Palette.color(QPalette::Dark));
    P.drawText(R, Flags, Text);
    return;
  }
  switch (Style) {
  case Tk3D:
    P.setPen(Qt::white);
    P.drawText(R.translated(-1, -1), Flags, Text);
    P.setPen(Shade);
    P.drawText(R.translated(1, 1), Flags, Text);
    break;
  case TkShadow:
    P.setPen(Shade);
    P.drawText(R.translated(ShadowPos, ShadowPos), Flags, Text);
    break;
  case TkNormal:
    break;
  }
  P.setPen(Palette.color(QPalette::WindowText));
  P.drawText(R, Flags, Text);
}

// ---------------------------------------------------------------- label

Tk11CustomLabel::Tk11CustomLabel(QWidget* Parent) : QWidget(Parent)
{
  TkInstallAccessibility();
  FBi = new TkBiProps(this);
  resize(101, 21);
  // The look is set before CopyFontToPairs, so both language fonts start from this font. The
  // callbacks are assigned after that.
  TkSetCaptionLook(this);
  FBi->CopyFontToPairs();
  FBi->ApplyCaption = [this](const QString&) {
    AdjustBounds();
    UpdateAccel();
    update();
  };
  FBi->ApplyFont = [this](const QFont& F) { setFont(F); AdjustBounds(); update(); };
}

QString Tk11CustomLabel::GetLabelText() const
{
  return FBi->Caption();
}

void Tk11CustomLabel::SetFocusControl(QWidget* Value)
{
  FFocusControl = Value;
  UpdateAccel();
}

// The shortcut exists only while the caption has a mnemonic and there is a control to focus:
// "&Name" gives Alt+N. Otherwise it is deleted, so the key is not held for nothing. Call this
// after a change to either one.
void Tk11CustomLabel::UpdateAccel()
{
  const QKeySequence key = QKeySequence::mnemonic(FBi->Caption());
  if (key.isEmpty() || !FFocusControl) {
    delete FAccel;
    FAccel = nullptr;
    return;
  }
  if (!FAccel) {
    FAccel = new QShortcut(this);
    FAccel->setContext(Qt::WindowShortcut);
    connect(FAccel, &QShortcut::activated, this, [this] { Accelerate(); });
  }
  FAccel->setKey(key);
}

void Tk11CustomLabel::Accelerate()
{
  // Checked when the key is pressed, because the states can change while the shortcut stays
  // registered.
  if (FFocusControl && isEnabled() && FShowAccelChar && FFocusControl->isEnabled() &&
      FFocusControl->focusPolicy() != Qt::NoFocus)
    FFocusControl->setFocus(Qt::ShortcutFocusReason);
}

void Tk11CustomLabel::SetAlignment(Qt::Alignment Value)
{
  if (FAlignment == Value)
    return;
  FAlignment = Value;
  update();
}

void Tk11CustomLabel::SetAutoSize(bool Value)
{
  // Switching it on resizes at once; switching it off leaves the size as it is, since AdjustBounds
  // then returns early.
  FAutoSize = Value;
  AdjustBounds();
  update();
}

void Tk11CustomLabel::SetLayout(TkTextLayout Value)
{
  if (FLayout == Value)
    return;
  FLayout = Value;
  update();
}

void Tk11CustomLabel::SetWordWrap(bool Value)
{
  FWordWrap = Value;
  AdjustBounds();
  update();
}

void Tk11CustomLabel::SetShowAccelChar(bool Value)
{
  if (FShowAccelChar == Value)
    return;
  FShowAccelChar = Value;
  UpdateAccel();
  update();
}

void Tk11CustomLabel::SetTransparent(bool Value)
{
  FTransparent = Value;
  update();
}

void Tk11CustomLabel::SetColor(const QColor& Value)
{
  // An explicit colour ends the use of the palette's window colour until SetParentColor is called.
  FParentColor = false;
  FColor = Value;
  update();
}

QColor Tk11CustomLabel::Color() const
{
  return FParentColor ? palette().color(QPalette::Window) : FColor;
}

void Tk11CustomLabel::SetParentColor()
{
  FParentColor = true;
  update();
}

void Tk11CustomLabel::Set_TextStyle(TkTextStyle Value) { FTextStyle = Value; update(); }
void Tk11CustomLabel::Set_TextShade(const QColor& Value) { FTextShade = Value; update(); }
void Tk11CustomLabel::Set_TextShadowPos(int Value) { FTextShadowPos = Value; update(); }
void Tk11CustomLabel::Set_Rectangle(bool Value) { FRectangle = Value; update(); }
void Tk11CustomLabel::Set_RectColor(const QColor& Value) { FRectColor = Value; update(); }
void Tk11CustomLabel::Set_RectStyle(Qt::PenStyle Value) { FRectStyle = Value; update(); }

int Tk11CustomLabel::DrawFlags() const
{
  // Holds no vertical flag: paintEvent does the vertical placement by moving the top of the text
  // rectangle.
  int flags = Qt::TextExpandTabs;
  if (FWordWrap)
    flags |= Qt::TextWordWrap;
  // Left and right follow the reading order, as the edits and panels do.
  flags |= int(QStyle::visualAlignment(layoutDirection(), FAlignment & Qt::AlignHorizontal_Mask));
  if (FShowAccelChar)
    flags |= Qt::TextShowMnemonic;
  return flags;
}

QRect Tk11CustomLabel::TextRect() const
{
  QRect r = rect();
  // Leaves room for the outline, 2 pixels at the sides and 1 above and below.
  if (FRectangle)
    r.adjust(2, 1, -2, -1);
  return r;
}

void Tk11CustomLabel::DoDrawText(QPainter& P, const QRect& R, int Flags)
{
  QString text = GetLabelText();
  // Without the mnemonic flag an ampersand is drawn as an ordinary character. It is removed here
  // too, whatever flags the caller passes.
  if (!FShowAccelChar)
    Flags &= ~Qt::TextShowMnemonic;
  P.setFont(font());
  TkDrawStyledText(P, R, Flags, text, palette(), isEnabled(), FTextStyle, FTextShade, FTextShadowPos);
}

void Tk11CustomLabel::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (!FTransparent)
    p.fillRect(rect(), Color());
  if (FRectangle) {
    p.setPen(QPen(FRectColor, 1, FRectStyle));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines just outside the given size, so the
    // rectangle is made one smaller to stay within the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  QRect r = TextRect();
  int flags = DrawFlags();
  if (FLayout != tlTop) {
    QString text = GetLabelText();
    if (text.isEmpty())
      text = QStringLiteral(" ");
    const QRect need = QFontMetrics(font()).boundingRect(r, flags, text);
    // With a height of 21 and text 13 high, 8 pixels are free: tlCenter moves the top down by 4
    // and tlBottom by 8. Text taller than the label makes this negative, so its top moves up
    // beyond the rectangle.
    const int free = r.height() - need.height();
    r.setTop(r.top() + (FLayout == tlBottom ? free : free / 2));
  }
  DoDrawText(p, r, flags | Qt::AlignTop);
}

// Fits the label to its text when auto-size is on. An empty caption is measured as a blank, so the
// label keeps a line's height instead of collapsing.
void Tk11CustomLabel::AdjustBounds()
{
  if (!FAutoSize)
    return;
  QString text = GetLabelText();
  if (text.isEmpty() || (FShowAccelChar && text == QLatin1String("&")))
    text += QLatin1Char(' ');
  int flags = Qt::TextExpandTabs | (FWordWrap ? Qt::TextWordWrap : 0);
  // Wrapped text is measured within the present width and grows downwards; unwrapped text gets a
  // limit wide enough not to matter.
  const QRect need = QFontMetrics(font()).boundingRect(QRect(0, 0, FWordWrap ? width() : 32767, 32767),
                                                       flags, text);
  QRect g = geometry();
  const bool keepRight =
      QStyle::visualAlignment(layoutDirection(), FAlignment & Qt::AlignHorizontal_Mask) & Qt::AlignRight;
  const int right = g.right();
  g.setWidth(need.width());
  g.setHeight(need.height());
  // Text that ends up right-aligned keeps its right edge: a label from x 10 to 109 that shrinks to
  // a width of 60 moves to x 50. Otherwise the left edge stays.
  if (keepRight)
    g.moveRight(right);
  setGeometry(g);
}

void Tk11CustomLabel::mousePressEvent(QMouseEvent* Event)
{
  // An assigned handler takes the press completely, so a movable label with a handler does not
  // drag its form.
  if (OnMouseDown) {
    OnMouseDown(Event);
    return;
  }
  if (FMovable) {
    TkDragForm(this);
    Event->accept();
    return;
  }
  QWidget::mousePressEvent(Event);
}

bool Tk11CustomLabel::event(QEvent* Event)
{
  if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
    // The base class handles the event first, so the handler sees the widget in its new state.
    const bool r = QWidget::event(Event);
    if (const auto& Handler = Event->type() == QEvent::Enter ? OnMouseEnter : OnMouseLeave)
      Handler(this);
    return r;
  }
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::LayoutDirectionChange) {
    const bool r = QWidget::event(Event);
    // A font can also arrive from the parent or from a direct setFont, without passing through
    // ApplyFont, so the size is checked here as well. A change of direction can swap the edge that
    // stays fixed.
    AdjustBounds();
    return r;
  }
  return QWidget::event(Event);
}

// ---------------------------------------------------------------- panel

Tk11CustomPanel::Tk11CustomPanel(QWidget* Parent) : TkPanelBase(Parent)
{
  resize(185, 41);
  FColor = palette().color(QPalette::Button);
  FLabel = new Tk11Label(this);
  FLabel->SetAlignment(Qt::AlignHCenter);
  FLabel->SetTransparent(true);
  FLabel->SetColor(TkColor(12632256));
  FLabel->Set_Caption_a(QStringLiteral("أكتب العنوان"));
  FLabel->Set_Caption_e(QStringLiteral("Type the caption"));
  // The label fills the client area; clicks on it still reach the panel's
  // handlers so that a movable panel drags its form from anywhere.
  FLabel->OnMouseDown = [this](QMouseEvent* E) { mousePressEvent(E); };
  Realign();
}

void Tk11CustomPanel::Set_Caption_a(const QString& Value)
{
  FLabel->Set_Caption_a(Value);
  update();
}

void Tk11CustomPanel::Set_Caption_e(const QString& Value)
{
  FLabel->Set_Caption_e(Value);
  update();
}

// Only stored; paintEvent puts the font of the panel's direction into the label.
void Tk11CustomPanel::Set_Font_a(const QFont& Value)
{
  FLabel->BiProps()->StoreFont_a(Value);
  update();
}

void Tk11CustomPanel::Set_Font_e(const QFont& Value)
{
  FLabel->BiProps()->StoreFont_e(Value);
  update();
}

void Tk11CustomPanel::SetShowCaption(bool Value)
{
  // A hidden label gets no font or layout from paintEvent; the repaint after it is shown again
  // brings them up to date.
  FLabel->setVisible(Value);
  update();
}

void Tk11CustomPanel::Set_GradFill(bool Value)
{
  if (FGradFill == Value)
    return;
  FGradFill = Value;
  update();
}

void Tk11CustomPanel::Set_ColorFrom(const QColor& Value)
{
  if (FColorFrom == Value)
    return;
  FColorFrom = Value;
  update();
}

void Tk11CustomPanel::Set_ColorTo(const QColor& Value)
{
  if (FColorTo == Value)
    return;
  FColorTo = Value;
  update();
}

void Tk11CustomPanel::Set_Direction(TkGradDir Value)
{
  if (FDirection == Value)
    return;
  FDirection = Value;
  update();
}

void Tk11CustomPanel::SetParentBackground(bool Value)
{
  // A gradient panel paints its whole face itself.
  if (FGradFill && Value)
    return;
  FParentBackground = Value;
  update();
}

int Tk11CustomPanel::EdgeWidth() const
{
  // Must agree with the way paintEvent moves inwards, or the label would cover a bevel. A border
  // of 2 with both bevels at width 1 gives 4.
  return FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
}

QRect Tk11CustomPanel::ClientRect() const
{
  const int inset = EdgeWidth();
  return FaceRect().adjusted(inset, inset, -inset, -inset);
}

void Tk11CustomPanel::Realign()
{
  FLabel->setGeometry(ClientRect());
  TkPanelBase::Realign();
}

// Draws Width nested frames and leaves R shrunk by that much on each side, so the caller goes on
// inside the bevel. The bottom and right lines come last and take the two corners shared with the
// top and left ones.
static void DrawBevel(QPainter& P, QRect& R, int Width, bool Raised, const QPalette& Pal)
{
  const QColor tl = Raised ? Pal.color(QPalette::Light) : Pal.color(QPalette::Dark);
  const QColor br = Raised ? Pal.color(QPalette::Dark) : Pal.color(QPalette::Light);
  for (int i = 0; i < Width; ++i) {
    P.setPen(tl);
    P.drawLine(R.topLeft(), R.topRight());
    P.drawLine(R.topLeft(), R.bottomLeft());
    P.setPen(br);
    P.drawLine(R.bottomLeft(), R.bottomRight());
    P.drawLine(R.topRight(), R.bottomRight());
    R.adjust(1, 1, -1, -1);
  }
}

void Tk11CustomPanel::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // Shrinks step by step from the face inwards: outer bevel, border, inner bevel. Each step draws
  // in what the one before has left.
  QRect r = FaceRect();
  if (FGradFill) {
    // The gradient covers the panel inside its window border.
    p.save();
    // PaintGradient starts at (0, 0), so the origin is moved to the face's corner and restored for
    // the bevels, which use widget coordinates.
    p.translate(r.topLeft());
    PaintGradient(p, r.width(), r.height(), FColorFrom, FColorTo, FDirection);
    p.restore();
  } else {
    p.fillRect(r, FColor);
  }
  if (FBevelOuter != bvNone)
    DrawBevel(p, r, FBevelWidth, FBevelOuter == bvRaised, palette());
  if (FBorderWidth > 0) {
    // This fill covers the whole remaining area and not just the border band, so it is left out
    // when it would wipe out the gradient.
    if (!FGradFill)
      p.fillRect(r, FColor);
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
  }
  if (FBevelInner != bvNone)
    DrawBevel(p, r, FBevelWidth, FBevelInner == bvRaised, palette());
  if (!FLabel->isHidden()) {
    const Qt::Alignment v = FVertical & Qt::AlignVertical_Mask;
    // SetLayout returns early on an equal value and the font is compared below. Without these
    // checks each paint would ask for another repaint.
    FLabel->SetLayout(v == Qt::AlignTop ? tlTop : v == Qt::AlignBottom ? tlBottom : tlCenter);
    const QFont& f = layoutDirection() == Qt::RightToLeft ? FLabel->_Font_a() : FLabel->_Font_e();
    if (FLabel->font() != f)
      FLabel->setFont(f);
  }
  PaintFrame(p);
}

void Tk11CustomPanel::mousePressEvent(QMouseEvent* Event)
{
  // Presses on the label arrive here through its OnMouseDown, with positions still relative to the
  // label and not to the panel.
  if (OnMouseDown) {
    OnMouseDown(Event);
    return;
  }
  // The panel has no movable flag of its own here; the label's decides for both.
  if (FLabel->_Movable()) {
    TkDragForm(this);
    Event->accept();
    return;
  }
  QWidget::mousePressEvent(Event);
}
