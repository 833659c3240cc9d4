/*
 * Gives three button classes their click path, hot keys and painting. A mouse click and a hot key
 * both lead to the button's Click, except that a bit button with a modal result closes its dialog
 * straight from the key. Click opens the popup menu if there is one and otherwise emits OnClick.
 * Hot keys run through one application-wide event filter, which considers only buttons on the same
 * owner form as the widget receiving the key. The icon button paints itself, at positions worked
 * out by TkCalcGlyphLayout.
 */
#include "Library/K11/K11_Buttons.h"

#include "Library/K11/K11_App.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QScopedValueRollback>
#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

// Climbs from the control itself, so a window is its own owner form. In an MDI area it stops at
// the widget directly inside the QMdiSubWindow, so two MDI children of one main window keep their
// hot keys apart. Null gives null.
QWidget* TkOwnerForm(QWidget* Control)
{
  QWidget* w = Control;
  while (w) {
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget()))
      return w;
    w = w->parentWidget();
  }
  return nullptr;
}

// ---------------------------------------------------------------- hot keys

TkHotKeys* TkHotKeys::Instance()
{
  // The filter belongs to qApp and is deleted with it; the QPointer then turns null instead of
  // dangling.
  static QPointer<TkHotKeys> instance;
  if (!instance) {
    instance = new TkHotKeys;
    instance->setParent(qApp);
    qApp->installEventFilter(instance);
  }
  return instance;
}

void TkHotKeys::Hook(QWidget* Button, std::function<QKeySequence()> Key, std::function<void()> Act)
{
  for (const Entry& e : FEntries)
    if (e.Button == Button)
      return;
  FEntries.append({Button, std::move(Key), std::move(Act)});
}

void TkHotKeys::Unhook(QWidget* Button)
{
  // Entries whose button has already been destroyed are swept out along the way.
  FEntries.removeIf([Button](const Entry& e) { return e.Button.isNull() || e.Button == Button; });
}

