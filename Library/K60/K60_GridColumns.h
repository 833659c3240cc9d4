#pragma once
// Bilingual grid columns: every column carries its field binding, alignment
// and font per language, and its title carries caption and font per
// language. The language in force is the owning grid's reading order. Any
// grid that implements Tk60GridHost can own these columns (the generation-6
// grid and the skinned grid share them).

#include "Platform/Data/DataSet.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

class Tk60Column;
class Tk60DBGridColumns;

// The platform's four reading orders; Qt's layout direction is right to
// left for all but bdLeftToRight.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// What a column needs of the grid that owns it.
class Tk60GridHost
{
public:
    virtual ~Tk60GridHost() = default;
    virtual TBiDiMode GridBiDiMode() const = 0;
    virtual TDataSet *GridDataSet() const = 0; // nullptr without an open data set
    virtual QFont GridFont() const = 0;
    virtual QFont GridTitleFont() const = 0;
    virtual QColor GridFixedColor() const = 0;
    virtual bool GridLoading() const { return false; }
    // A column changed (nullptr: the whole layout).
    virtual void GridColumnChanged(Tk60Column *column) = 0;
};

enum Tk60ColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class Tk60ColumnTitle
{
public:
    explicit Tk60ColumnTitle(Tk60Column *column);

    Tk60Column *Column() const { return FColumn; }
    // In force (drawn).
    QString Caption() const;
    void SetCaption(const QString &value);
    QFont Font() const;
    void SetFont(const QFont &value);
    QColor Color() const;
    void SetColor(const QColor &value);
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);

    const QString &Caption_a() const { return FCaption_a; }
    const QString &Caption_e() const { return FCaption_e; }
    const QFont &Font_a() const { return FFont_a; }
    const QFont &Font_e() const { return FFont_e; }
    void SetCaption_a(const QString &value);
    void SetCaption_e(const QString &value);
    void SetFont_a(const QFont &value);
    void SetFont_e(const QFont &value);

    void ApplyLanguage();
    void Assign(const Tk60ColumnTitle &source);
    void RestoreDefaults();

    bool CaptionAssigned() const { return FCaptionAssigned; }
    bool FontAssigned() const { return FFontAssigned; }

private:
    Tk60Column *FColumn;
    QString FCaption;
    QFont FFont;
    QColor FColor;
    TAlignment FAlignment = taLeftJustify;
    QString FCaption_a, FCaption_e;
    QFont FFont_a, FFont_e;
    bool FCaptionAssigned = false, FFontAssigned = false, FColorAssigned = false,
         FAlignmentAssigned = false;
};

class Tk60BiDiColumnField
{
public:
    explicit Tk60BiDiColumnField(Tk60Column *column);

    const QString &FieldName_a() const { return FFieldName_a; }
    const QString &FieldName_e() const { return FFieldName_e; }
    TAlignment Align_a() const { return FAlign_a; }
    TAlignment Align_e() const { return FAlign_e; }
    const QFont &Font_a() const { return FFont_a; }
    const QFont &Font_e() const { return FFont_e; }
    void SetFieldName_a(const QString &value);
    void SetFieldName_e(const QString &value);
    void SetAlign_a(TAlignment value);
    void SetAlign_e(TAlignment value);
    void SetFont_a(const QFont &value);
    void SetFont_e(const QFont &value);

    void ApplyLanguage();
    // Copies the six members; applies nothing.
    void CopyFrom(const Tk60BiDiColumnField &source);

private:
    Tk60Column *FColumn;
    QString FFieldName_a, FFieldName_e;
    TAlignment FAlign_e = taLeftJustify;
    TAlignment FAlign_a = taRightJustify;
    QFont FFont_e, FFont_a;
};

class Tk60Column
{
public:
    Tk60Column(Tk60DBGridColumns *collection, bool stored);
    ~Tk60Column();
    Tk60Column(const Tk60Column &) = delete;
    Tk60Column &operator=(const Tk60Column &) = delete;

    Tk60DBGridColumns *Collection() const { return FCollection; }
    Tk60GridHost *Grid() const;
    int Index() const;

    // Binding: outside loading, with an open data set and a non-empty name,
    // the field of that name (no error when there is none).
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &value);
    TField *Field() const;

    QColor Color() const;
    void SetColor(const QColor &value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    QFont Font() const;
    void SetFont(const QFont &value);
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool value) { FExpanded = value; }
    QStringList &PickList() { return FPickList; }
    const QStringList &PickList() const { return FPickList; }
    unsigned DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(unsigned value) { FDropDownRows = value; }
    Tk60ColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(Tk60ColumnButtonStyle value) { FButtonStyle = value; }
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *value) { FPopupMenu = value; }
    bool Stored() const { return FStored; }

    Tk60ColumnTitle *Title() const { return FTitle; }
    Tk60BiDiColumnField *BiDiField() const { return FBiDiField; }
    // Copies the six members of value into the column's own settings.
    void SetBiDiField(const Tk60BiDiColumnField &value) { FBiDiField->CopyFrom(value); }

    // The text the title falls back to: the field's display name, else the
    // column's field name.
    QString DisplayName() const;

    void Assign(const Tk60Column &source);
    void RestoreDefaults();
    void Changed();

private:
    friend class Tk60DBGridColumns;
    friend class Tk60GridView; // records widths the user drags
    Tk60DBGridColumns *FCollection;
    QString FFieldName;
    QColor FColor;
    bool FColorAssigned = false;
    int FWidth = 64;
    Tk60ColumnTitle *FTitle;
    QFont FFont;
    bool FFontAssigned = false;
    QStringList FPickList;
    QPointer<QMenu> FPopupMenu;
    unsigned FDropDownRows = 7;
    Tk60ColumnButtonStyle FButtonStyle = cbsAuto;
    TAlignment FAlignment = taLeftJustify;
    bool FAlignmentAssigned = false;
    bool FReadOnly = false;
    bool FVisible = true;
    bool FExpanded = true;
    bool FStored;
    Tk60BiDiColumnField *FBiDiField;
};

class Tk60DBGridColumns
{
public:
    enum TColumnsState { csDefault, csCustomized };
    explicit Tk60DBGridColumns(Tk60GridHost *grid);
    ~Tk60DBGridColumns();

    Tk60GridHost *Grid() const { return FGrid; }
    int Count() const { return int(FItems.size()); }
    // Raises "List index out of bounds (i)" outside the collection.
    Tk60Column *GetColumn(int index) const;
    Tk60Column *operator[](int index) const { return GetColumn(index); }
    Tk60Column *Add(); // a stored column
    void Clear();
    void Remove(Tk60Column *column);
    // Moves the column at fromIndex to toIndex; the grid lays out anew.
    void Move(int fromIndex, int toIndex);
    TColumnsState State() const;
    // Customised: one stored column per field of the data set; default:
    // no columns (the grid then makes default ones).
    void SetState(TColumnsState value);
    // Default columns: one per visible field, not stored. Columns for the
    // same fields are kept as they are (a user's order and widths).
    void RebuildDefault();
    const QList<Tk60Column *> &Items() const { return FItems; }

private:
    friend class Tk60Column;
    Tk60GridHost *FGrid;
    QList<Tk60Column *> FItems;
};
