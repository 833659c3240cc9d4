/*
 * Resolves what a bilingual grid column shows: each getter returns the column's own value if one
 * was assigned, and otherwise falls back to the bound field or the owning grid. Setters end in
 * Changed(), which tells the grid unless it is loading. The Arabic and English pairs are kept
 * beside the values in force, and ApplyLanguage() copies the pair for the grid's mode over them
 * through the ordinary setters. The collection owns its columns and holds either stored columns or
 * default ones derived from the data set's visible fields; a column enters and leaves the list in
 * its own constructor and destructor.
 */
#include "Library/K60/K60_GridColumns.h"

#include <algorithm>
#include "Library/K11/K11_GridCore.h"
#include "Library/K60/K60.h"
#include "Platform/Data/Field.h"

namespace {

// True for bdRightToLeft alone. The two other right-to-left modes and a column without a grid give
// false.
bool IsRightToLeft(const Tk60Column *c)
{
    Tk60GridHost *g = c->Grid();
    return g && g->GridBiDiMode() == bdRightToLeft;
}

// The pairs follow the owning grid's mode: right to left is Arabic, any
// other mode English.
TGridLanguage Language(const Tk60Column *c)
{
    return !c->Grid() ? glNone : IsRightToLeft(c) ? glArabic : glEnglish;
}

} // namespace

// ---------------------------------------------------------------- title

Tk60ColumnTitle::Tk60ColumnTitle(Tk60Column *column) : FColumn(column)
{
    // FFontAssigned stays false here, so Font() keeps following the grid's title font although
    // FFont already holds a copy of it.
    FFont = Font();
    InitTitleLanguageFonts(FFont, FFont_a, FFont_e);
}

QString Tk60ColumnTitle::Caption() const
{
    if (FCaptionAssigned)
        return FCaption;
    return FColumn->DisplayName();
}

void Tk60ColumnTitle::SetCaption(const QString &value)
{
    // A default column writes its title through to the field's label.
    TField *f = FColumn->Field();
    // After the write-through FCaptionAssigned is still false, so Caption() reads the label back
    // through DisplayName(). While the grid is loading, Field() is null and even a default column
    // keeps the caption itself.
    if (!FColumn->Stored() && f) {
        f->SetDisplayLabel(value);
    } else {
        FCaption = value;
        FCaptionAssigned = true;
    }
    FColumn->Changed();
}

QFont Tk60ColumnTitle::Font() const
{
    if (FFontAssigned)
        return FFont;
    Tk60GridHost *g = FColumn->Grid();
    return g ? g->GridTitleFont() : QFont();
}

void Tk60ColumnTitle::SetFont(const QFont &value)
{
    FFont = value;
    // From here on the title no longer follows the grid's title font, even if the value set equals
    // it; RestoreDefaults() ends that.
    FFontAssigned = true;
    FColumn->Changed();
}

QColor Tk60ColumnTitle::Color() const
{
    if (FColorAssigned)
        return FColor;
    Tk60GridHost *g = FColumn->Grid();
    return g ? g->GridFixedColor() : QColor();
}

void Tk60ColumnTitle::SetColor(const QColor &value)
{
    FColor = value;
    FColorAssigned = true;
    FColumn->Changed();
}

TAlignment Tk60ColumnTitle::Alignment() const { return FAlignment; }

void Tk60ColumnTitle::SetAlignment(TAlignment value)
{
    FAlignment = value;
    FAlignmentAssigned = true;
    FColumn->Changed();
}

void Tk60ColumnTitle::SetCaption_a(const QString &value)
{
    // The lambda is the way into the value in force: it goes through SetCaption(), so the
    // write-through of default columns and the change notice apply here too.
    SetLanguageMember(FCaption_a, value, true, Language(FColumn),
                      [this](const QString &v) { SetCaption(v); });
}

void Tk60ColumnTitle::SetCaption_e(const QString &value)
{
    SetLanguageMember(FCaption_e, value, false, Language(FColumn),
                      [this](const QString &v) { SetCaption(v); });
}

void Tk60ColumnTitle::SetFont_a(const QFont &value)
{
    SetLanguageMember(FFont_a, value, true, Language(FColumn),
                      [this](const QFont &v) { SetFont(v); });
}

void Tk60ColumnTitle::SetFont_e(const QFont &value)
{
    SetLanguageMember(FFont_e, value, false, Language(FColumn),
                      [this](const QFont &v) { SetFont(v); });
}

