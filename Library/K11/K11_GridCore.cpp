/*
 * Keeps a table view's current row and a data set's current record together, in both directions.
 * Model signals lead to SyncCurrentRow, which moves the view, while a row picked by the user
 * reaches currentChanged, which moves the data set. FSyncing is shared by both paths and stops one
 * from answering the other, so it has to be cleared on exception paths too. Wheel steps,
 * bookmarks, deletion and the row indicator build on this pairing.
 */
#include "Library/K11/K11_GridCore.h"
#include "Library/K11/K11_Form_Msg.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

void InitTitleLanguageFonts(const QFont& TitleFont, QFont& Font_a, QFont& Font_e)
{
  Font_a = Font_e = TitleFont;
  Font_e.setBold(true);
}

QString DefaultTitleCaption(const TField* Field, const QString& FieldName)
{
  return Field ? Field->DisplayLabel() : FieldName;
}

TDBGridCore::TDBGridCore(QWidget* Parent) : QTableView(Parent) {}

void TDBGridCore::SetGridModel(TDataSetTableModel* Model)
{
  FGridModel = Model;
  // The model is set before the signals are connected, so on modelReset the view's own reset,
  // which drops the current index, runs before SyncCurrentRow restores it.
  setModel(Model);
  // Whatever moved the record or rebuilt the rows, the view's current row
  // follows the data set's record (a record being inserted included).
  connect(Model, &TDataSetTableModel::CurrentRowChanged, this, [this] { SyncCurrentRow(); });
  connect(Model, &TDataSetTableModel::DataSetChanged, this, [this] { SyncCurrentRow(); });
  connect(Model, &TDataSetTableModel::EditingChanged, this, [this] { SyncCurrentRow(); });
  connect(Model, &QAbstractItemModel::modelReset, this, [this] { SyncCurrentRow(); });
}

void TDBGridCore::DetachModel()
{
  if (!FGridModel) return;
  // Cuts the connections made by setModel as well as those of SetGridModel, so nothing the model
  // emits while losing its source reaches this view.
  disconnect(FGridModel, nullptr, this, nullptr);
  FGridModel->SetDataSource(nullptr);
}

QList<TBookmark> TDBGridCore::SelectedRows() const
{
  if (!FGridModel || !selectionModel() || !MultiSelecting()) return {};
  QList<int> Rows;
  for (const QModelIndex& I : selectionModel()->selectedRows()) Rows.append(I.row());
  auto* Self = const_cast<TDBGridCore*>(this);
  // Set through Self because the method is const: while bookmarks are gathered, a model signal
  // must not move the view's current row.
  Self->FSyncing = true;
  try {
    const QList<TBookmark> Out = FGridModel->BookmarksOfRows(Rows);
    Self->FSyncing = false;
    return Out;
  } catch (...) {
    Self->FSyncing = false;
    throw;
  }
}

TBookmarkList TDBGridCore::SelectedBookmarks() const
{
  return TBookmarkList(FGridModel ? FGridModel->ActiveDataSet() : nullptr, SelectedRows());
}

void TDBGridCore::SyncCurrentRow()
{
  TDataSet* D = FGridModel ? FGridModel->ActiveDataSet() : nullptr;
  if (!D || FSyncing || FGridModel->columnCount() == 0) return;
  const int Row = D->DisplayCurrentRow();
  if (Row < 0 || Row >= FGridModel->rowCount()) return;
  // The row can be right while the record's state has changed, say from browsing to editing, so
  // the indicators are repainted even when nothing moves.
  if (currentIndex().isValid() && currentIndex().row() == Row) {
    verticalHeader()->viewport()->update();
    return;
  }
  FSyncing = true;
  // Keeps the user's column, cut to the last one: column 5 in a grid of 4 columns becomes 3.
  // Without a current cell it starts at column 0.
  const int Col = currentIndex().isValid() ? qMin(currentIndex().column(), FGridModel->columnCount() - 1) : 0;
  const QModelIndex Target = FGridModel->index(Row, Col);
  if (MultiSelecting())
    selectionModel()->setCurrentIndex(Target, QItemSelectionModel::NoUpdate);
  else
    setCurrentIndex(Target);
  FSyncing = false;
  verticalHeader()->viewport()->update();
}

void TDBGridCore::currentChanged(const QModelIndex& Current, const QModelIndex& Previous)
{
  QTableView::currentChanged(Current, Previous);
  verticalHeader()->viewport()->update();
  TDataSet* D = FGridModel ? FGridModel->ActiveDataSet() : nullptr;
  if (FSyncing || !D || !Current.isValid() || Current.row() == D->DisplayCurrentRow()) return;
  FSyncing = true;
  try {
    // Record numbers start at 1 and rows at 0, so row 4 asks for record 5.
    D->SetRecNo(Current.row() + 1);
  } catch (const std::exception& E) {
    // Cleared before the call because an override may rethrow, which would skip the reset after
    // the handler and leave both directions blocked.
    FSyncing = false;
    RecordMoveFailed(E, Previous);
  }
  FSyncing = false;
  if (D->DisplayCurrentRow() != Current.row()) SyncCurrentRow();
}

