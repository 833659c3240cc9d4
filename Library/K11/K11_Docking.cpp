/*
 * Moves controls between dock sites and windows of their own. A drag carries only a number, which
 * is looked up in a table inside the program; the site's event handler passes drag events to
 * TkDockDragEvent, which finds the control, asks the site and hands it over on the drop.
 * TkManualDock makes the same hand-over without a drag.
 */
#include "Library/K11/K11_Docking.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>

namespace {

const char* const KDockMime = "application/x-halvero-dock-control";

// Controls being dragged, by the number their drag data carries; only
// controls of this program, alive, can be found.
QHash<quint64, QPointer<QWidget>>& Dragged()
{
  static QHash<quint64, QPointer<QWidget>> map;
  return map;
}

} // namespace

bool TkManualDock(QWidget* Control, QWidget* Site)
{
  auto* site = dynamic_cast<TkDockSite*>(Site);
  if (!site || !site->DockSite() || !site->CanDock(Control))
    return false;
  site->DockDrop(Control, QRect(Control->mapToGlobal(QPoint(0, 0)), Control->size()));
  return true;
}

QMimeData* TkDockMimeData(QWidget* Control)
{
  static quint64 next = 0;
  const quint64 id = ++next;
  Dragged().clear(); // one drag at a time
  Dragged().insert(id, Control);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(KDockMime), QByteArray::number(id));
  return data;
}

QWidget* TkDockedControlOf(const QMimeData* Data)
{
  if (!Data || !Data->hasFormat(QString::fromLatin1(KDockMime)))
    return nullptr;
  // An unknown number, or a control destroyed during the drag, gives a null pointer here.
  return Dragged().value(Data->data(QString::fromLatin1(KDockMime)).toULongLong()).data();
}

bool TkDockDragEvent(TkDockSite* Site, QEvent* Event)
{
  if (Event->type() != QEvent::DragEnter && Event->type() != QEvent::DragMove && Event->type() != QEvent::Drop)
    return false;
  auto* drop = static_cast<QDropEvent*>(Event);
  QWidget* control = TkDockedControlOf(drop->mimeData());
  if (!control || !Site->DockSite() || !Site->CanDock(control))
    return false;
  drop->setDropAction(Qt::MoveAction);
  drop->accept();
  if (Event->type() == QEvent::Drop)
    Site->DockDrop(control, QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
  return true;
}

void TkStartDockDrag(QWidget* Control, QWidget* Source)
{
  auto* drag = new QDrag(Source);
  drag->setMimeData(TkDockMimeData(Control));
  drag->setPixmap(Control->grab().scaled(Control->size() / 2));
  // Released where no site takes it: the control floats there.
  QPointer<QWidget> control = Control;
  // exec runs an event loop in which the control may be destroyed, hence the guarded pointer.
  if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction && control) {
    TkFloat(control);
    control->move(QCursor::pos());
  }
}

void TkFloat(QWidget* Control)
{
  const QPoint at = Control->mapToGlobal(QPoint(0, 0));
  // Changing the parent hides the widget and makes its position relative to something else, so the
  // screen position is read before and the widget shown again after.
  Control->setParent(nullptr, Qt::Tool);
  Control->move(at);
  Control->show();
}
