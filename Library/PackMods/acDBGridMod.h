#pragma once
// The program's skinned data grid: a table view over a data source whose
// columns name their field, cell font, title caption and title font once per
// language.
//
// Language rules (no switch of their own: a later change of direction does
// not re-apply anything):
//   - a column's field and font setters apply their value at once when the
//     APPLICATION runs in that language (right-to-left = Arabic);
//   - a title's caption and font setters apply when the GRID is in that
//     language.
// Grid behaviour: multi-level titles ("A|B" with LevelDelimiterChar; adjacent
// columns with the same text at a level share one title cell; the title row
// is (DefaultRowHeight + 1) * levels - 1 high while titles show and the data
// set is open), sort marks, check-box cells, a memo button, "#" for numbers
// that do not fit, alternate row colours, one record per wheel step, fitting
// a column by double-clicking its title border, OnTitleClick on release.
#include "Library/K11/K11_BiProps.h"
#include "Library/K11/K11_GridCore.h"
#include "Platform/Data/DataSource.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <QPointer>
#include <functional>
#include <memory>

class TsDBGridMod;
class TacDBColumnmod;
class TsDBGridModel;

enum TColumnSortOrderMod { csoNone, csoAsc, csoDesc };

class TacColumnTitleMod
{
public:
  explicit TacColumnTitleMod(TacDBColumnmod* Column);
  TacDBColumnmod* Column() const { return FColumn; }

  // The caption drawn: the assigned one, else the field's display name.
  QString Caption() const;
  // Setting the caption it already has does nothing; any other value is
  // assigned and the grid recomputes its layout.
  void SetCaption(const QString& Value);
  bool CaptionAssigned() const { return FAssigned; }
  const QString& Caption_a() const { return FCaption_a; }
  const QString& Caption_e() const { return FCaption_e; }
  void SetCaption_a(const QString& Value);
  void SetCaption_e(const QString& Value);

  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& Value);
  const QFont& Font_a() const { return FFont_a; }
  const QFont& Font_e() const { return FFont_e; }
  void SetFont_a(const QFont& Value);
  void SetFont_e(const QFont& Value);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);
  QColor FontColor() const { return FFontColor; }
  void SetFontColor(const QColor& Value);

private:
  TGridLanguage Language() const;
  TacDBColumnmod* FColumn;
  QString FCaption, FCaption_a, FCaption_e;
  bool FAssigned = false;
  QFont FFont, FFont_a, FFont_e;
  QColor FColor, FFontColor;
};

class TacDBColumnmod
{
public:
  explicit TacDBColumnmod(TsDBGridMod* Grid);
  ~TacDBColumnmod();
  TsDBGridMod* Grid() const { return FGrid; }
  TacColumnTitleMod* Title() const { return FTitle.get(); }
  int Index() const;

  QString FieldName() const { return FFieldName; }
  void SetFieldName(const QString& Value);
  TField* Field() const;  // nullptr when the data set has no such field
  const QString& FieldName_a() const { return FFieldName_a; }
  const QString& FieldName_e() const { return FFieldName_e; }
  void SetFieldName_a(const QString& Value);
  void SetFieldName_e(const QString& Value);

  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& Value);
  const QFont& Font_a() const { return FFont_a; }
  const QFont& Font_e() const { return FFont_e; }
  void SetFont_a(const QFont& Value);
  void SetFont_e(const QFont& Value);

  // Width in pixels; never below MinWidth. GetWidth is -1 while hidden.
  int GetWidth() const;
  void SetWidth(int Value);
  int MinWidth = 0;
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);

  bool BoolAsCheckbox() const { return FBoolAsCheckbox; }
  // Left False for fields that are not Boolean, Smallint or Integer.
  void SetBoolAsCheckbox(bool Value);
  bool ImmediateToggle() const { return FImmediateToggle; }
  // Left False for fields that are not Boolean.
  void SetImmediateToggle(bool Value);
  bool ShowMemoBtn = true;
  TColumnSortOrderMod SortOrder() const { return FSortOrder; }
  void SetSortOrder(TColumnSortOrderMod Value);
  bool ReadOnly = false;
  Qt::Alignment Alignment() const;

  // Copies the class library's column settings (with MinWidth), not the pairs.
  void Assign(const TacDBColumnmod& Source);

