#include "Platform/Data/DataSetTableModel.h"

class TDataSetTableModel::TLink : public TDataLink {
public:
    explicit TLink(TDataSetTableModel *M) : FModel(M) {}

protected:
    void ActiveChanged() override { FModel->Reload(); }
    void DataSetChanged() override { FModel->Reload(); }
    void LayoutChanged() override { FModel->Reload(); }
    void EditingChanged() override { FModel->Reload(); }
    void DataSetScrolled(int) override
    {
        emit FModel->CurrentRowChanged(DataSet() ? DataSet()->DisplayCurrentRow() : -1);
    }
    void RecordChanged(TField *) override
    {
        TDataSet *D = DataSet();
        if (!D || FModel->FColumns.empty())
            return;
        const int Row = D->DisplayCurrentRow();
        if (Row >= 0 && Row < FModel->FRows)
            emit FModel->dataChanged(FModel->index(Row, 0), FModel->index(Row, int(FModel->FColumns.size()) - 1));
    }

private:
    TDataSetTableModel *FModel;
};

TDataSetTableModel::TDataSetTableModel(QObject *Parent)
    : QAbstractTableModel(Parent), FLink(std::make_unique<TLink>(this))
{
}

TDataSetTableModel::~TDataSetTableModel() = default;

void TDataSetTableModel::SetDataSource(TDataSource *S)
{
    FLink->SetDataSource(S);
    Reload();
}

TDataSource *TDataSetTableModel::DataSource() const { return FLink->DataSource(); }

TField *TDataSetTableModel::FieldAt(int Column) const
{
    return Column >= 0 && Column < int(FColumns.size()) ? FColumns[size_t(Column)] : nullptr;
}

int TDataSetTableModel::ColumnOf(const QString &FieldName) const
{
    for (size_t I = 0; I < FColumns.size(); ++I)
        if (FColumns[I]->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return int(I);
    return -1;
}

void TDataSetTableModel::Reload()
{
    std::vector<TField *> Cols;
    int Rows = 0;
    TDataSet *D = FLink->Active() ? FLink->DataSet() : nullptr;
    if (D) {
        for (TField *F : D->Fields())
            if (F->Visible())
                Cols.push_back(F);
        Rows = D->DisplayRowCount();
    }
    if (Cols == FColumns && Rows == FRows) {
        if (FRows > 0 && !FColumns.empty())
            emit dataChanged(index(0, 0), index(FRows - 1, int(FColumns.size()) - 1));
        return;
    }
    beginResetModel();
    FColumns = Cols;
    FRows = Rows;
    endResetModel();
}

int TDataSetTableModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : FRows; }

int TDataSetTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex &Index, int Role) const
{
    TDataSet *D = FLink->Active() ? FLink->DataSet() : nullptr;
    TField *F = FieldAt(Index.column());
    if (!D || !F || Index.row() < 0 || Index.row() >= FRows)
        return QVariant();
    try {
        switch (Role) {
        case Qt::DisplayRole: {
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
    TDataSet *D = FLink->Active() ? FLink->DataSet() : nullptr;
    TField *F = FieldAt(Index.column());
    if (!D || !F || Role != Qt::EditRole)
        return false;
    try {
        if (D->DisplayCurrentRow() != Index.row()) {
            D->CheckBrowseMode();
            D->SetRecNo(Index.row() + 1);
        }
        if (D->State() == dsBrowse) {
            if (DataSource() && !DataSource()->AutoEdit())
                return false;
            D->Edit();
        }
        if (Value.typeId() == QMetaType::QString)
            F->SetText(Value.toString());
        else
            F->SetValue(Value);
        return true;
    } catch (const std::exception &E) {
        FLastError = ExceptionText(E);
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
    if (F && D && D->CanModify() && !F->ReadOnly() && !F->Calculated() && !FLink->ReadOnly())
        Fl |= Qt::ItemIsEditable;
    return Fl;
}