// Caption and font switch together, and only if the caption for the mode is not blank; otherwise
// the title keeps what it shows. In bdRightToLeftNoAlign and bdRightToLeftReadingOnly neither
// branch runs.
void Tk60ColumnTitle::ApplyLanguage()
{
    Tk60GridHost *g = FColumn->Grid();
    if (!g)
        return;
    if (g->GridBiDiMode() == bdRightToLeft && !K60::TextIsBlank(FCaption_a)) {
        SetCaption(FCaption_a);
        SetFont(FFont_a);
    } else if (g->GridBiDiMode() == bdLeftToRight && !K60::TextIsBlank(FCaption_e)) {
        SetCaption(FCaption_e);
        SetFont(FFont_e);
    }
}

// Copies just the values assigned in the source, so a value assigned only here survives. Members
// are written directly, which avoids SetCaption() changing the field's label and gives one notice
// instead of four. The language pairs are left alone.
void Tk60ColumnTitle::Assign(const Tk60ColumnTitle &source)
{
    if (source.FAlignmentAssigned) {
        FAlignment = source.FAlignment;
        FAlignmentAssigned = true;
    }
    if (source.FColorAssigned) {
        FColor = source.FColor;
        FColorAssigned = true;
    }
    if (source.FCaptionAssigned) {
        FCaption = source.FCaption;
        FCaptionAssigned = true;
    }
    if (source.FFontAssigned) {
        FFont = source.FFont;
        FFontAssigned = true;
    }
    FColumn->Changed();
}

void Tk60ColumnTitle::RestoreDefaults()
{
    // Dropping the flags is enough for caption, font and colour: their getters then ignore the old
    // values, which stay in the members.
    FCaptionAssigned = FFontAssigned = FColorAssigned = FAlignmentAssigned = false;
    FColumn->Changed();
}

// ---------------------------------------------------------------- field settings

Tk60BiDiColumnField::Tk60BiDiColumnField(Tk60Column *column) : FColumn(column)
{
    // Both fonts are a snapshot of the column's font at creation. A later change of the grid's
    // font does not reach them, and ApplyLanguage() will assign the snapshot to the column.
    FFont_e = FFont_a = column->Font();
}

void Tk60BiDiColumnField::SetFieldName_a(const QString &value)
{
    SetLanguageMember(FFieldName_a, value, true, Language(FColumn),
                      [this](const QString &v) { FColumn->SetFieldName(v); });
}

void Tk60BiDiColumnField::SetFieldName_e(const QString &value)
{
    SetLanguageMember(FFieldName_e, value, false, Language(FColumn),
                      [this](const QString &v) { FColumn->SetFieldName(v); });
}

void Tk60BiDiColumnField::SetAlign_a(TAlignment value)
{
    SetLanguageMember(FAlign_a, value, true, Language(FColumn),
                      [this](TAlignment v) { FColumn->SetAlignment(v); });
}

void Tk60BiDiColumnField::SetAlign_e(TAlignment value)
{
    SetLanguageMember(FAlign_e, value, false, Language(FColumn),
                      [this](TAlignment v) { FColumn->SetAlignment(v); });
}

void Tk60BiDiColumnField::SetFont_a(const QFont &value)
{
    SetLanguageMember(FFont_a, value, true, Language(FColumn),
                      [this](const QFont &v) { FColumn->SetFont(v); });
}

void Tk60BiDiColumnField::SetFont_e(const QFont &value)
{
    SetLanguageMember(FFont_e, value, false, Language(FColumn),
                      [this](const QFont &v) { FColumn->SetFont(v); });
}

void Tk60BiDiColumnField::ApplyLanguage()
{
    // Without a grid there is no mode, and the test below would choose the English set by default.
    if (!FColumn->Grid())
        return;
    const bool ar = IsRightToLeft(FColumn);
    // The name must come first: SetAlignment() on a default column writes to the field bound at
    // that moment, so the other order would align the previous language's field. There is no blank
    // check, so an empty name leaves the column unbound.
    FColumn->SetFieldName(ar ? FFieldName_a : FFieldName_e);
    FColumn->SetFont(ar ? FFont_a : FFont_e);
    FColumn->SetAlignment(ar ? FAlign_a : FAlign_e);
}

void Tk60BiDiColumnField::CopyFrom(const Tk60BiDiColumnField &source)
{
    FFieldName_a = source.FFieldName_a;
    FFieldName_e = source.FFieldName_e;
    FAlign_a = source.FAlign_a;
    FAlign_e = source.FAlign_e;
    FFont_a = source.FFont_a;
    FFont_e = source.FFont_e;
}

// ---------------------------------------------------------------- column

Tk60Column::Tk60Column(Tk60DBGridColumns *collection, bool stored)
    : FCollection(collection), FStored(stored)
{
    if (collection)
        collection->FItems.append(this);
    // Both helpers call back into this column for its font and grid, so they are created in the
    // body, once FCollection and the flags are initialised.
    FTitle = new Tk60ColumnTitle(this);
    FBiDiField = new Tk60BiDiColumnField(this);
}

