#include "Library/K11/K11_GridCore.h"

#include <QHeaderView>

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
  disconnect(FGridModel, nullptr, this, nullptr);
  FGridModel->SetDataSource(nullptr);
}

QList<TBookmark> TDBGridCore::SelectedRows() const
{
  if (!FGridModel || !selectionModel() || !MultiSelecting()) return {};
  QList<int> Rows;
  for (const QModelIndex& I : selectionModel()->selectedRows()) Rows.append(I.row());
  auto* Self = const_cast<TDBGridCore*>(this);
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
  if (currentIndex().isValid() && currentIndex().row() == Row) {
    verticalHeader()->viewport()->update();
    return;
  }
  FSyncing = true;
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
    D->SetRecNo(Current.row() + 1);
  } catch (const std::exception& E) {
    FSyncing = false;
    RecordMoveFailed(E, Previous);
  }
  FSyncing = false;
  if (D->DisplayCurrentRow() != Current.row()) SyncCurrentRow();
}

void TDBGridCore::RecordMoveFailed(const std::exception& E, const QModelIndex& Previous)
{
  Q_UNUSED(E);
  Q_UNUSED(Previous);
}