private:
  friend class TsDBGridMod;
  void Changed();
  TsDBGridMod* FGrid;
  std::unique_ptr<TacColumnTitleMod> FTitle;
  QString FFieldName, FFieldName_a, FFieldName_e;
  QFont FFont, FFont_a, FFont_e;
  int FWidth = 64;
  bool FVisible = true;
  QColor FColor;
  bool FBoolAsCheckbox = false, FImmediateToggle = false;
  TColumnSortOrderMod FSortOrder = csoNone;
};

class TacDBGridColumns
{
public:
  explicit TacDBGridColumns(TsDBGridMod* Grid) : FGrid(Grid) {}
  TacDBGridColumns(const TacDBGridColumns&) = delete;
  TacDBGridColumns& operator=(const TacDBGridColumns&) = delete;
  ~TacDBGridColumns();
  int Count() const { return int(FItems.size()); }
  // Raises the list-index error outside 0..Count-1.
  TacDBColumnmod* GetColumn(int Index) const;
  TacDBColumnmod* operator[](int Index) const { return GetColumn(Index); }
  TacDBColumnmod* Add();
  void Clear();
  void Delete(int Index);

private:
  friend class TacDBColumnmod;
  friend class TsDBGridMod;
  TsDBGridMod* FGrid;
  QList<TacDBColumnmod*> FItems;
};

// One title cell after merging: columns First..Last share it at Level.
struct TsTitleCell {
  int Level;
  int First, Last;
  QString Text;
  bool LastLevel;  // it reaches down to the bottom of the title row
};
// Splits captions into levels and merges equal neighbours (ignoring case).
// A one-level caption fills the whole title height.
QList<TsTitleCell> MergeTitleCells(const QStringList& Captions, QChar Delimiter, int* Levels = nullptr);

// The text a data cell shows in Width pixels: the text itself when it fits;
// a number made of digits only becomes one "#" per digit; any other text is
// cut and ends in "...".
QString FitCellText(const QString& Text, bool Numeric, const QFontMetrics& Fm, int Width);

// The skinned grid over the shared data-grid core (model, record
// synchronisation, selected-row bookmarks).
class TsDBGridMod : public TDBGridCore
{
  Q_OBJECT
public:
  explicit TsDBGridMod(QWidget* Parent = nullptr);
  ~TsDBGridMod() override;

  TacDBGridColumns* GetColumns() { return &FColumns; }
  TacDBGridColumns& Columns() { return FColumns; }
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const;

  QChar LevelDelimiterChar = QLatin1Char('|');
  bool DefaultDrawing = true;
  QColor RowColorEven, RowColorOdd;  // invalid = the window colour
  QColor FixedColor;
  QColor GradientStartColor, GradientEndColor;
  // Without columns of its own the grid shows a default column for each
  // visible field of its data set. They are made again when the fields
  // change; a column whose field stays keeps its width, and a date column is
  // never narrower than a whole date.
  bool DefaultColumns() const { return FDefaultColumns; }
  void RebuildColumns();
  // The look default columns take when they are made (the form styling sets
  // it, as it colours the columns a grid already has).
  QColor DefaultColumnColor, DefaultTitleColor, DefaultTitleFontColor;
  // Ctrl+Delete deletes the current or the selected records; it asks first.
  bool ConfirmDelete = true;
  // Tab moves from cell to cell (and on to the next record); without it Tab
  // leaves the grid.
  bool Tabs() const { return tabKeyNavigation(); }
  void SetTabs(bool Value) { setTabKeyNavigation(Value); }
  bool ShowTitles() const { return FShowTitles; }
  void SetShowTitles(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // Leaving the grid cancels a record being inserted that nobody typed into.
  bool CancelOnExit = false;
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int Value);
  QFont TitleFont() const { return FTitleFont; }
  void SetTitleFont(const QFont& Value);

  // Whole rows are selected (no in-place editing then); with MultiSelect
  // several rows (Ctrl/Shift).
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  int SelectedCount() const;

  // Height of the title row by the deepest assigned caption.
  int TitleRowHeight() const { return FTitleHeight; }
  // How many times the layout was recomputed (lets callers see that a
  // no-op change did not re-lay-out).
  int LayoutCount() const { return FLayoutCount; }
  // Recomputes column widths, the title row and repaints.
  void LayoutChanged();