Tk60Column::~Tk60Column()
{
    // An owner that deletes columns in bulk sets FCollection to null first, so this step is
    // skipped and its list is not touched again.
    if (FCollection)
        FCollection->FItems.removeAll(this);
    delete FBiDiField;
    delete FTitle;
}

Tk60GridHost *Tk60Column::Grid() const { return FCollection ? FCollection->Grid() : nullptr; }

int Tk60Column::Index() const { return FCollection ? int(FCollection->FItems.indexOf(const_cast<Tk60Column *>(this))) : -1; }

void Tk60Column::SetFieldName(const QString &value)
{
    FFieldName = value;
    Changed();
}

TField *Tk60Column::Field() const
{
    Tk60GridHost *g = Grid();
    // The field is looked up anew on each call and not cached, so no pointer is left over when the
    // data set or the name changes.
    if (!g || FFieldName.isEmpty() || g->GridLoading())
        return nullptr;
    TDataSet *ds = g->GridDataSet();
    return ds ? ds->FindField(FFieldName) : nullptr;
}

QColor Tk60Column::Color() const
{
    if (FColorAssigned)
        return FColor;
    // An invalid colour means that the column has none of its own.
    return QColor();
}

void Tk60Column::SetColor(const QColor &value)
{
    FColor = value;
    FColorAssigned = true;
    Changed();
}

void Tk60Column::SetWidth(int value)
{
    FWidth = value;
    Changed();
}

QFont Tk60Column::Font() const
{
    if (FFontAssigned)
        return FFont;
    Tk60GridHost *g = Grid();
    return g ? g->GridFont() : QFont();
}

void Tk60Column::SetFont(const QFont &value)
{
    FFont = value;
    FFontAssigned = true;
    Changed();
}

TAlignment Tk60Column::Alignment() const
{
    if (FAlignmentAssigned)
        return FAlignment;
    if (TField *f = Field())
        return f->Alignment();
    return taLeftJustify;
}

void Tk60Column::SetAlignment(TAlignment value)
{
    TField *f = Field();
    // FAlignmentAssigned is left unset on this path, so Alignment() goes on reading the field.
    if (!FStored && f) {
        f->SetAlignment(value); // a default column writes through to its field
    } else {
        FAlignment = value;
        FAlignmentAssigned = true;
    }
    Changed();
}

void Tk60Column::SetReadOnly(bool value)
{
    FReadOnly = value;
    Changed();
}

void Tk60Column::SetVisible(bool value)
{
    FVisible = value;
    // Showing or hiding a column alters the set of columns laid out, hence nullptr for the whole
    // layout. Unlike Changed(), this also notifies while the grid is loading.
    if (Grid())
        Grid()->GridColumnChanged(nullptr);
}

QString Tk60Column::DisplayName() const
{
    return DefaultTitleCaption(Field(), FFieldName);
}

// Colour, font and alignment are copied only if assigned in the source; the other settings
// overwrite this column's. FStored and the bilingual field settings are not copied; SetBiDiField()
// does that for the latter.
void Tk60Column::Assign(const Tk60Column &source)
{
    FFieldName = source.FFieldName;
    if (source.FColorAssigned) {
        FColor = source.FColor;
        FColorAssigned = true;
    }
    FWidth = source.FWidth;
    if (source.FFontAssigned) {
        FFont = source.FFont;
        FFontAssigned = true;
    }
    if (source.FAlignmentAssigned) {
        FAlignment = source.FAlignment;
        FAlignmentAssigned = true;
    }
    FReadOnly = source.FReadOnly;
    FTitle->Assign(*source.FTitle);
    FDropDownRows = source.FDropDownRows;
    FButtonStyle = source.FButtonStyle;
    FPickList = source.FPickList;
    FPopupMenu = source.FPopupMenu;
    FVisible = source.FVisible;
    FExpanded = source.FExpanded;
    Changed();
}

void Tk60Column::RestoreDefaults()
{
    // Only values with an assigned flag fall back to the field or grid; width, visibility,
    // read-only state and the pick list stay.
    FColorAssigned = FFontAssigned = FAlignmentAssigned = false;
    FTitle->RestoreDefaults();
    Changed();
}

void Tk60Column::Changed()
{
    Tk60GridHost *g = Grid();
    // Grid() is null once the column is detached, so changes made then go unreported.
    if (g && !g->GridLoading())
        g->GridColumnChanged(this);
}

// ---------------------------------------------------------------- collection

Tk60DBGridColumns::Tk60DBGridColumns(Tk60GridHost *grid) : FGrid(grid) {}

