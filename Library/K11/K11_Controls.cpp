#include "Library/K11/K11_Controls.h"

#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Data/DataSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

Tk11Form::Tk11Form(QObject* Owner, const QString& Name) : QObject(Owner)
{
  setObjectName(Name);
  auto* form = qobject_cast<QWidget*>(Owner);
  if (!form)
    ShowErrorAbort(Name + QStringLiteral(".Create: Only Allowed for TForm classes."));
  for (QObject* child : form->children())
    if (child != this && qobject_cast<Tk11Form*>(child))
      ShowErrorAbort(Name + QStringLiteral(".Create: Only one TkForm class is allowed for each form."));
  FForm = form;
  FFormName = form->objectName();
  FFirstActivationPending = true;
  // The form keeps its own reading direction from now on.
  form->setLayoutDirection(form->layoutDirection());
  FBiMenuItems.SetForm(form);
  FLanguage = form->layoutDirection() == Qt::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
  if (FLanguage == Qt::RightToLeft)
    FCaption_a = form->windowTitle();
  else
    FCaption_e = form->windowTitle();
  form->installEventFilter(this);
}

Tk11Form::~Tk11Form()
{
  // Runs while the form is being destroyed: its geometry is still there.
  if (FForm && FLoaded) {
    try {
      SaveBounds();
    } catch (...) {
      // An unwritable INI file must not break closing the program.
    }
  }
}

Tk11Form* Tk11Form::FindFor(const QWidget* Form)
{
  if (!Form)
    return nullptr;
  for (QObject* child : Form->children())
    if (auto* fx = qobject_cast<Tk11Form*>(child))
      return fx;
  return nullptr;
}

void Tk11Form::Set_Caption_a(const QString& Value)
{
  FCaption_a = Value;
  if (FLanguage == Qt::RightToLeft && FForm)
    FForm->setWindowTitle(Value);
}

void Tk11Form::Set_Caption_e(const QString& Value)
{
  FCaption_e = Value;
  if (FLanguage != Qt::RightToLeft && FForm)
    FForm->setWindowTitle(Value);
}

void Tk11Form::SetTexture(const QPixmap& Value)
{
  FTexture = Value;
  if (FForm)
    FForm->update();
}

void Tk11Form::SetTile(bool Value)
{
  FTile = Value;
  if (FForm)
    FForm->update();
}

QString Tk11Form::GetBiText(int Id) const
{
  return FBiStrings.GetText(Id);
}

QString Tk11Form::IniSection() const
{
  return (FForm ? FForm->objectName() : FFormName) + u'.' + objectName();
}

QWidget* Tk11Form::Frame() const
{
  // An MDI child is placed through its sub-window.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(FForm->parentWidget()))
    return sub;
  return FForm;
}

void Tk11Form::TrackFrame()
{
  QWidget* sub = qobject_cast<QMdiSubWindow*>(FForm->parentWidget());
  if (sub != FSubWindow.data()) {
    if (FSubWindow)
      FSubWindow->removeEventFilter(this);
    FSubWindow = sub;
    if (sub)
      sub->installEventFilter(this);
  }
  FInSubWindow = sub != nullptr;
  if (sub) {
    FSubWindowPos = sub->pos();
    FSubWindowMaximized = sub->isMaximized();
    // An MDI child keeps its position and size unless its form chose
    // otherwise.
    if (!FOptionsGiven) {
      FOptions = FoSavePosition | FoSaveSize;
      FOptionsGiven = true;
    }
  }
}

QPoint Tk11Form::FramePos() const
{
  if (auto* sub = qobject_cast<QMdiSubWindow*>(FForm->parentWidget()))
    return sub->pos();
  // A sub-window being destroyed is no sub-window any more; the form's own
  // position would be its offset inside the frame.
  if (FInSubWindow)
    return FSubWindowPos;
  return FForm->pos();
}

void Tk11Form::MakeNameUnique()
{
  // A second instance of a form gets its own INI section (Name_1, Name_2 ...).
  const QString base = FForm->objectName();
  if (base.isEmpty())
    return;
  auto taken = [this](const QString& Name) {
    for (QWidget* w : QApplication::allWidgets())
      if (w != FForm && w->objectName() == Name && Tk11Form::FindFor(w))
        return true;
    return false;
  };
  if (!taken(base))
    return;
  for (int i = 1;; ++i) {
    const QString name = base + QStringLiteral("_%1").arg(i);
    if (!taken(name)) {
      FForm->setObjectName(name);
      return;
    }
  }
}