bool TkHotKeys::eventFilter(QObject* Watched, QEvent* Event)
{
  if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType())
    return false;
  auto* ke = static_cast<QKeyEvent*>(Event);
  QWidget* form = TkOwnerForm(static_cast<QWidget*>(Watched));
  if (!form)
    return false;
  // The keypad flag is masked out, so a digit on the keypad matches the same digit on the main
  // keys.
  const QKeyCombination pressed(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
                                Qt::Key(ke->key()));
  // Copy: a click may create or destroy buttons.
  const QList<Entry> entries = FEntries;
  // The first enabled match in order of registration takes the key, and returning true keeps the
  // press from the focused widget.
  for (const Entry& e : entries) {
    if (!e.Button || TkOwnerForm(e.Button) != form)
      continue;
    const QKeySequence key = e.Key();
    if (key.isEmpty() || key[0] != pressed)
      continue;
    if (!e.Button->isEnabled())
      continue;  // a disabled button passes the key on
    GuardSlot([&] { e.Act(); });
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- helpers

void PopupBelow(QWidget* Control, QMenu* Menu)
{
  const QPoint origin = Control->mapToGlobal(QPoint(0, 0));
  Menu->setLayoutDirection(Control->layoutDirection());
  // Overlaps the control's bottom edge by one pixel. Right to left, the right edges line up: a
  // control at x 100, 80 wide, with a menu 150 wide gives 100 + 80 - 150 = 30.
  QPoint at(origin.x(), origin.y() + Control->height() - 1);
  if (Control->layoutDirection() == Qt::RightToLeft)
    at.rx() = origin.x() + Control->width() - Menu->sizeHint().width();
  Menu->popup(at);
}

void TkFocusStep(QWidget* Button)
{
  QWidget* focused = QApplication::focusWidget();
  if (!focused || focused == Button)
    return;
  QWidget* form = TkOwnerForm(Button);
  // Makes the field being edited handle its focus-out before the button's action runs. These
  // buttons take no focus on a click, so the field would otherwise keep it. Focus in another form
  // is left alone.
  if (form && TkOwnerForm(focused) == form)
    focused->clearFocus();
}

TkHotKeyed::~TkHotKeyed()
{
  // The hooked callbacks capture this object, so the entry must go before the object does.
  if (FHooked)
    TkHotKeys::Instance()->Unhook(FHooked);
}

void TkHotKeyed::HookHotKey(QWidget* Button, TkBiProps* Bi, const QKeySequence& Value, std::function<void()> Act,
                            bool UnhookWhenEmpty)
{
  FHotKey = Value;
  if (TkBlankText(Bi->Hint()))
    Bi->SetHint(Value.toString(QKeySequence::PortableText));
  if (!Value.isEmpty()) {
    FHooked = Button;
    // Hook ignores a button it already knows, so the key is read from FHotKey at each press; that
    // is how a later change takes effect. An emptied key may leave its entry in place, but an
    // empty key matches nothing.
    TkHotKeys::Instance()->Hook(Button, [this] { return FHotKey; }, std::move(Act));
  } else if (UnhookWhenEmpty) {
    TkHotKeys::Instance()->Unhook(Button);
  }
}

// Places glyph and text relative to the client area and shifts both at the end. Margin is the
// distance from the edge the glyph sits at, with -1 asking for it to be worked out; a negative
// Spacing asks for the free room to be shared out.
TkGlyphLayout TkCalcGlyphLayout(const QRect& Client, const QPoint& Offset, const QSize& GlyphSize,
                                const QSize& TextSize, TButtonLayout Layout, int Margin, int Spacing,
                                bool RightToLeft)
{
  if (RightToLeft) {
    if (Layout == blGlyphLeft)
      Layout = blGlyphRight;
    else if (Layout == blGlyphRight)
      Layout = blGlyphLeft;
  }
  const bool across = Layout == blGlyphLeft || Layout == blGlyphRight;
  const QPoint client(Client.width(), Client.height());
  QPoint glyph, text;
  // Beside each other: both centred vertically; above each other: horizontally.
  if (across) {
    glyph.setY((client.y() - GlyphSize.height() + 1) / 2);
    text.setY((client.y() - TextSize.height() + 1) / 2);
  } else {
    glyph.setX((client.x() - GlyphSize.width() + 1) / 2);
    text.setX((client.x() - TextSize.width() + 1) / 2);
  }
  if (TextSize.width() == 0 || GlyphSize.width() == 0)
    Spacing = 0;
  const int length = across ? client.x() : client.y();
  const int glyphLen = across ? GlyphSize.width() : GlyphSize.height();
  const int textLen = across ? TextSize.width() : TextSize.height();
  // C++ division truncates towards zero, as the layout wants.
  if (Margin == -1) {
    if (Spacing < 0) {
      // Length 100, glyph 16 and text 40 leave 44, and 44 / 3 = 14: the glyph starts at 14 and the
      // text at 14 + 16 + 14 = 44, with 16 left after it.
      Margin = (length - glyphLen - textLen) / 3;
      Spacing = Margin;
    } else {
      // Centres glyph and text as one block: length 100, glyph 16, spacing 4 and text 40 give 41 /
      // 2 = 20, so the glyph starts at 20 and the text at 40.
      Margin = (length - glyphLen - Spacing - textLen + 1) / 2;
    }
  } else if (Spacing < 0) {
    Spacing = (length - Margin - glyphLen - textLen) / 2;
  }
  switch (Layout) {
  case blGlyphLeft:
    glyph.setX(Margin);
    text.setX(glyph.x() + glyphLen + Spacing);
    break;
  case blGlyphRight:
    glyph.setX(length - Margin - glyphLen);
    text.setX(glyph.x() - Spacing - textLen);
    break;
  case blGlyphTop:
    glyph.setY(Margin);
    text.setY(glyph.y() + glyphLen + Spacing);
    break;
  case blGlyphBottom:
    glyph.setY(length - Margin - glyphLen);
    text.setY(glyph.y() - Spacing - textLen);
    break;
  }
  const QPoint shift = Client.topLeft() + Offset;
  return {glyph + shift, QRect(text + shift, TextSize)};
}

// ---------------------------------------------------------------- bit button

Tk11BitBtn::Tk11BitBtn(QWidget* Parent) : QPushButton(Parent)
{
  FBi = new TkBiProps(this);
  // FBi keeps the hint even while it is not shown, so SetShowHint(true) can bring it back.
  FBi->ApplyHint = [this](const QString& H) { setToolTip(FShowHint ? H : QString()); };
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] { GuardSlot([this] { Click(); }); });
}

