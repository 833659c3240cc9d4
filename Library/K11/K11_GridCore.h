#pragma once
// What both data grids do alike on top of the data-set table model: the view's
// current row follows the data set's current record and the other way round,
// and a multi-selection turns into bookmarks. The grids add their columns,
// drawing and keys.
#include "Platform/Data/DataSetTableModel.h"

#include <QTableView>

class TDBGridCore : public QTableView
{
  Q_OBJECT
public:
  explicit TDBGridCore(QWidget* Parent = nullptr);
  TDataSetTableModel* GridModel() const { return FGridModel; }
  // Bookmarks of the selected rows of a multi-select grid, in data-set order.
  QList<TBookmark> SelectedRows() const;
  TBookmarkList SelectedBookmarks() const;

protected:
  void SetGridModel(TDataSetTableModel* Model);
  // Detaches the model from its data source without the view following
  // (for destructors: the columns it asks about go next).
  void DetachModel();
  virtual bool MultiSelecting() const = 0;
  // Puts the view's current row on the data set's current record; a
  // multi-selection stays as the user made it.
  void SyncCurrentRow();
  // The user moved the current row: the data set follows.
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  // The data set refused to leave its record (a failed post). Called inside
  // the handler: an override may rethrow; otherwise the view goes back to
  // the data set's record.
  virtual void RecordMoveFailed(const std::exception& E, const QModelIndex& Previous);

  bool FSyncing = false;

private:
  TDataSetTableModel* FGridModel = nullptr;
};