Tk60DBGridColumns::~Tk60DBGridColumns()
{
    // Detach first so the columns do not report to a dying grid.
    const QList<Tk60Column *> items = FItems;
    FItems.clear();
    for (Tk60Column *c : items) {
        c->FCollection = nullptr;
        delete c;
    }
}

Tk60Column *Tk60DBGridColumns::GetColumn(int index) const
{
    if (index < 0 || index >= FItems.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems.at(index);
}

Tk60Column *Tk60DBGridColumns::Add()
{
    // The first own column replaces the default ones (the next layout would
    // otherwise rebuild the defaults and free the new column with them).
    if (State() == csDefault) {
        const QList<Tk60Column *> defaults = FItems;
        FItems.clear();
        for (Tk60Column *d : defaults) {
            d->FCollection = nullptr;
            delete d;
        }
    }
    // The constructor appends the column to FItems. Its field name is still empty, so it is bound
    // to nothing until SetFieldName().
    auto *c = new Tk60Column(this, true);
    if (FGrid)
        FGrid->GridColumnChanged(nullptr);
    return c;
}

void Tk60DBGridColumns::Remove(Tk60Column *column)
{
    // A null or foreign pointer is ignored. The membership test must precede the delete, whose
    // destructor takes the column off the list.
    if (FItems.contains(column)) {
        delete column;
        if (FGrid)
            FGrid->GridColumnChanged(nullptr);
    }
}

void Tk60DBGridColumns::Clear()
{
    // The list is emptied and each column detached before its delete, so no destructor searches or
    // alters FItems during the loop.
    const QList<Tk60Column *> items = FItems;
    FItems.clear();
    for (Tk60Column *c : items) {
        c->FCollection = nullptr;
        delete c;
    }
    if (FGrid)
        FGrid->GridColumnChanged(nullptr);
}

Tk60DBGridColumns::TColumnsState Tk60DBGridColumns::State() const
{
    // The first column decides for all, so stored and default columns must not be mixed. An empty
    // collection counts as default, for example after Clear().
    return !FItems.isEmpty() && FItems.first()->Stored() ? csCustomized : csDefault;
}

void Tk60DBGridColumns::SetState(TColumnsState value)
{
    Clear();
    if (value == csCustomized) {
        // Without a data set no stored column is made here, and an empty list still reads as
        // csDefault.
        TDataSet *ds = FGrid ? FGrid->GridDataSet() : nullptr;
        if (ds)
            for (TField *f : ds->Fields())
                if (f->Visible()) {
                    auto *c = new Tk60Column(this, true);
                    c->SetFieldName(f->FieldName());
                }
    } else {
        RebuildDefault();
    }
    if (FGrid)
        FGrid->GridColumnChanged(nullptr);
}

void Tk60DBGridColumns::Move(int fromIndex, int toIndex)
{
    // These calls serve only as range checks: a bad index throws before anything is moved.
    GetColumn(fromIndex);
    GetColumn(toIndex);
    if (fromIndex == toIndex)
        return;
    // The column ends up at toIndex and those between close up: with A, B, C, moving 0 to 2 gives
    // B, C, A.
    FItems.move(fromIndex, toIndex);
    if (FGrid)
        FGrid->GridColumnChanged(nullptr);
}

void Tk60DBGridColumns::RebuildDefault()
{
    if (State() == csCustomized)
        return;
    TDataSet *ds = FGrid ? FGrid->GridDataSet() : nullptr;
    QStringList wanted;
    if (ds)
        for (TField *f : ds->Fields())
            if (f->Visible())
                wanted.append(f->FieldName().toLower());
    QStringList have;
    for (Tk60Column *c : FItems)
        have.append(c->FFieldName.toLower());
    // Names are compared in lower case and sorted, so order does not count: fields ID, Name match
    // columns dragged to Name, ID, and the columns survive with their widths. With one field more
    // or fewer, all are rebuilt. No visible fields at all also goes on to the rebuild, which
    // empties the list.
    if (!wanted.isEmpty() && wanted.size() == have.size()) {
        std::sort(wanted.begin(), wanted.end());
        std::sort(have.begin(), have.end());
        if (wanted == have)
            return;
    }
    const QList<Tk60Column *> items = FItems;
    FItems.clear();
    for (Tk60Column *c : items) {
        c->FCollection = nullptr;
        delete c;
    }
    if (!ds)
        return;
    for (TField *f : ds->Fields())
        if (f->Visible()) {
            auto *c = new Tk60Column(this, false);
            // The name is set directly, not through SetFieldName(), so a rebuild sends the grid no
            // change notice.
            c->FFieldName = f->FieldName();
        }
}