void Tk11BitBtn::SetLayout(TButtonLayout Value)
{
  if (Value == FLayout)
    return;
  FLayout = Value;
  update();
}

void Tk11BitBtn::SwapGlyphSide()
{
  if (FLayout == blGlyphLeft)
    SetLayout(blGlyphRight);
  else if (FLayout == blGlyphRight)
    SetLayout(blGlyphLeft);
}

void Tk11BitBtn::SetBiDiMode(Qt::LayoutDirection Value)
{
  {
    // setLayoutDirection delivers its change event at once. The flag keeps changeEvent from
    // swapping as well, since two swaps would cancel out.
    const QScopedValueRollback<bool> Setting(FSettingBiDi, true);
    setLayoutDirection(Value);
  }
  SwapGlyphSide();
}

void Tk11BitBtn::changeEvent(QEvent* Event)
{
  QPushButton::changeEvent(Event);
  // Directions a form's buttons take while it is built (its window not yet
  // on screen) are not changes.
  if (Event->type() == QEvent::LayoutDirectionChange && !FSettingBiDi && FSwapOnParentDirection &&
      window()->isVisible())
    SwapGlyphSide();
}

void Tk11BitBtn::paintEvent(QPaintEvent* Event)
{
  if (FLayout != blGlyphRight || icon().isNull()) {
    QPushButton::paintEvent(Event);
    return;
  }
  // The style puts the icon at the reading side of the option's direction;
  // the other direction puts it at the far side, the text staying centred.
  QStylePainter P(this);
  QStyleOptionButton Opt;
  initStyleOption(&Opt);
  Opt.direction = isRightToLeft() ? Qt::LeftToRight : Qt::RightToLeft;
  P.drawControl(QStyle::CE_PushButton, Opt);
}

void Tk11BitBtn::SetShowHint(bool Value)
{
  FShowHint = Value;
  setToolTip(Value ? FBi->Hint() : QString());
}

void Tk11BitBtn::Set_HotKey(const QKeySequence& Value)
{
  HookHotKey(this, FBi, Value, [this] {
    // A button with a modal result ends its modal form instead of clicking.
    if (FModalResult != mrNone) {
      if (auto* dlg = qobject_cast<QDialog*>(TkOwnerForm(this)))
        dlg->done(FModalResult);
      return;
    }
    Click();
  });
}

void Tk11BitBtn::Click()
{
  if (FPopupMenu) {
    PopupBelow(this, FPopupMenu);
    return;
  }
  // The result is set before OnClick so that handlers can read it from the dialog. FModalResult is
  // tested again after them: if it is mrNone by then, the dialog is not closed here.
  if (FModalResult != mrNone)
    if (auto* dlg = qobject_cast<QDialog*>(TkOwnerForm(this)))
      dlg->setResult(FModalResult);
  emit OnClick();
  if (FModalResult != mrNone)
    if (auto* dlg = qobject_cast<QDialog*>(TkOwnerForm(this)))
      dlg->done(FModalResult);
}

// ---------------------------------------------------------------- speed button

