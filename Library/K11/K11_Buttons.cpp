#include "Library/K11/K11_Buttons.h"

#include "Library/K11/K11_App.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>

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
  const QKeyCombination pressed(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
                                Qt::Key(ke->key()));
  // Copy: a click may create or destroy buttons.
  const QList<Entry> entries = FEntries;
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
  if (form && TkOwnerForm(focused) == form)
    focused->clearFocus();
}

TkHotKeyed::~TkHotKeyed()
{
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
    TkHotKeys::Instance()->Hook(Button, [this] { return FHotKey; }, std::move(Act));
  } else if (UnhookWhenEmpty) {
    TkHotKeys::Instance()->Unhook(Button);
  }
}

// ---------------------------------------------------------------- bit button

Tk11BitBtn::Tk11BitBtn(QWidget* Parent) : QPushButton(Parent)
{
  FBi = new TkBiProps(this);
  FBi->ApplyHint = [this](const QString& H) { setToolTip(FShowHint ? H : QString()); };
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] { GuardSlot([this] { Click(); }); });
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
  for (auto* other : parentWidget()->findChildren<Tk11IconButton*>(Qt::FindDirectChildrenOnly))
    if (other != this && other->FGroupIndex == FGroupIndex)
      other->FAllowAllUp = Value;
}

void Tk11IconButton::SetDown(bool Value)
{
  if (FGroupIndex == 0)
    Value = false;
  if (Value == FDown || (FDown && !FAllowAllUp && !Value)) {
    setChecked(FDown);
    return;
  }
  FDown = Value;
  setChecked(Value);
  if (Value && parentWidget()) {
    for (auto* other : parentWidget()->findChildren<Tk11IconButton*>(Qt::FindDirectChildrenOnly))
      if (other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
        other->FDown = false;
        other->setChecked(false);
        other->FAllowAllUp = FAllowAllUp;
      }
  }
  update();
}

void Tk11IconButton::nextCheckState()
{
  SetDown(!FDown);
}

void Tk11IconButton::SetLayout(TButtonLayout Value)
{
  FLayout = Value;
  UpdateStyle();
}

void Tk11IconButton::SetMargin(int Value)
{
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

void Tk11IconButton::UpdateStyle()
{
  setToolButtonStyle(FLayout == blGlyphTop || FLayout == blGlyphBottom ? Qt::ToolButtonTextUnderIcon
                                                                        : Qt::ToolButtonTextBesideIcon);
}

void Tk11IconButton::changeEvent(QEvent* Event)
{
  if (Event->type() == QEvent::EnabledChange)
    UpdateIcon();
  QToolButton::changeEvent(Event);
}
