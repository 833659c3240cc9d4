#include "Library/K11/K11_Docking.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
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
  return Dragged().value(Data->data(QString::fromLatin1(KDockMime)).toULongLong()).data();
}

bool TkDockDragEnter(TkDockSite* Site, QDragEnterEvent* Event)
{
  QWidget* control = TkDockedControlOf(Event->mimeData());
  if (!control || !Site->DockSite() || !Site->CanDock(control))
    return false;
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
  return true;
}

bool TkDockDragMove(TkDockSite* Site, QDragMoveEvent* Event)
{
  QWidget* control = TkDockedControlOf(Event->mimeData());
  if (!control || !Site->DockSite() || !Site->CanDock(control))
    return false;
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
  return true;
}

bool TkDockDrop(TkDockSite* Site, QDropEvent* Event)
{
  QWidget* control = TkDockedControlOf(Event->mimeData());
  if (!control || !Site->DockSite() || !Site->CanDock(control))
    return false;
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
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
  if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction && control) {
    TkFloat(control);
    control->move(QCursor::pos());
  }
}

void TkFloat(QWidget* Control)
{
  const QPoint at = Control->mapToGlobal(QPoint(0, 0));
  Control->setParent(nullptr, Qt::Tool);
  Control->move(at);
  Control->show();
}
