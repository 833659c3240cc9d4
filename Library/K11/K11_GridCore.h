#pragma once
// What both data grids do alike on top of the data-set table model: the view's
// current row follows the data set's current record and the other way round,
// a multi-selection turns into bookmarks, and bilingual columns and titles
// keep their language pairs by one rule. The grids add their columns, drawing
// and keys, and decide which language is in force (the grid's own reading
// order or the application's).
#include "Platform/Data/DataSetTableModel.h"

#include <QFont>
#include <QPixmap>
#include <QTableView>

// The language a pair setter of a grid column or title applies: none (a
// column without a grid only stores), Arabic or English.
enum TGridLanguage { glNone, glArabic, glEnglish };

// Stores Value as one member of a language pair and, when that member's
// language is in force, applies it at once. A blank value is stored and
// applied like any other.
template <class T, class TApply>
void SetLanguageMember(T& Member, const T& Value, bool MemberIsArabic, TGridLanguage InForce, TApply&& Apply)
{
  Member = Value;
  if (InForce != glNone && (InForce == glArabic) == MemberIsArabic) Apply(Value);
}

// The language fonts of a new column title: copies of the title font, the
// English one bold.
void InitTitleLanguageFonts(const QFont& TitleFont, QFont& Font_a, QFont& Font_e);

// The caption a title shows until one is assigned: the field's display name,
// else the column's field name.
QString DefaultTitleCaption(const TField* Field, const QString& FieldName);

// What a cell is while it is drawn: selected (highlighted), the focused
// current cell, a fixed (title or indicator) cell.
enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

class TDBGridCore : public QTableView
{
  Q_OBJECT
public:
  explicit TDBGridCore(QWidget* Parent = nullptr);
  TDataSetTableModel* GridModel() const { return FGridModel; }
  // Bookmarks of the selected rows of a multi-select grid, in data-set order.
  QList<TBookmark> SelectedRows() const;
  TBookmarkList SelectedBookmarks() const;
  // The indicator's mark of a row: -1 none, 0 current, 1 current in edit,
  // 2 being inserted, 3 selected, 4 selected and current.
  int IndicatorMark(int Row) const;
  // The glyphs of those marks, mirrored for a right-to-left grid.
  static QPixmap IndicatorGlyph(int Mark, bool RightToLeft);
  // Ctrl+Delete: deletes the selected records, or the current one when none
  // is selected, after asking when Confirm is set. A refusal propagates.
  void DeleteSelectedRecords(bool Confirm);
  // Escape: drops the edit or insert of the data set's record. False when
  // there was none, so the key goes on to the view.
  bool CancelRecordEdit();

protected:
  // Sets the view's model and keeps the current row on the data set's record.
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
  // Each wheel message moves the data set one record, as the Up and Down keys.
  void wheelEvent(QWheelEvent* E) override;
  // The data set refused to leave its record (a failed post). Called inside
  // the handler: an override may rethrow; otherwise the view goes back to
  // the data set's record.
  virtual void RecordMoveFailed(const std::exception& E, const QModelIndex& Previous);
  // Leaving the grid drops a new record nobody typed into when this says so;
  // the grid's own editor taking the focus is not leaving.
  virtual bool CancelingOnExit() const { return false; }
  // The data set refused that cancel.
  virtual void ExitCancelFailed(const std::exception& E) { Q_UNUSED(E); }
  void focusOutEvent(QFocusEvent* E) override;

  bool FSyncing = false;

private:
  TDataSetTableModel* FGridModel = nullptr;
};
