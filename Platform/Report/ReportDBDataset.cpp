/*
 * Feeds a report from a live client data set without disturbing whatever else follows its cursor.
 * Reads go to the data set by field name, and an unbound or closed one walks as if it had no
 * records. SaveCursor notes the position and disables the controls before a walk; RestoreCursor
 * undoes both, and the destructor enables the controls if no restore came. The binding is a
 * QPointer, so it turns null when the data set is destroyed.
 */
#include "Platform/Report/ReportDBDataset.h"

#include "Platform/Data/DataSet.h"
#include "Platform/Data/Field.h"

TfrxDBDataset::TfrxDBDataset(const QString &AUserName, TDataSet *ADataSet) : TfrxDataSet(AUserName), FDataSet(ADataSet)
{
}

TfrxDBDataset::~TfrxDBDataset()
{
    if (FControlsDisabled && FDataSet)
        FDataSet->EnableControls();
}

void TfrxDBDataset::SetDataSet(TDataSet *ADataSet)
{
    FDataSet = ADataSet;
}

TDataSet *TfrxDBDataset::DataSet() const
{
    return FDataSet.data();
}

bool TfrxDBDataset::Usable() const
{
    return FDataSet && FDataSet->Active();
}

void TfrxDBDataset::First()
{
    if (Usable())
        FDataSet->First();
}

void TfrxDBDataset::Next()
{
    if (Usable())
        FDataSet->Next();
}

bool TfrxDBDataset::Eof() const
{
    return !Usable() || FDataSet->Eof();
}

int TfrxDBDataset::RecordCount() const
{
    return Usable() ? FDataSet->RecordCount() : 0;
}

QStringList TfrxDBDataset::FieldNames() const
{
    QStringList Names;
    if (FDataSet)
        for (TField *F : FDataSet->Fields())
            Names << F->FieldName();
    return Names;
}

bool TfrxDBDataset::HasField(const QString &Field) const
{
    return FDataSet && FDataSet->FindField(Field);
}

TField *TfrxDBDataset::FieldOf(const QString &Field) const
{
    TField *F = FDataSet ? FDataSet->FindField(Field) : nullptr;
    if (!F)
        throw EReportError(QStringLiteral("Field '%1' not found in '%2'").arg(Field, UserName));
    return F;
}

QVariant TfrxDBDataset::Value(const QString &Field) const
{
    // The field is looked up before the open check, so a wrong name raises even on a closed data
    // set, while a right name there gives an invalid QVariant.
    TField *F = FieldOf(Field);
    return Usable() ? F->Value() : QVariant();
}

QString TfrxDBDataset::DisplayText(const QString &Field) const
{
    TField *F = FieldOf(Field);
    return Usable() ? F->DisplayText() : QString();
}

bool TfrxDBDataset::IsBlobField(const QString &Field) const
{
    TField *F = FDataSet ? FDataSet->FindField(Field) : nullptr;
    return F && F->IsBlob();
}

QByteArray TfrxDBDataset::BlobData(const QString &Field) const
{
    TField *F = FieldOf(Field);
    return (Usable() && !F->IsNull()) ? F->AsBytes() : QByteArray();
}

void TfrxDBDataset::SaveCursor()
{
    // A card prints the record where it stands: the cursor never moves, so
    // nothing is saved and no scroll event follows the preparation.
    if (!Usable() || (RangeBegin == rbCurrent && RangeEnd == reCurrent))
        return;
    FSavedBookmark = FDataSet->GetBookmark();
    // The flag pairs one DisableControls with one EnableControls, even when SaveCursor runs twice
    // before a restore.
    if (!FControlsDisabled) {
        FDataSet->DisableControls();
        FControlsDisabled = true;
    }
}

void TfrxDBDataset::RestoreCursor()
{
    // The jump back is made only when the cursor really moved, and before EnableControls, so that
    // controls do not follow it.
    if (FDataSet && FDataSet->Active() && FSavedBookmark >= 0 && FDataSet->BookmarkValid(FSavedBookmark) &&
        FDataSet->GetBookmark() != FSavedBookmark)
        FDataSet->GotoBookmark(FSavedBookmark);
    if (FControlsDisabled && FDataSet)
        FDataSet->EnableControls();
    FControlsDisabled = false;
    FSavedBookmark = -1;
}