  // Fits a column to the widest text among the rows in view, plus 4.
  void FitColumn(int Index);
  // The width that shows every value of a column whole: its widest text
  // among all the data set's rows at the column's font, with the cell's
  // margins; 0 for an empty or unknown column.
  int ValuesWidth(int Index) const;

  // Events.
  std::function<void(TsDBGridMod*, unsigned)> OnAfterScroll;
  std::function<void(TsDBGridMod*, TField*, QFont&, QColor&, TGridDrawState)> OnGetCellParams;
  std::function<void(TsDBGridMod*, TField*, QString&)> OnGetCellText;
  std::function<void(TsDBGridMod*)> OnScrollData;
  std::function<void(TacDBColumnmod*)> OnTitleClick;
  std::function<void(TsDBGridMod*)> OnEditButtonClick;
  std::function<void(TsDBGridMod*, const QRect&, int, TacDBColumnmod*, TGridDrawState)> OnDrawColumnCell;

  // The row colour of a data row (alternate rows when the two colours differ;
  // the skin's own row colours while a skin is active).
  QColor RowBackground(int Row) const;
  // Column index of a view column, and the reverse (same positions).
  TacDBColumnmod* ColumnAt(int ViewColumn) const;
  bool IsCheckBoxColumn(const TacDBColumnmod* C) const;
  bool IsMemoColumn(const TacDBColumnmod* C) const;
  // The memo button's rectangle in a cell rectangle; empty when too narrow.
  static QRect MemoButtonRect(const QRect& Cell);

signals:
  void CurrentRecordChanged();

protected:
  void keyPressEvent(QKeyEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  // A cell edit the data layer refused is told, and its editor stays open
  // with what was typed.
  void commitData(QWidget* Editor) override;
  void closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  bool MultiSelecting() const override { return FMultiSelect; }
  bool CancelingOnExit() const override { return CancelOnExit; }
  // A record that cannot be left keeps the grid where it was; the failure is
  // shown (an abort was shown by whoever raised it).
  void RecordMoveFailed(const std::exception& E, const QModelIndex& Previous) override;
  bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;

private:
  friend class TacDBColumnmod;
  friend class TacColumnTitleMod;
  friend class TacDBGridColumns;
  friend class TsDBGridModel;
  friend class TsDBGridDelegate;
  friend class TsDBGridTitle;
  void ColumnsChanged();
  // Hides, shows and sizes the view's columns as the column objects say.
  void ApplyColumns();
  void ToggleCheckBox(int Row, TacDBColumnmod* C);
  void EditRefused(const std::exception& E);
  // A new default column over a field.
  TacDBColumnmod* AddDefaultColumn(const QString& FieldName);

  TacDBGridColumns FColumns;
  QPointer<TDataSource> FDataSource;
  TsDBGridModel* FModel;
  class TsDBGridTitle* FTitle;
  QFont FTitleFont;
  bool FShowTitles = true;
  bool FReadOnly = false;
  bool FRowSelect = false, FMultiSelect = false;
  int FDefaultRowHeight = 18;
  int FTitleHeight = 18;
  int FLayoutCount = 0;
  QPersistentModelIndex FMemoDown;
  bool FDefaultColumns = true;
  bool FRebuilding = false;
  QPointer<QWidget> FCommitting, FKeepEditor;
};

// A table of rows the window fills itself (no data set behind it) that
// stands for a skinned data grid on screen: the form styling gives its cells
// and titles the skinned grid's looks.
class TsGridTableMod : public QTableWidget
{
  Q_OBJECT
public:
  explicit TsGridTableMod(QWidget* Parent = nullptr);
  TsGridTableMod(int Rows, int Columns, QWidget* Parent = nullptr);
  // Cell colour, title colour, title font family and title text colour.
  void SetGridLook(const QColor& Cell, const QColor& Title, const QString& TitleFamily, const QColor& TitleText);

protected:
  // A style sheet polishing the table or its titles sets their palettes
  // anew: the look is put back whenever their palette changes.
  void changeEvent(QEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  void ApplyLook();
  QColor FCell, FTitle, FTitleText;
  QString FTitleFamily;
};