Tk11SpeedButton::Tk11SpeedButton(QWidget* Parent) : QToolButton(Parent)
{
  FBi = new TkBiProps(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(this, &QAbstractButton::clicked, this, [this] { GuardSlot([this] { Click(); }); });
}

void Tk11SpeedButton::Set_HotKey(const QKeySequence& Value)
{
  HookHotKey(this, FBi, Value, [this] { Click(); });
}

void Tk11SpeedButton::Click()
{
  TkFocusStep(this);
  if (FPopupMenu) {
    PopupBelow(this, FPopupMenu);
    return;
  }
  emit OnClick();
}

// ---------------------------------------------------------------- icon button

Tk11IconButton::Tk11IconButton(QWidget* Parent) : QToolButton(Parent)
{
  FBi = new TkBiProps(this);
  setGeometry(0, 0, 22, 23);
  setFocusPolicy(Qt::NoFocus);
  FColor = palette().color(QPalette::Button);
  UpdateStyle();
  connect(this, &QAbstractButton::clicked, this, [this] { GuardSlot([this] { Click(); }); });
}

void Tk11IconButton::Set_HotKey(const QKeySequence& Value)
{
  HookHotKey(this, FBi, Value, [this] { Click(); }, true);
}

void Tk11IconButton::Click()
{
  if (FPopupMenu) {
    PopupBelow(this, FPopupMenu);
    return;
  }
  emit OnClick();
}

void Tk11IconButton::SetGroupIndex(int Value)
{
  FGroupIndex = Value;
  setCheckable(Value != 0);
  if (Value == 0)
    SetDown(false);
}

void Tk11IconButton::SetAllowAllUp(bool Value)
{
  FAllowAllUp = Value;
  if (!parentWidget() || FGroupIndex == 0)
    return;
  // The setting belongs to the whole group, so siblings with the same index under the same parent
  // receive it too. Group 0 means no group.
  for (auto* other : parentWidget()->findChildren<Tk11IconButton*>(Qt::FindDirectChildrenOnly))
    if (other != this && other->FGroupIndex == FGroupIndex)
      other->FAllowAllUp = Value;
}

void Tk11IconButton::SetDown(bool Value)
{
  if (FGroupIndex == 0)
    Value = false;
  // Without FAllowAllUp the button that is down cannot be released directly, only by pressing
  // another of its group. With A down and B up, SetDown(false) on A changes nothing, while
  // SetDown(true) on B raises A. setChecked then brings Qt's checked state back in line with
  // FDown.
  if (Value == FDown || (FDown && !FAllowAllUp && !Value)) {
    setChecked(FDown);
    return;
  }
  FDown = Value;
  setChecked(Value);
  if (Value && parentWidget()) {
    for (auto* other : parentWidget()->findChildren<Tk11IconButton*>(Qt::FindDirectChildrenOnly))
      if (other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
        // Written directly, because SetDown(false) would refuse while FAllowAllUp is false.
        other->FDown = false;
        other->setChecked(false);
        other->FAllowAllUp = FAllowAllUp;
      }
  }
  update();
}

void Tk11IconButton::nextCheckState()
{
  // Qt calls this on a click before it sends clicked, so OnClick handlers already find the new
  // FDown.
  SetDown(!FDown);
}

void Tk11IconButton::SetLayout(TButtonLayout Value)
{
  FLayout = Value;
  UpdateStyle();
  update();
}

void Tk11IconButton::UpdateStyle()
{
  // The button draws itself; the tool-button style only sizes it for layouts.
  setToolButtonStyle(FLayout == blGlyphTop || FLayout == blGlyphBottom ? Qt::ToolButtonTextUnderIcon
                                                                        : Qt::ToolButtonTextBesideIcon);
}

void Tk11IconButton::SetTransparent(bool Value)
{
  FTransparent = Value;
  update();
}

void Tk11IconButton::SetColor(const QColor& Value)
{
  FColor = Value;
  update();
}

void Tk11IconButton::mouseDoubleClickEvent(QMouseEvent* Event)
{
  QToolButton::mouseDoubleClickEvent(Event);
  if (FDown)
    emit OnDblClick();
}

void Tk11IconButton::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const bool enabled = isEnabled();
  const bool pressed = enabled && isDown();   // held under the mouse
  const bool exclusive = enabled && FDown;     // stays down
  const bool hot = enabled && underMouse();
  QRect area = rect();
  if (autoRaise()) {
    // Flat: an edge only while pressed, down or under the mouse.
    if (pressed || exclusive || hot) {
      if (!FTransparent)
        p.fillRect(area, FColor);
      qDrawShadePanel(&p, area, palette(), pressed || exclusive, 1);
    } else if (!FTransparent) {
      p.fillRect(area, FColor);
    }
    area.adjust(1, 1, -1, -1);
  } else {
    QStyleOptionButton frame;
    frame.initFrom(this);
    frame.rect = area;
    frame.palette.setColor(QPalette::Button, FColor);
    frame.state |= (pressed || exclusive) ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &frame, &p, this);
    area.adjust(2, 2, -2, -2);
  }
  // A button that stays down shows the checkered face, unless a flat one
  // is under the mouse.
  if (exclusive && !(autoRaise() && hot)) {
    p.fillRect(area, FColor);
    p.fillRect(area, QBrush(palette().color(QPalette::Light), Qt::Dense4Pattern));
  }
  const QPoint offset = (pressed || exclusive) ? QPoint(1, 1) : QPoint(0, 0);

  // The icon's width is its size both ways; the caption is measured on one line.
  const QList<QSize> sizes = FIconEnabled.availableSizes();
  // The size comes from the enabled icon in either state, so the caption does not move when the
  // button is disabled. An icon that lists no sizes falls back to iconSize.
  const int glyph = FIconEnabled.isNull() ? 0 : (sizes.isEmpty() ? iconSize().width() : sizes.first().width());
  const QString caption = FBi->Caption();
  p.setFont(font());
  const QFontMetrics fm(font());
  const QSize textSize = caption.isEmpty() ? QSize(0, 0) : fm.size(Qt::TextShowMnemonic, caption);
  // A raised, unpressed 22 by 23 button leaves 18 by 19 inside its frame. A 16 pixel icon on the
  // left, with no caption and margin -1, lands at x 2 + (18 - 16 + 1) / 2 = 3 and y 2 + (19 - 16 +
  // 1) / 2 = 4.
  const TkGlyphLayout at = TkCalcGlyphLayout(area, offset, QSize(glyph, glyph), textSize, FLayout, FMargin,
                                             FSpacing, layoutDirection() == Qt::RightToLeft);
  const QIcon& icon = enabled ? FIconEnabled : FIconDisabled;
  if (glyph > 0 && !icon.isNull())
    icon.paint(&p, QRect(at.GlyphPos, QSize(glyph, glyph)));
  if (caption.isEmpty())
    return;
  const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
  if (!enabled) {
    // Engraved look: the light copy lies one pixel down and right and must come first, or it would
    // cover the dark text.
    p.setPen(palette().color(QPalette::Light));
    p.drawText(at.TextBounds.translated(1, 1), flags, caption);
    p.setPen(palette().color(QPalette::Dark));
  } else {
    p.setPen(palette().color(QPalette::ButtonText));
  }
  p.drawText(at.TextBounds, flags, caption);
}

void Tk11IconButton::SetMargin(int Value)
{
  // -1 lets the layout work out the margin and 0 puts the glyph against the edge; a value below -1
  // is ignored and the old one stays.
  if (Value < -1)
    return;
  FMargin = Value;
  update();
}

void Tk11IconButton::Set_IconEnabled(const QIcon& Value)
{
  FIconEnabled = Value;
  UpdateIcon();
}

void Tk11IconButton::Set_IconDisabled(const QIcon& Value)
{
  FIconDisabled = Value;
  UpdateIcon();
}

void Tk11IconButton::UpdateIcon()
{
  // Disabled shows _IconDisabled only: an empty one draws no icon.
  if (!isEnabled()) {
    setIcon(FIconDisabled);
    return;
  }
  setIcon(FIconEnabled);
}


void Tk11IconButton::changeEvent(QEvent* Event)
{
  // The enabled state has already changed when Qt sends this event, so UpdateIcon sees the new
  // one.
  if (Event->type() == QEvent::EnabledChange)
    UpdateIcon();
  QToolButton::changeEvent(Event);
}
