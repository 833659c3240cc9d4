/*
 * Presents a data set as a Qt table, with visible fields as columns and display rows as rows, so a
 * record being inserted has a row too. Data link events come in through a nested link, which
 * brings the cached column keys and row count up to date through Reload and then re-emits the
 * event as a model signal. Reads borrow a row without moving the data set, while writes make the
 * row current and put it into edit state first. The bookmark list at the end keeps a selection as
 * record identities rather than row numbers.
 */
#include "Platform/Data/DataSetTableModel.h"

#include <algorithm>

// Handlers that can change the table's shape call Reload before emitting, so a listener already
// sees the new rows and columns. Scrolls and record changes leave the cache alone.
class TDataSetTableModel::TLink : public TDataLink {
public:
    explicit TLink(TDataSetTableModel *M) : FModel(M) {}

protected:
    void ActiveChanged() override
    {
        FModel->Reload();
        emit FModel->ActiveChanged(Active());
    }
    void DataSetChanged() override
    {
        FModel->Reload();
        emit FModel->DataSetChanged();
    }
    void LayoutChanged() override
    {
        FModel->Reload();
        emit FModel->DataLayoutChanged();
    }
    void EditingChanged() override
    {
        FModel->Reload();
        emit FModel->EditingChanged();
    }
    void DataSetScrolled(int) override
    {
        emit FModel->CurrentRowChanged(DataSet() ? DataSet()->DisplayCurrentRow() : -1);
    }
    void RecordChanged(TField *) override
    {
        TDataSet *D = DataSet();
        // The cached FRows may differ from the data set's count at this moment, so the row is
        // checked against it before indexes are made. RecordChanged is emitted even when no cell
        // is repainted.
        if (D && !FModel->FKeys.isEmpty()) {
            const int Row = D->DisplayCurrentRow();
            if (Row >= 0 && Row < FModel->FRows)
                emit FModel->dataChanged(FModel->index(Row, 0), FModel->index(Row, int(FModel->FKeys.size()) - 1));
        }
        emit FModel->RecordChanged();
    }

private:
    TDataSetTableModel *FModel;
};

TDataSetTableModel::TDataSetTableModel(QObject *Parent)
    : QAbstractTableModel(Parent), FLink(std::make_unique<TLink>(this))
{
}

// Defined here because destroying the link needs the complete TLink type, which exists only in
// this source file.
TDataSetTableModel::~TDataSetTableModel() = default;

void TDataSetTableModel::SetDataSource(TDataSource *S)
{
    FLink->SetDataSource(S);
    Reload();
}

TDataSource *TDataSetTableModel::DataSource() const { return FLink->DataSource(); }

// Null for a closed data set as well as a missing one, so callers treat both as an empty table.
TDataSet *TDataSetTableModel::ActiveDataSet() const { return FLink->Active() ? FLink->DataSet() : nullptr; }

bool TDataSetTableModel::LinkReadOnly() const { return FLink->ReadOnly(); }

TField *TDataSetTableModel::FieldAt(int Column) const
{
    return static_cast<TField *>(const_cast<void *>(ColumnKey(Column)));
}

int TDataSetTableModel::ColumnOf(const QString &FieldName) const
{
    for (int I = 0; I < FKeys.size(); ++I)
        if (TField *F = FieldAt(I); F && F->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

QList<const void *> TDataSetTableModel::ColumnKeys() const
{
    // Hidden fields take no column: with A, B hidden and C, field C is column 1.
    QList<const void *> Keys;
    if (TDataSet *D = ActiveDataSet())
        for (TField *F : D->Fields())
            if (F->Visible())
                Keys.append(F);
    return Keys;
}

void TDataSetTableModel::Reload()
{
    const QList<const void *> Keys = ColumnKeys();
    TDataSet *D = ActiveDataSet();
    const int Rows = D ? D->DisplayRowCount() : 0;
    // A model reset makes views drop their selection and indexes, so it happens only when the
    // columns or row count differ. Otherwise the same cells are just announced as changed.
    if (Keys != FKeys || Rows != FRows) {
        beginResetModel();
        FKeys = Keys;
        FRows = Rows;
        endResetModel();
        return;
    }
    if (FRows > 0 && !FKeys.isEmpty())
        emit dataChanged(index(0, 0), index(FRows - 1, int(FKeys.size()) - 1));
    if (FRows > 0)
        emit headerDataChanged(Qt::Vertical, 0, FRows - 1);
}

void TDataSetTableModel::Reset()
{
    beginResetModel();
    FKeys = ColumnKeys();
    TDataSet *D = ActiveDataSet();
    FRows = D ? D->DisplayRowCount() : 0;
    endResetModel();
}

QList<TBookmark> TDataSetTableModel::BookmarksOfRows(QList<int> Rows) const
{
    QList<TBookmark> Out;
    TDataSet *D = ActiveDataSet();
    if (!D || Rows.isEmpty())
        return Out;
    // Rows is a by-value copy, so sorting leaves the caller's list alone; rows 4, 1 are visited as
    // record numbers 2, 5.
    std::sort(Rows.begin(), Rows.end());
    // A bookmark names the current record: visit each row quietly, come back.
    D->DisableControls();
    try {
        const TBookmark Saved = D->GetBookmark();
        for (int R : Rows) {
            D->SetRecNo(R + 1);
            Out.append(D->GetBookmark());
        }
        // With no current record beforehand there is no position to return to.
        if (Saved != InvalidBookmark)
            D->GotoBookmark(Saved);
    } catch (...) {
        D->EnableControls();
        throw;
    }
    D->EnableControls();
    return Out;
}

int TDataSetTableModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : FRows; }

int TDataSetTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FKeys.size());
}