void Tk11Form::Loaded()
{
  if (FLoaded || !FForm)
    return;
  FLoaded = true;
  MakeNameUnique();
  FBiMenuItems.ResolveItems();
  RestoreBounds();
  SetLanguage(AppIsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  // A form born in the application's language gets no switch: its menu,
  // caption and positions are put in that language here.
  FForm->setWindowTitle(FLanguage == Qt::RightToLeft ? FCaption_a : FCaption_e);
  FBiMenuItems.ApplyCaptions();
  SyncGeometry();
}

// A value that is not a number keeps the default instead of stopping the form.
static int IniInt(const QString& Section, const QString& Key, int Default)
{
  bool ok = false;
  const int v = ReadIniValue(Section, Key, Default).toString().trimmed().toInt(&ok);
  return ok ? v : Default;
}

// Qt's layouts raise a window's minimum size to what its children need; only
// a minimum the form set itself is its size constraint.
static QSize OwnMinimumSize(QWidget* Form)
{
  const QSize m = Form->minimumSize();
  QLayout* l = Form->layout();
  if (l && Form->isWindow() && l->sizeConstraint() == QLayout::SetDefaultConstraint &&
      m == l->totalMinimumSize())
    return QSize(0, 0);
  return m;
}

// Bounds saved on a screen that is gone, or on a larger desktop, would leave
// the window where nobody can reach it: unless its title strip lies on one
// of the areas and it fits that area, it is fitted into the first one and
// centred there.
static QRect Reachable(QRect R, const QList<QRect>& Areas)
{
  for (const QRect& a : Areas)
    if (R.top() >= a.top() && R.top() + 20 <= a.bottom() && R.right() >= a.left() + 50 &&
        R.left() <= a.right() - 50 && R.width() <= a.width() && R.height() <= a.height())
      return R;
  if (Areas.isEmpty())
    return R;
  const QRect a = Areas.first();
  R.setSize(R.size().boundedTo(a.size()));
  R.moveTopLeft(QPoint(a.left() + (a.width() - R.width()) / 2, a.top() + (a.height() - R.height()) / 3));
  return R;
}

void Tk11Form::RestoreBounds()
{
  if (!FForm)
    return;
  TrackFrame();
  QWidget* frame = Frame();
  const QString section = IniSection();
  int left = frame->x(), top = frame->y(), width = FForm->width(), height = FForm->height();
  if (FOptions & FoSaveSize) {
    const QSize minimum = OwnMinimumSize(FForm);
    width = IniInt(section, QStringLiteral("Width"), minimum.width());
    if (width == 0)
      width = FForm->width();
    height = IniInt(section, QStringLiteral("Height"), minimum.height());
    if (height == 0)
      height = FForm->height();
  }
  if (FOptions & FoSavePosition) {
    left = IniInt(section, QStringLiteral("Left"), 0);
    top = IniInt(section, QStringLiteral("Top"), 0);
  }
  if ((FOptions & FoAutoCenter) || (left == 0 && top == 0)) {
    QSize area;
    if (frame != FForm && frame->parentWidget())
      area = frame->parentWidget()->size();
    else if (QScreen* s = FForm->screen() ? FForm->screen() : QGuiApplication::primaryScreen())
      area = s->geometry().size();
    left = (area.width() - width) / 2;
    top = (area.height() - height) / 3;
  }
  QList<QRect> areas;
  if (frame != FForm && frame->parentWidget()) {
    areas << frame->parentWidget()->rect();
  } else if (FForm->isWindow()) {
    if (QScreen* own = FForm->screen())
      areas << own->availableGeometry();
    for (QScreen* s : QGuiApplication::screens())
      areas << s->availableGeometry();
  }
  const QRect placed = Reachable(QRect(left, top, width, height), areas);
  // A maximized window (a child window shown maximized) keeps filling its
  // area: moving or sizing it would leave it maximized but out of place.
  if (!frame->isMaximized()) {
    FForm->resize(placed.size());
    frame->move(placed.topLeft());
  }
  // An MDI child is maximized through its sub-window.
  if ((FOptions & FoSaveSize) &&
      VarToBool(ReadIniValue(section, QStringLiteral("Maximized"), QStringLiteral("False"))))
    frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

void Tk11Form::SaveBounds()
{
  if (!FForm)
    return;
  const QString section = IniSection();
  if (FOptions & FoSavePosition) {
    const QPoint pos = FramePos();
    WriteIniValue(section, QStringLiteral("Left"), pos.x());
    WriteIniValue(section, QStringLiteral("Top"), pos.y());
  }
  if (FOptions & FoSaveSize) {
    WriteIniValue(section, QStringLiteral("Width"), FForm->width());
    WriteIniValue(section, QStringLiteral("Height"), FForm->height());
    const bool maximized = FInSubWindow ? FSubWindowMaximized : FForm->isMaximized();
    WriteIniValue(section, QStringLiteral("Maximized"), maximized ? QStringLiteral("True") : QStringLiteral("False"));
  }
}

void Tk11Form::SetLanguage(Qt::LayoutDirection Value)
{
  if (FLangLocked || !FForm)
    return;
  if (Value != Qt::RightToLeft)
    Value = Qt::LeftToRight;
  if (Value == FLanguage || FForm->layoutDirection() == Value) {
    FLanguage = Value;
    return;
  }
  // Qt re-lays a visible window in place, so the form is not hidden and
  // shown again around the switch (that would also take its activation).
  FLanguage = Value;
  FForm->setLayoutDirection(Value);
  FForm->setWindowTitle(Value == Qt::RightToLeft ? FCaption_a : FCaption_e);
  FBiMenuItems.ApplyCaptions();
  SyncGeometry();
  if (OnLangChange && QApplication::activeWindow() == FForm->window())
    OnLangChange(this);
}

void Tk11Form::SyncGeometry()
{
  if (!FForm)
    return;
  const Qt::LayoutDirection now = FForm->layoutDirection();
  if (now == FGeometryDirection)
    return;
  FlipChildren(FForm);
  FGeometryDirection = now;
}

// Containers whose children are placed by position (not by a Qt layout and
// not by the control itself).
static bool FlipsChildren(QWidget* W)
{
  if (W->property("tkFlipChildren").isValid())
    return W->property("tkFlipChildren").toBool();
  // A scroll area's viewport scrolls its content; it is not a container.
  if (qobject_cast<QAbstractScrollArea*>(W->parentWidget()))
    return false;
  const QMetaObject* mo = W->metaObject();
  return W->isWindow() || mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
         qobject_cast<QGroupBox*>(W) || qobject_cast<Tk11CustomPanel*>(W) || qobject_cast<Tk11TabSheet*>(W) ||
         (W->parentWidget() && qobject_cast<QScrollArea*>(W->parentWidget()->parentWidget()));
}

void Tk11Form::FlipChildren(QWidget* Parent)
{
  const bool flipHere = FlipsChildren(Parent);
  QLayout* layout = Parent->layout();
  const int width = Parent->width();
  for (QObject* obj : Parent->children()) {
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w || w->isWindow())
      continue;
    auto* panel = qobject_cast<Tk11CustomPanel*>(Parent);
    const bool ownChild = panel && panel->CaptionLabel() == w;  // placed by the panel
    if (flipHere && !ownChild && !(layout && layout->indexOf(w) >= 0)) {
      QRect g = w->geometry();
      g.moveLeft(width - g.left() - g.width());
      w->setGeometry(g);
    }
    FlipChildren(w);
  }
}

bool Tk11Form::eventFilter(QObject* Watched, QEvent* Event)
{
  if (Watched == FSubWindow.data() && FSubWindow) {
    if (Event->type() == QEvent::Move && FInSubWindow)
      FSubWindowPos = FSubWindow->pos();
    if (Event->type() == QEvent::WindowStateChange && FInSubWindow)
      FSubWindowMaximized = FSubWindow->isMaximized();
    return false;
  }
  if (Watched != FForm)
    return false;
  switch (Event->type()) {
  case QEvent::ParentChange:
    TrackFrame();
    break;
  case QEvent::Show:
    TrackFrame();
    FormShow();
    break;
  case QEvent::WindowActivate:
    FormActivate();
    break;
  case QEvent::Paint:
    FormPaint();
    break;
  case QEvent::Resize:
    if (OnFormResize)
      GuardSlot([this] { OnFormResize(); });
    break;
  case QEvent::Close: {
    auto* ce = static_cast<QCloseEvent*>(Event);
    if (!FormCloseQuery()) {
      ce->ignore();
      return true;
    }
    FormClose(ce);
    if (!ce->isAccepted())
      return true;
    break;
  }
  default:
    break;
  }
  return false;
}

void Tk11Form::FormShow()
{
  if (!FLoaded)
    Loaded();
  if (!FFirstActivationPending)
    return;
  RestoreBounds();
  if (!BeforeOpen)
    return;
  bool cancel = false;
  GuardSlot([&] { BeforeOpen(FForm, cancel); });
  if (cancel) {
    // The form closes right after it is shown.
    QTimer::singleShot(0, FForm, [form = FForm] {
      if (form)
        form->close();
    });
    while (QApplication::overrideCursor())
      QApplication::restoreOverrideCursor();
  }
}

void Tk11Form::FormActivate()
{
  if (!(FOptions & FoAutoCenter)) {
    // Without auto-centring the form's own handler runs on every activation.
    if (OnFormActivate)
      GuardSlot([this] { OnFormActivate(); });
    return;
  }
  if (!FFirstActivationPending)
    return;
  FFirstActivationPending = false;
  if (FOptions & FoRefreshData) {
    for (TDataSet* ds : FForm->findChildren<TDataSet*>()) {
      if (!ds->Active() || ds->ChangeCount() > 0 || ds->State() == dsEdit || ds->State() == dsInsert)
        continue;
      try {
        ds->Refresh();
      } catch (...) {
        // One failing refresh does not keep the others from running.
      }
    }
  }
  if (OnFormActivate)
    GuardSlot([this] { OnFormActivate(); });
}

void Tk11Form::FormPaint()
{
  if (!FTexture.isNull()) {
    QPainter p(FForm);
    const QRect area = FForm->rect();
    if (!FTile) {
      p.drawPixmap(area, FTexture);
    } else {
      for (int y = 0; y < area.height(); y += FTexture.height())
        for (int x = 0; x < area.width(); x += FTexture.width())
          p.drawPixmap(x, y, FTexture);
    }
  }
  if (OnFormPaint) {
    QPainter p(FForm);
    GuardSlot([&] { OnFormPaint(p); });
  }
}

bool Tk11Form::FormCloseQuery()
{
  if (FOptions & FoCheckModified) {
    for (QObject* obj : FForm->findChildren<QObject*>()) {
      bool pending = false;
      if (auto* ds = qobject_cast<TDataSet*>(obj))
        pending = ds->Active() && (ds->ChangeCount() > 0 || ds->State() == dsEdit || ds->State() == dsInsert);
      else if (auto* src = qobject_cast<TDataSource*>(obj))
        pending = src->State() == dsEdit || src->State() == dsInsert;
      if (pending) {
        // The close is refused and the data stays as it is.
        ShowError(obj->objectName() + QStringLiteral("\r\n") +
                  (FForm->layoutDirection() == Qt::RightToLeft
                       ? QStringLiteral("من فضلك قم بحفظ أو إهمال التعديلات أولاً.")
                       : QStringLiteral("Please save or cancel changes first.")));
        return false;
      }
    }
  }
  bool canClose = true;
  if (OnFormCloseQuery)
    GuardSlot([&] { OnFormCloseQuery(canClose); });
  return canClose;
}

void Tk11Form::FormClose(QCloseEvent* Event)
{
  TCloseAction action = (FOptions & FoAutoFree) ? caFree : caHide;
  if (OnFormClose)
    GuardSlot([&] { OnFormClose(action); });
  if (action == caNone) {
    Event->ignore();
    return;
  }
  if (action == caFree)
    FForm->setAttribute(Qt::WA_DeleteOnClose, true);
  else if (action == caMinimize) {
    Event->ignore();
    FForm->showMinimized();
  }
}
