#pragma once
// The generation-6 data grid: a table view over the data set of a data
// source, one column per bilingual grid column (K60_GridColumns), with an
// indicator column, Enter moving to the next column, Space opening the list
// of a lookup column, a cell colour event and multi-row selection. The model,
// the record synchronisation and the bookmark list are the data-grid core's,
// shared with the skinned grid.

#include "Library/K11/K11_GridCore.h"
#include "Library/K60/K60_GridColumns.h"
#include "Platform/Data/DataSource.h"

#include <QFlags>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>

enum Tk60DBGridOption {
    dgEditing = 0x1,
    dgAlwaysShowEditor = 0x2,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
};
Q_DECLARE_FLAGS(Tk60DBGridOptions, Tk60DBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(Tk60DBGridOptions)

// Sender (the grid), column index in Columns, var font colour, var cell colour.
using Tk60GridCellColorEvent = std::function<void(QObject *, int, QColor &, QColor &)>;
using Tk60GridKeyEvent = std::function<void(QObject *, int &, Qt::KeyboardModifiers)>;
using Tk60GridColumnEvent = std::function<void(Tk60Column *)>;
using Tk60GridNotifyEvent = std::function<void(QObject *)>;
// Sender, index of the moved column in Columns before and after the move.
using Tk60GridMovedEvent = std::function<void(QObject *, int, int)>;
// Sender, the painter of the cell, the cell rectangle, the field, the state.
using Tk60DrawDataCellEvent = std::function<void(QObject *, QPainter *, const QRect &, TField *, TGridDrawState)>;
// Sender, painter, rectangle, the column's index in Columns, the column, the state.
using Tk60DrawColumnCellEvent =
    std::function<void(QObject *, QPainter *, const QRect &, int, Tk60Column *, TGridDrawState)>;
// Sender, var character (a null character swallows the key).
using Tk60GridKeyPressEvent = std::function<void(QObject *, QChar &)>;

// The bookmarks of the selected rows, kept in the data set's order and
// found by halving search (shared with the skinned grid).
using Tk60BookmarkList = TBookmarkList;

// The generation-6 grid over the shared data-grid core.
class Tk60GridView : public TDBGridCore, public Tk60GridHost
{
    Q_OBJECT
public:
    explicit Tk60GridView(QWidget *parent = nullptr);
    ~Tk60GridView() override;

    Tk60DBGridColumns *Columns() const { return FColumns.get(); }
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *value);
    Tk60DBGridOptions Options() const { return FOptions; }
    void SetOptions(Tk60DBGridOptions value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont &value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);
    QColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(const QColor &value) { FFixedColor = value; viewport()->update(); }
    bool DefaultDrawing = true;
    // Fonts carry no colour here; the title text colour is kept beside them.
    QColor TitleFontColor;
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);

    TBiDiMode BiDiMode() const { return FBiDiMode; }
    // Stores the mode (right to left for all but bdLeftToRight) and
    // re-applies every column's language, also when the mode is unchanged.
    virtual void SetBiDiMode(TBiDiMode value);

    // The visible columns in display order.
    QList<Tk60Column *> VisibleColumns() const;
    Tk60Column *SelectedColumn() const;
    int SelectedIndex() const; // index in Columns, -1 when none
    void SetSelectedIndex(int columnIndex);

    Tk60GridCellColorEvent _OnCellColor;
    Tk60GridKeyEvent OnKeyDown, OnKeyUp;
    Tk60GridKeyPressEvent OnKeyPress;
    Tk60GridColumnEvent OnTitleClick, OnCellClick;
    // The selected column changes: OnColExit before (the pending edit already
    // written to its field), OnColEnter after.
    Tk60GridNotifyEvent OnColExit, OnColEnter;
    // A user dragged a column title to another place.
    Tk60GridMovedEvent OnColumnMoved;
    // After a data cell is drawn, with the data set on the cell's record;
    // OnDrawDataCell only while the grid shows its default columns.
    Tk60DrawDataCellEvent OnDrawDataCell;
    Tk60DrawColumnCellEvent OnDrawColumnCell;
    // The ellipsis button of a column's editor (or Ctrl+Enter in it).
    Tk60GridNotifyEvent OnEditButtonClick;
    Tk60GridNotifyEvent OnDblClick;

    // Moves the column at FromIndex of Columns to ToIndex, as dragging its
    // title does, and fires OnColumnMoved.
    void MoveColumn(int fromIndex, int toIndex);
    // The open in-place editor, if any.
    QWidget *InplaceEditor() const { return FEditor; }

    // Completes set-up: puts the grid's key handling in front of OnKeyDown.
    void Loaded();
    // Lays the grid out anew (columns, row heights).
    void LayoutChanged();
    // Sends a key to the grid's own handling, as if pressed.
    void SendKey(int key, Qt::KeyboardModifiers mods = {});

    // Tk60GridHost
    TBiDiMode GridBiDiMode() const override { return FBiDiMode; }
    TDataSet *GridDataSet() const override;
    QFont GridFont() const override { return font(); }
    QFont GridTitleFont() const override { return FTitleFont; }
    QColor GridFixedColor() const override { return FFixedColor; }
    bool GridLoading() const override { return FLoading; }
    void GridColumnChanged(Tk60Column *column) override;


protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Pops up the pop-up menu of the column shown in model column Section;
    // false when it has none.
    bool ShowColumnMenu(int section, const QPoint &globalPos);
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    // The grid's key-press step for a typed character: OnKeyPress may change
    // or swallow it; false when swallowed.
    bool KeyPress(QChar &ch);
    void changeEvent(QEvent *event) override;
    bool CancelingOnExit() const override { return FOptions & dgCancelOnExit; }
    void ExitCancelFailed(const std::exception &e) override;
    bool MultiSelecting() const override { return FOptions & dgMultiSelect; }
    void RecordMoveFailed(const std::exception &e, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void GridKeyDown(int &key, Qt::KeyboardModifiers mods);
    void TabNext(bool backwards);
    void DeleteSelected();
    // Data-link activation: lay out, then re-apply the language.
    virtual void LinkActive(bool active);

    friend class Tk60GridModel;
    friend class Tk60GridDelegate;
    friend class Tk60EllipsisEdit;

    std::unique_ptr<Tk60DBGridColumns> FColumns;
    class Tk60GridModel *FModel;
    QPointer<TDataSource> FDataSource;
    Tk60DBGridOptions FOptions;
    bool FReadOnly = false;
    QFont FTitleFont;
    QColor FColor;
    QColor FFixedColor;
    int FDefaultRowHeight = 24;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FLoading = false;
    Tk60GridKeyEvent FSavedKeyDown;
    bool FKeyHandlerInstalled = false;
    bool FInSetBiDi = false;
    bool FMovingSection = false;
    QPersistentModelIndex FLeaving; // the cell whose column is being left
    bool FCharPassed = false; // the key-press step has seen the character
    QPointer<QWidget> FEditor;
};

// The shared data-set model with the grid's columns: titles and the
// indicator in the headers, the column's alignment and font in the cells.
class Tk60GridModel : public TDataSetTableModel
{
    Q_OBJECT
public:
    explicit Tk60GridModel(Tk60GridView *grid);
    TField *FieldAt(int section) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Tk60Column *ColumnAt(int section) const;

protected:
    QList<const void *> ColumnKeys() const override;
    void EditFailed(const std::exception &e) override;

private:
    Tk60GridView *FGrid;
};

class Tk60GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit Tk60GridDelegate(Tk60GridView *grid);
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    Tk60GridView *FGrid;
};

class Tk60CustomDBGrid : public Tk60GridView
{
    Q_OBJECT
public:
    explicit Tk60CustomDBGrid(QWidget *parent = nullptr);
    QString About() const;
};

class Tk60DBGrid : public Tk60CustomDBGrid
{
    Q_OBJECT
public:
    explicit Tk60DBGrid(QWidget *parent = nullptr) : Tk60CustomDBGrid(parent) {}
};
