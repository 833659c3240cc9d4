#pragma once
// Docking: a control is dropped onto a dock site (a panel or page control
// whose DockSite is on), which takes it in. Drags carry the control inside
// the program only; TkManualDock docks without the mouse.

#include <QPointer>
#include <QRect>
#include <QWidget>

class QEvent;
class QMimeData;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TkDockSite
{
public:
  virtual ~TkDockSite() = default;
  virtual bool DockSite() const = 0;
  // Can Control dock here (a site refuses controls it already holds)?
  virtual bool CanDock(QWidget* Control) const { return Control != nullptr; }
  // Takes Control in; DockRect is the control's size and place while dragged.
  virtual void DockDrop(QWidget* Control, const QRect& DockRect) = 0;
};

// Docks Control into Site (a widget implementing TkDockSite with DockSite
// on) as a drop would; false when the site takes no such control.
bool TkManualDock(QWidget* Control, QWidget* Site);

// Drag data that carries Control to a dock site.
QMimeData* TkDockMimeData(QWidget* Control);
// The control a drag carries, or nullptr for drags of anything else.
QWidget* TkDockedControlOf(const QMimeData* Data);
// Drag-event glue for a site's event(): accepts drags of controls it can
// dock (the whole site is the dock area) and docks the control on a drop.
// True when it handled the event.
bool TkDockDragEvent(TkDockSite* Site, QEvent* Event);
// Starts dragging Control from Source for docking; returns when it ends.
// Released where no site takes it, the control floats there.
void TkStartDockDrag(QWidget* Control, QWidget* Source);
// Takes Control out of its site into a window of its own at its place on screen.
void TkFloat(QWidget* Control);