void TDBGridCore::wheelEvent(QWheelEvent* E)
{
  // One record per wheel message, as the Up and Down keys move.
  TDataSet* D = FGridModel ? FGridModel->ActiveDataSet() : nullptr;
  if (!D) return;
  const QModelIndex Previous = currentIndex();
  try {
    // The base handler is not called, so the wheel moves records and the view follows through the
    // model's signals. A purely sideways turn has y equal to 0 and moves nothing.
    if (E->angleDelta().y() > 0) D->Prior();
    else if (E->angleDelta().y() < 0) D->Next();
  } catch (const std::exception& X) {
    RecordMoveFailed(X, Previous);
  }
  E->accept();
}

void TDBGridCore::focusOutEvent(QFocusEvent* E)
{
  QTableView::focusOutEvent(E);
  TDataSet* D = FGridModel ? FGridModel->ActiveDataSet() : nullptr;
  if (!CancelingOnExit() || !D || D->State() != dsInsert || D->Modified()) return;
  QWidget* To = QApplication::focusWidget();
  if (To && isAncestorOf(To)) return;
  // Opening a popup or switching to another window does not count as leaving the grid, so the new
  // record stays.
  if (E->reason() == Qt::PopupFocusReason || E->reason() == Qt::ActiveWindowFocusReason) return;
  try {
    D->Cancel();
  } catch (const std::exception& X) {
    ExitCancelFailed(X);
  }
}

void TDBGridCore::RecordMoveFailed(const std::exception& E, const QModelIndex& Previous)
{
  Q_UNUSED(E);
  Q_UNUSED(Previous);
}

int TDBGridCore::IndicatorMark(int Row) const
{
  TDataSet* D = FGridModel ? FGridModel->ActiveDataSet() : nullptr;
  if (!D) return -1;
  const bool Selected =
      MultiSelecting() && selectionModel() && selectionModel()->isRowSelected(Row, QModelIndex());
  // On the current row the edit and insert states win over selection: a selected row being edited
  // gives 1, not 4.
  if (Row != D->DisplayCurrentRow()) return Selected ? 3 : -1;
  if (D->State() == dsEdit) return 1;
  if (D->State() == dsInsert) return 2;
  return Selected ? 4 : 0;
}

QPixmap TDBGridCore::IndicatorGlyph(int Index, bool RightToLeft)
{
  QPixmap pm(10, 10);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // Right to left, each x becomes 9 - x: with x0 = 3 the arrow runs from 3 to its tip at 7,
  // mirrored from 6 to its tip at 2.
  auto arrow = [&](int x0) {
    QPainterPath path;
    if (RightToLeft) {
      path.moveTo(9 - x0, 1);
      path.lineTo(5 - x0, 5);
      path.lineTo(9 - x0, 9);
    } else {
      path.moveTo(x0, 1);
      path.lineTo(x0 + 4, 5);
      path.lineTo(x0, 9);
    }
    path.closeSubpath();
    p.drawPath(path);
  };
  switch (Index) {
  case 0: arrow(3); break;
  case 1: // row in edit: an I-beam
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(5, 1, 5, 9);
    p.drawLine(3, 1, 7, 1);
    p.drawLine(3, 9, 7, 9);
    break;
  case 2: // row being inserted: an asterisk
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(5, 1, 5, 9);
    p.drawLine(1, 3, 9, 7);
    p.drawLine(1, 7, 9, 3);
    break;
  case 3: p.drawEllipse(QPointF(5, 5), 2.5, 2.5); break;
  case 4:
    arrow(1);
    p.drawEllipse(QPointF(RightToLeft ? 2 : 8, 5), 1.8, 1.8);
    break;
  default: break;
  }
  return pm;
}


void TDBGridCore::DeleteSelectedRecords(bool Confirm)
{
  TDataSet* D = FGridModel ? FGridModel->ActiveDataSet() : nullptr;
  if (!D || D->IsEmpty() || !D->CanModify() || FGridModel->LinkReadOnly()) return;
  // Taken before the question is shown, so the answer applies to the rows selected when the
  // command was given.
  const QList<TBookmark> Rows = SelectedRows();
  if (Confirm) {
    TMsgRequest R;
    R.Kind = mkQuestion;
    // The question speaks the grid's language: a right-to-left grid is Arabic.
    const bool Arabic = isRightToLeft();
    R.Title = Arabic ? QStringLiteral("تأكيد") : QStringLiteral("Confirm");
    if (Rows.size() > 1)
      R.Text = Arabic ? QStringLiteral("حذف كل السجلات المحددة؟") : QStringLiteral("Delete all selected records?");
    else
      R.Text = Arabic ? QStringLiteral("حذف السجل؟") : QStringLiteral("Delete record?");
    if (!MsgService()->Show(R)) return;
  }
  if (Rows.isEmpty()) {
    D->Delete();
    return;
  }
  // Delete acts on the current record, so each bookmark is visited first. An exception leaves the
  // loop before the remaining rows and before the selection is cleared.
  for (int I = int(Rows.size()) - 1; I >= 0; --I) {
    D->GotoBookmark(Rows.at(I));
    D->Delete();
  }
  selectionModel()->clearSelection();
}

bool TDBGridCore::CancelRecordEdit()
{
  TDataSet* D = FGridModel ? FGridModel->ActiveDataSet() : nullptr;
  if (!D || (D->State() != dsEdit && D->State() != dsInsert)) return false;
  D->Cancel();
  return true;
}
