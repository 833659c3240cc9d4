/*
 * Draws a panel's window border, decides what a resize repaints and takes in docked controls. The
 * border style and the three-dimensional flag give FrameWidth(), from which FaceRect() follows,
 * while derived panels supply ClientRect() and EdgeWidth(). Docked controls are held to
 * ClientRect() by Realign(), which runs on every resize and when a border setting may have changed
 * the frame width.
 */
#include "Library/K11/K11_PanelBase.h"

#include <QPainter>
#include <QResizeEvent>
#include <qdrawutil.h>

TkPanelBase::TkPanelBase(QWidget* Parent) : QWidget(Parent) {}

void TkPanelBase::SetBorderStyle(TBorderStyle Value)
{
  if (FBorderStyle == Value)
    return;
  FBorderStyle = Value;
  Realign();
  update();
}

void TkPanelBase::SetCtl3D(bool Value)
{
  if (FCtl3D == Value)
    return;
  FCtl3D = Value;
  // Without a border the flag alters neither the frame width nor the painting here, so it is only
  // stored.
  if (FBorderStyle == bsSingle) {
    Realign();
    update();
  }
}

void TkPanelBase::SetFullRepaint(bool Value)
{
  FFullRepaint = Value;
  // Without it, Qt keeps what is drawn and paints only what a resize uncovers.
  setAttribute(Qt::WA_StaticContents, !Value);
}

int TkPanelBase::FrameWidth() const
{
  if (FBorderStyle != bsSingle)
    return 0;
  return FCtl3D ? 2 : 1;
}

QRect TkPanelBase::FaceRect() const
{
  const int f = FrameWidth();
  return rect().adjusted(f, f, -f, -f);
}

void TkPanelBase::PaintFrame(QPainter& P) const
{
  if (FBorderStyle != bsSingle)
    return;
  if (FCtl3D) {
    qDrawWinPanel(&P, rect(), palette(), true);
  } else {
    P.setPen(palette().color(QPalette::WindowText));
    P.setBrush(Qt::NoBrush);
    P.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TkPanelBase::Realign()
{
  for (QWidget* w : DockClients())
    w->setGeometry(ClientRect());
}

void TkPanelBase::resizeEvent(QResizeEvent* Event)
{
  QWidget::resizeEvent(Event);
  Realign();
  if (FFullRepaint || HasText()) {
    update();
    return;
  }
  // With an old width of 100 and an edge of 3, the right-hand strip below covers columns 96 to 99.
  const int edge = EdgeWidth();
  if (edge <= 0)
    return;
  const QSize old = Event->oldSize();
  if (!old.isValid())
    return;
  // The strips along the old right and bottom edges: the border and bevels
  // drawn there move outwards.
  if (old.width() != width())
    update(QRect(old.width() - edge - 1, 0, edge + 1, height()));
  if (old.height() != height())
    update(QRect(0, old.height() - edge - 1, width(), edge + 1));
}

void TkPanelBase::SetDockSite(bool Value)
{
  FDockSite = Value;
  setAcceptDrops(Value);
}

QList<QWidget*> TkPanelBase::DockClients() const
{
  QList<QWidget*> out;
  // A control reparented elsewhere or deleted drops out here, even though its entry may still be
  // in FDocked.
  for (const QPointer<QWidget>& w : FDocked)
    if (w && w->parentWidget() == this)
      out.append(w);
  return out;
}

bool TkPanelBase::CanDock(QWidget* Control) const
{
  // Docking a control that contains this panel would make a widget its own ancestor.
  return Control && Control != this && !Control->isAncestorOf(this) && !DockClients().contains(Control);
}

void TkPanelBase::DockDrop(QWidget* Control, const QRect& DockRect)
{
  // A panel with no extent on its side takes the docked control's.
  if (FAutoSize) {
    const QRect g = geometry();
    switch (FAlign) {
    case alLeft:
      if (width() == 0)
        resize(DockRect.width(), height());
      break;
    case alRight:
      // The outer edge stays put: from x 300 and width 0, a control 80 wide gives x 220.
      if (width() == 0)
        setGeometry(g.x() - DockRect.width(), g.y(), DockRect.width(), g.height());
      break;
    case alTop:
      if (height() == 0)
        resize(width(), DockRect.height());
      break;
    case alBottom:
      if (height() == 0)
        setGeometry(g.x(), g.y() - DockRect.height(), g.width(), DockRect.height());
      break;
    default:
      break;
    }
  }
  // setParent() hides the widget, hence the show() below.
  Control->setParent(this);
  FDocked.removeAll(nullptr);
  FDocked.append(Control);
  Control->setGeometry(ClientRect());
  Control->show();
}

bool TkPanelBase::event(QEvent* Event)
{
  if (TkDockDragEvent(this, Event))
    return true;
  return QWidget::event(Event);
}