QVariant TDataSetTableModel::data(const QModelIndex &Index, int Role) const
{
    TDataSet *D = ActiveDataSet();
    TField *F = FieldAt(Index.column());
    if (!D || !F || Index.row() < 0 || Index.row() >= FRows)
        return QVariant();
    try {
        switch (Role) {
        case Qt::DisplayRole: {
            // The returned value is built before Scope is destroyed, so the field still reads the
            // borrowed row at that point.
            TDataSet::TRowScope Scope(D, Index.row());
            return F->DisplayText();
        }
        case Qt::EditRole: {
            TDataSet::TRowScope Scope(D, Index.row());
            return F->Text();
        }
        case FieldValueRole: {
            TDataSet::TRowScope Scope(D, Index.row());
            return F->Value();
        }
        case FieldRole:
            return QVariant::fromValue(static_cast<void *>(F));
        case Qt::TextAlignmentRole: {
            const Qt::Alignment A = F->Alignment() == taRightJustify ? Qt::AlignRight
                                    : F->Alignment() == taCenter     ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft;
            return QVariant::fromValue(A | Qt::AlignVCenter);
        }
        default:
            return QVariant();
        }
    } catch (const std::exception &) {
        return QVariant(); // a failing OnGetText must not break painting
    }
}

bool TDataSetTableModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    FLastError.clear();
    TDataSet *D = ActiveDataSet();
    TField *F = FieldAt(Index.column());
    if (!D || !F || Role != Qt::EditRole)
        return false;
    try {
        // Moving to another row first posts or cancels the record being left. A write to the
        // current row skips this, so several cells can be changed within one edit.
        if (D->DisplayCurrentRow() != Index.row()) {
            D->CheckBrowseMode();
            D->SetRecNo(Index.row() + 1);
        }
        if (D->State() == dsBrowse) {
            // With AutoEdit off, the write is refused without an error text, and FLastError stays
            // empty.
            if (DataSource() && !DataSource()->AutoEdit())
                return false;
            D->Edit();
        }
        // Strings go in as text, as an editor delivers them; other types, including an invalid
        // QVariant, are assigned as values. The record is not posted here.
        if (Value.typeId() == QMetaType::QString)
            F->SetText(Value.toString());
        else
            F->SetValue(Value);
        return true;
    } catch (const std::exception &E) {
        // Stored before EditFailed is raised, so whatever reacts to it can already read the
        // message.
        FLastError = ExceptionText(E);
        EditFailed(E);
        return false;
    }
}

QVariant TDataSetTableModel::headerData(int Section, Qt::Orientation O, int Role) const
{
    if (Role != Qt::DisplayRole)
        return QVariant();
    if (O == Qt::Horizontal) {
        TField *F = FieldAt(Section);
        return F ? QVariant(F->DisplayLabel()) : QVariant();
    }
    return Section + 1;
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags Fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    TField *F = FieldAt(Index.column());
    TDataSet *D = FLink->DataSet();
    // AutoEdit is not considered here, so a cell flagged editable can still be refused by setData.
    if (F && D && D->CanModify() && !F->ReadOnly() && !F->Calculated() && !FLink->ReadOnly())
        Fl |= Qt::ItemIsEditable;
    return Fl;
}

// ---------------------------------------------------------------- bookmarks

TBookmarkList::TBookmarkList(TDataSet *DataSet, QList<TBookmark> Items) : FDataSet(DataSet), FItems(std::move(Items))
{
    // Without an open data set there is no current order to sort by, and the items stay as given.
    if (FDataSet && FDataSet->Active())
        FDataSet->SortBookmarks(FItems);
}

int TBookmarkList::Find(TBookmark Bookmark) const
{
    // A bookmark is the record's identity: equal numbers, no look into the
    // data set (whose order may have changed since the list was made).
    return int(FItems.indexOf(Bookmark));
}

bool TBookmarkList::CurrentRowSelected() const
{
    return FDataSet && FDataSet->Active() && Find(FDataSet->GetBookmark()) >= 0;
}
