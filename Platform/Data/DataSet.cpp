/*
 * Holds table rows in memory as typed columns and gives a cursor over them. A row is a slot number
 * shared by the columns and FStatus; FNatural lists the slots in stored order, and FView is the
 * filtered and sorted selection in which FCur points. Opening turns a packet into columns, after
 * which edits gather in FBuffer until Post writes them to a slot and re-places it in the view.
 * With logging on, FOriginal and FChangeOrder remember changes for Delta, MergeChanges and
 * CancelUpdates. Movement goes through CheckBrowseMode first, which posts or cancels a pending
 * edit, and data sources learn of changes through DataEvent.
 */
#include "Platform/Data/DataSet.h"

#include "Platform/Data/DataPacket.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Data/FilterExpression.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <set>
#include <cstring>
#include <exception>

// A unique index's live rows ordered by key (then by slot, so equal keys
// can sit side by side until the clash is found): a post looks up its
// key by halving instead of comparing with every row.
struct TDataSet::TUniqueIndex {
    // Wraps a set of column values so that the set can tell a search by values from a search by
    // slot number.
    struct TProbe {
        const std::vector<QVariant> *Values;
    };
    // Orders slots by key for the set. is_transparent and the TProbe overloads let equal_range
    // search with values that are not stored in a slot yet.
    struct TLess {
        using is_transparent = void;
        const TDataSet *D;
        const std::vector<TIndexKey> *Keys;
        bool operator()(int A, int B) const
        {
            const int R = D->CompareSlots(*Keys, A, B);
            // The slot number breaks ties, because std::set would take two rows with equal keys
            // for one and drop the second. Slots 3 and 7 with the same key both stay, 3 first.
            return R != 0 ? R < 0 : A < B;
        }
        // Compares the key alone, without the slot tie-break, so rows with the searched key form
        // one contiguous range. Its result must agree in sign with CompareSlots, or the halving
        // search goes astray.
        int Probe(const TProbe &P, int Slot) const
        {
            for (const TIndexKey &K : *Keys) {
                const int R = D->CompareValues(K, (*P.Values)[size_t(K.Column)], D->FColumns[size_t(K.Column)].Get(size_t(Slot), K.Type));
                if (R != 0)
                    return R;
            }
            return 0;
        }
        bool operator()(const TProbe &P, int Slot) const { return Probe(P, Slot) < 0; }
        bool operator()(int Slot, const TProbe &P) const { return Probe(P, Slot) > 0; }
    };
    // Rows keeps a pointer to this object's own Keys, so the object must stay at its address.
    // FUnique therefore holds it through unique_ptr and hands over the pointer instead of moving
    // the struct.
    TUniqueIndex(const TDataSet *D, QString Sig, std::vector<TIndexKey> K)
        : Signature(std::move(Sig)), Keys(std::move(K)), Rows(TLess{D, &Keys})
    {
    }
    QString Signature;
    std::vector<TIndexKey> Keys;
    std::set<int, TLess> Rows;
};

// Needed whenever row values change without UniqueRemove and UniqueAdd around the change, since
// the sets would then be out of order. CheckUnique builds what it needs again on the next post.
void TDataSet::DropUnique() const { FUnique.clear(); }

// ------------------------------------------------------------- life

TDataSet::TDataSet(QObject *Owner) : QObject(Owner) {}

// The list is copied first, so a source that unregisters itself while being told does not disturb
// the loop. The data set owns its field objects and deletes them here.
TDataSet::~TDataSet()
{
    const auto Sources = FDataSources;
    for (TDataSource *S : Sources)
        S->DataSetDestroyed();
    for (TField *F : FFields)
        delete F;
}

// Does not return: callers rely on the throw to end their own path. In a data set named Orders the
// text becomes "Orders: Key violation."
void TDataSet::Error(const QString &Message) const
{
    const QString N = objectName();
    throw EDatabaseError(N.isEmpty() ? Message : N + QStringLiteral(": ") + Message);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive() const
{
    if (Active())
        Error(QStringLiteral("Cannot perform this operation on an open dataset"));
}

// Raises while an edit is pending, unlike CheckBrowseMode, which ends the edit by posting or
// cancelling it.
void TDataSet::CheckBrowse() const
{
    CheckActive();
    if (FState != dsBrowse)
        Error(QStringLiteral("Dataset is being edited"));
}

// ------------------------------------------------------------- fields

TField *TDataSet::FindField(const QString &Name) const
{
    // A plain scan that ignores case; with duplicate names the first field wins.
    for (TField *F : FFields)
        if (F->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return F;
    return nullptr;
}

// Never returns null: an unknown name raises, so callers may use the result without a test.
TField *TDataSet::FieldByName(const QString &Name) const
{
    TField *F = FindField(Name);
    if (!F)
        Error(QStringLiteral("Field '%1' not found").arg(Name));
    return F;
}

QStringList TDataSet::FieldNames() const
{
    QStringList L;
    for (TField *F : FFields)
        L << F->FieldName();
    return L;
}

// Adds a field defined by the program, which makes the field list persistent: the next open then
// matches packet fields to this list instead of building the list from the packet. The checks come
// before the allocation, so a refused field leaves nothing behind.
TField *TDataSet::AddField(const QString &FieldName, TFieldType DataType, int Size, TFieldKind Kind,
                           const QString &ComponentName)
{
    CheckInactive();
    if (FieldName.trimmed().isEmpty())
        Error(QStringLiteral("Field name missing"));
    if (DataType == ftUnknown)
        Error(QStringLiteral("Field '%1' is of an unknown type").arg(FieldName));
    // Comes before the duplicate test, so that a program's field may take the name of one that was
    // only made from earlier data.
    DropDefaultFields();
    if (FindField(FieldName))
        Error(QStringLiteral("Duplicate field name '%1'").arg(FieldName));
    // Unnamed components are not compared, so more than one field may go without a component name.
    if (!ComponentName.isEmpty())
        for (TField *F : FFields)
            if (F->Name().compare(ComponentName, Qt::CaseInsensitive) == 0)
                Error(QStringLiteral("A component named %1 already exists").arg(ComponentName));
    TField *F = new TField(this, FieldName, DataType, Size, Kind);
    F->SetName(ComponentName);
    FFields.push_back(F);
    FDefaultField.push_back(false);
    FPersistent = true;
    return F;
}

// Maps a class name, in whatever case, to a field type and adds a data field of it. An unknown
// class gives null instead of an error. Size counts only for the classes marked as sized:
// TIntegerField with Size 10 is added with size 0.
TField *TDataSet::AddFieldOfClass(const QString &ClassName, const QString &FieldName, int Size,
                                  const QString &ComponentName)
{
    static const struct {
        const char *Name;
        TFieldType Type;
        bool Sized;
    } Classes[] = {
        {"TStringField", ftString, true},     {"TWideStringField", ftWideString, true},
        {"TMemoField", ftMemo, false},        {"TWideMemoField", ftWideMemo, false},
        {"TWordField", ftWord, false},        {"TSmallintField", ftSmallint, false},
        {"TBooleanField", ftBoolean, false},  {"TIntegerField", ftInteger, false},
        {"TLargeintField", ftLargeint, false}, {"TAutoIncField", ftAutoInc, false},
        {"TFloatField", ftFloat, false},      {"TCurrencyField", ftCurrency, false},
        {"TBCDField", ftBCD, true},           {"TDateField", ftDate, false},
        {"TTimeField", ftTime, false},        {"TDateTimeField", ftDateTime, false},
        {"TBlobField", ftBlob, false},        {"TGraphicField", ftGraphic, false},
    };
    for (const auto &C : Classes)
        if (ClassName.compare(QLatin1String(C.Name), Qt::CaseInsensitive) == 0)
            return AddField(FieldName, C.Type, C.Sized ? Size : 0, fkData, ComponentName);
    return nullptr;
}

// Deletes the field object, so pointers to it end here. A field that is not in this data set is
// ignored.
void TDataSet::RemoveField(TField *F)
{
    CheckInactive();
    const auto It = std::find(FFields.begin(), FFields.end(), F);
    if (It == FFields.end())
        return;
    // FDefaultField runs parallel to FFields. The position is worked out from the iterator before
    // FFields.erase makes that iterator invalid.
    FDefaultField.erase(FDefaultField.begin() + (It - FFields.begin()));
    FFields.erase(It);
    delete F;
    // The list stays persistent as long as one field defined by the program is left.
    FPersistent = std::find(FDefaultField.begin(), FDefaultField.end(), false) != FDefaultField.end();
}

// With the persistent mark gone, the next open makes its fields from the packet again.
void TDataSet::ClearFields()
{
    CheckInactive();
    for (TField *F : FFields)
        delete F;
    FFields.clear();
    FDefaultField.clear();
    FPersistent = false;
}

void TDataSet::DropDefaultFields()
{
    // Fields made from the last data give way once the program defines its own.
    for (size_t I = FFields.size(); I-- > 0;) {
        // The loop runs from the back, so an erase shifts only entries already visited and both
        // lists stay in step.
        if (FDefaultField[I]) {
            delete FFields[I];
            FFields.erase(FFields.begin() + long(I));
            FDefaultField.erase(FDefaultField.begin() + long(I));
        }
    }
}

// ------------------------------------------------------------- open/close

void TDataSet::SetActive(bool Value)
{
    if (Value)
        Open();
    else
        Close();
}

// Hands out a copy of the pending packet; Open drops the pending one once it has the copy. With
// nothing pending it raises, so Open never goes on without data.
TDataPacket TDataSet::FetchPacket()
{
    if (FPendingPacket)
        return *FPendingPacket;
    Error(QStringLiteral("Missing data provider or data packet"));
}

// Opening an open data set does nothing and fires no events. BeforeOpen runs before the source of
// the data is chosen, and AfterOpen only if DoOpen succeeded.
void TDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen);
    if (FPendingTable) {
        // The table is taken out of the member before use, so it serves one open only, even if
        // DoOpen raises.
        const std::unique_ptr<TPacketTable> T = std::move(FPendingTable);
        DoOpen(std::move(*T));
    } else {
        TDataPacket P = FetchPacket();
        FPendingPacket.reset();
        DoOpen(PacketTableOf(P));
    }
    Fire(AfterOpen);
}

// Leaves the packet in FPendingPacket for Open to pick up through FetchPacket. An open data set is
// closed first, which discards its pending edit.
void TDataSet::OpenWithPacket(const TDataPacket &Packet)
{
    if (Active())
        Close();
    FPendingPacket = std::make_unique<TDataPacket>(Packet);
    try {
        Open();
    } catch (...) {
        // BeforeOpen may raise before the packet is used up; left in place, it would be opened by
        // a later, unrelated Open.
        FPendingPacket.reset();
        throw;
    }
}

// Like OpenWithPacket, but the table is moved all the way into DoOpen, so its columns can be taken
// over without a copy.
void TDataSet::OpenWithTable(TPacketTable &&Table)
{
    if (Active())
        Close();
    FPendingTable = std::make_unique<TPacketTable>(std::move(Table));
    try {
        Open();
    } catch (...) {
        FPendingTable.reset();
        throw;
    }
}

void TDataSet::LoadFromPacket(const TDataPacket &Packet) { OpenWithPacket(Packet); }

// The definition a data field stands for.
static TFieldDef DefOf(const TField *F)
{
    // ReadOnly is not carried over here; GetPacket fills it in itself.
    TFieldDef D;
    D.Name = F->FieldName();
    D.DataType = F->DataType();
    D.Size = F->Size();
    D.Required = F->Required();
    D.InKey = F->InKey();
    return D;
}

// Opens an empty packet made from the definitions. FFieldDefs takes precedence when it has
// entries; otherwise the data fields serve. Calculated and lookup fields are left out of the
// packet because they have no data in it, yet they are enough to pass the check for missing
// definitions.
void TDataSet::CreateDataSet()
{
    TDataPacket P;
    if (FFieldDefs.Count() > 0) {
        P.Fields = FFieldDefs.Items();
    } else {
        for (TField *F : FFields)
            if (F->FieldKind() == fkData)
                P.Fields.append(DefOf(F));
    }
    if (P.Fields.isEmpty() && FFields.empty())
        Error(QStringLiteral("Field definitions missing"));
    OpenWithPacket(P);
}

// Resets what is known about rows but leaves the columns themselves in place, so EmptyDataSet can
// keep the structure. Cached indexes and ranks refer to slot numbers and must go together with the
// rows.
void TDataSet::ClearRows()
{
    DropUnique();
    FRankValid = false;
    FStatus.clear();
    FOriginal.clear();
    FChangeOrder.clear();
    FNatural.clear();
    FView.clear();
    FCur = -1;
    FBof = FEof = true;
}

// Puts storage back to the closed state. The value -1 means "none" for the edit slot, the insert
// row, the borrowed slot and the calculating slot.
void TDataSet::ResetStorage()
{
    FColumns.clear();
    ClearRows();
    FBuffer.clear();
    FEditSlot = -1;
    FInsertRow = -1;
    FBorrowed = -1;
    FCalcSlot = -1;
}

// Matches field objects to the packet's definitions. Without persistent fields the list is rebuilt
// in packet order, reusing old objects of the same name and type. With persistent fields the list
// stays as the program made it, and a data field that the packet lacks or stores in another kind
// raises.
void TDataSet::BindFields(const QList<TFieldDef> &Defs)
{
    if (!FPersistent) {
        // Keep the field objects a reopen with the same columns would make
        // again, so controls holding them stay valid.
        std::vector<TField *> Keep;
        std::vector<bool> KeepDefault;
        QHash<QString, size_t> Existing; // by folded name: a packet may have tens of thousands of fields
        for (size_t I = 0; I < FFields.size(); ++I)
            Existing.insert(FFields[I]->FieldName().toCaseFolded(), I);
        for (const TFieldDef &D : Defs) {
            TField *Old = nullptr;
            const auto It = Existing.constFind(D.Name.toCaseFolded());
            // An entry is null once an earlier definition has claimed it, so a second definition
            // with the same name gets a field object of its own.
            if (It != Existing.constEnd() && FFields[*It] && FFields[*It]->DataType() == D.DataType)
                Old = FFields[*It];
            if (Old) {
                // Claimed objects leave the old list here; what remains in it is deleted after the
                // loop, where deleting null does nothing.
                FFields[*It] = nullptr;
                Old->FSize = D.Size;
                Old->FRequired = D.Required;
                Old->FInKey = D.InKey;
                Old->FReadOnly = D.ReadOnly;
                Keep.push_back(Old);
            } else {
                TField *F = new TField(this, D.Name, D.DataType, D.Size, fkData);
                F->FRequired = D.Required;
                F->FInKey = D.InKey;
                F->FReadOnly = D.ReadOnly;
                if (D.DataType == ftBCD && D.Precision > 0)
                    F->FPrecision = D.Precision;
                Keep.push_back(F);
            }
            // Fields made from data are marked as default ones, so the first AddField by the
            // program removes them.
            KeepDefault.push_back(true);
        }
        for (TField *F : FFields)
            delete F;
        FFields = Keep;
        FDefaultField = KeepDefault;
    } else {
        for (TField *F : FFields) {
            // Calculated and lookup fields have no counterpart in the packet, so they are not
            // looked for.
            if (F->FieldKind() != fkData)
                continue;
            int Found = -1;
            for (int I = 0; I < Defs.size() && Found < 0; ++I)
                if (Defs[I].Name.compare(F->FieldName(), Qt::CaseInsensitive) == 0)
                    Found = I;
            if (Found < 0)
                Error(QStringLiteral("Field '%1' not found").arg(F->FieldName()));
            // The types may differ as long as both are stored in the same kind; DoOpen converts
            // the values where a column cannot be taken over as it is.
            if (StorageKindOf(Defs[Found].DataType) != StorageKindOf(F->DataType()))
                Error(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                          .arg(F->FieldName(), FieldTypeName(F->DataType()), FieldTypeName(Defs[Found].DataType)));
            // The packet can add the key mark but does not take away one the program set.
            if (Defs[Found].InKey)
                F->FInKey = true;
        }
    }
    FFieldDefs.Assign(Defs);
}

// Turns a packet into open storage: binds the fields, moves or converts the columns, sets row
// states and the change log, then calculates, checks the active index and builds the view. P is
// used up, as its columns are moved out. If calculation, the index check or the view fails, the
// data set ends inactive and without storage.
void TDataSet::DoOpen(TPacketTable &&P)
{
    ResetStorage();
    BindFields(P.Fields);
    // Turns positions into a name list and skips those out of range: with fields A, B and C, the
    // positions 2, 0 give "C;A". Names still fit when the program's fields stand in another order.
    auto NamesOf = [&](const QList<int> &Positions) {
        QStringList L;
        for (int I : Positions)
            if (I >= 0 && I < P.Fields.size())
                L << P.Fields[I].Name;
        return L.join(u';');
    };
    FDefaultOrder = NamesOf(P.DefaultOrder);
    FPrimaryKey = NamesOf(P.PrimaryKey);
    QHash<QString, int> ByName;
    // Runs backwards because insert replaces an earlier entry, so of two fields with the same name
    // the first one ends up in the table.
    for (int I = P.Fields.size() - 1; I >= 0; --I)
        ByName.insert(P.Fields[I].Name.toCaseFolded(), I);
    for (const QString &N : SplitFieldNames(FPrimaryKey))
        if (TField *F = FindField(N))
            F->FInKey = true;
    // Columns for data and calculated fields, taken over whole from the
    // packet where the storage matches.
    const size_t N = P.RecordCount;
    // Guards against moving the same packet column out twice when two fields carry the same name.
    std::vector<bool> Taken(size_t(P.Fields.size()), false);
    std::vector<TField *> ColField;
    try {
        for (TField *F : FFields) {
            // Lookup fields store nothing; a column of -1 makes the storage methods here leave
            // them out.
            if (F->FieldKind() == fkLookup) {
                F->FColumn = -1;
                continue;
            }
            F->FColumn = int(FColumns.size());
            // A calculated field gets -1 even if the packet has a field of that name, so it starts
            // with empty cells and is filled by OnCalcFields.
            const int S = F->FieldKind() == fkData ? ByName.value(F->FieldName().toCaseFolded(), -1) : -1;
            TColumn C;
            C.Kind = StorageKindOf(F->DataType());
            // The column is taken over whole only when the storage is the same and it is exactly N
            // long. Otherwise the values are converted one by one, and null cells stay as Resize
            // made them.
            if (S >= 0 && !Taken[size_t(S)] && SameStorage(P.Fields[S].DataType, F->DataType()) &&
                P.Columns[size_t(S)].Size() == N) {
                Taken[size_t(S)] = true;
                C = std::move(P.Columns[size_t(S)]);
                C.Kind = StorageKindOf(F->DataType());
            } else {
                C.Resize(N);
                if (S >= 0) {
                    const TDataColumn &From = P.Columns[size_t(S)];
                    for (size_t R = 0; R < N && R < From.Size(); ++R)
                        if (!From.IsNull(R))
                            C.Set(R, F->Convert(From.Get(R, P.Fields[S].DataType)));
                }
            }
            FColumns.push_back(std::move(C));
            ColField.push_back(F);
        }
    } catch (...) {
        // Columns built so far would not match the fields or FStatus, so they are dropped before
        // the error goes on.
        ResetStorage();
        throw;
    }
    // Records that are no row of their own (earlier versions of a changed
    // row) stay as unused slots.
    FStatus.assign(N, ssGone);
    FNatural.reserve(P.Rows.size());
    // Row.Record doubles as the slot number, so slots follow the record order of the file while
    // FNatural follows the order of Rows.
    for (const TPacketTable::TRow &Row : P.Rows) {
        const size_t Slot = size_t(Row.Record);
        FNatural.push_back(Row.Record);
        if (!P.HasLog) {
            FStatus[Slot] = ssUnmodified;
            continue;
        }
        FStatus[Slot] = Row.Status == usModified   ? ssModified
                        : Row.Status == usInserted ? ssInserted
                        : Row.Status == usDeleted  ? ssDeleted
                                                   : ssUnmodified;
        // The earlier values are copied out of the original's record. For a modified row with
        // Record 5 and Original 4, slot 5 becomes ssModified, FOriginal[5] gets the values of slot
        // 4, and slot 4 stays ssGone.
        if ((Row.Status == usModified || Row.Status == usDeleted) && Row.Original >= 0) {
            std::vector<QVariant> Orig(FColumns.size());
            // ColField gives the field of a column. FFields cannot be indexed by column number,
            // because lookup fields take no column.
            for (size_t C = 0; C < FColumns.size(); ++C)
                Orig[C] = FColumns[C].Get(size_t(Row.Original), ColField[C]->DataType());
            FOriginal[Row.Record] = std::move(Orig);
        }
    }
    if (P.HasLog)
        for (int R : P.ChangeOrder)
            if (R >= 0 && size_t(R) < P.Rows.size() && P.Rows[size_t(R)].Status != usUnmodified)
                FChangeOrder.push_back(P.Rows[size_t(R)].Record);
    // The state must be browse before the steps below: writing a calculated value raises on a
    // closed data set, and CheckUniqueIndex returns without checking one.
    FState = dsBrowse;
    FModified = false;
    // The chosen index may have been removed from the definitions in the meantime; the order then
    // falls back as ActiveKeys decides.
    if (!FIndexName.isEmpty() && !FIndexDefs.Find(FIndexName))
        FIndexName.clear();
    try {
        // Calculated values come first, since the index check, the filter and the order below may
        // use them.
        if (OnCalcFields)
            for (int S : FNatural)
                CalcSlot(S);
        if (!FDefaultOrder.isEmpty()) {
            try {
                // Called only for its checks; the keys themselves are built again by ActiveKeys.
                KeysFor(FDefaultOrder, QString(), QString(), false, false);
            } catch (const EDatabaseError &) {
                FDefaultOrder.clear(); // an order over fields that cannot be ordered: the file's order
            }
        }
        if (!FIndexName.isEmpty())
            CheckUniqueIndex(*FIndexDefs.Find(FIndexName));
        RebuildView();
    } catch (...) {
        FState = dsInactive;
        ResetStorage();
        throw;
    }
    // RebuildView keeps the old position where it can, but a fresh open starts at the first row.
    // FBof is true there even with rows, while FEof is true only for an empty view.
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
}

// A pending edit is thrown away, not posted, because ResetStorage clears the buffer. The field
// objects survive, so controls and code can go on holding them until the next open.
void TDataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose);
    FState = dsInactive;
    ResetStorage();
    FModified = false;
    DataEvent(deUpdateState);
    Fire(AfterClose);
}

// Removes the rows together with the change log, so the removed rows do not show up as deletions
// in Delta. The fields and the open state stay.
void TDataSet::EmptyDataSet()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        Cancel();
    for (TColumn &C : FColumns) {
        C.Clear();
    }
    ClearRows();
    DataEvent(deDataSetChange);
}

// Sources hear of real changes only; setting the current state again sends nothing.
void TDataSet::SetState(TDataSetState S)
{
    if (FState == S)
        return;
    FState = S;
    DataEvent(deUpdateState);
}

// ------------------------------------------------------------- reading

int TDataSet::ReadingSlot() const
{
    // Decides where field reads come from, in this order: a borrowed slot, the slot being
    // calculated, the edit buffer, the current row. The result is a slot number, -2 for the edit
    // buffer, or another negative number for no record. A borrowed slot has to come first so that
    // other rows can be read during an edit.
    if (FBorrowed != -1)
        return FBorrowed;
    if (FCalcSlot != -1)
        return FCalcSlot;
    if (FState == dsEdit || FState == dsInsert)
        return -2;
    if (FCur >= 0 && FCur < int(FView.size()))
        return FView[size_t(FCur)];
    return -1;
}

// Does no checks: F must have a column, which lookup fields lack, and Slot must exist.
QVariant TDataSet::SlotValue(int Slot, const TField *F) const
{
    return FColumns[size_t(F->FColumn)].Get(size_t(Slot), F->DataType());
}

// Reads null when the data set is closed, when there is no record, and for a field without a
// column.
QVariant TDataSet::GetFieldData(const TField *F) const
{
    if (!Active() || F->FColumn < 0)
        return QVariant();
    const int Slot = ReadingSlot();
    if (Slot == -2)
        return FBuffer[size_t(F->FColumn)];
    if (Slot < 0)
        return QVariant();
    return SlotValue(Slot, F);
}

// Gives the value before the logged change. If a row was loaded with 3 and posted with 5 under
// logging, the result is 3 even while 7 stands in the edit buffer; without a logged change it is
// the stored value. Inserted rows read null, as nothing was there before.
QVariant TDataSet::GetOldFieldData(const TField *F) const
{
    if (!Active() || F->FColumn < 0)
        return QVariant();
    int Slot = ReadingSlot();
    // The buffer holds new values, so an edit looks at the stored row behind it, and an insert has
    // none.
    if (Slot == -2)
        Slot = FState == dsEdit ? FEditSlot : -1;
    if (Slot < 0)
        return QVariant();
    const auto It = FOriginal.find(Slot);
    if (It != FOriginal.end())
        return It->second[size_t(F->FColumn)];
    if (FStatus[size_t(Slot)] == ssInserted)
        return QVariant();
    return SlotValue(Slot, F);
}

// Values are placed by column number, the same layout as FBuffer and the FOriginal entries, so the
// three can be exchanged with WriteSlot.
void TDataSet::ReadSlot(int Slot, std::vector<QVariant> &Values) const
{
    Values.resize(FColumns.size());
    for (TField *F : FFields)
        if (F->FColumn >= 0)
            Values[size_t(F->FColumn)] = SlotValue(Slot, F);
}

// Values must have an entry for each column, calculated ones included, in the layout ReadSlot
// produces.
void TDataSet::WriteSlot(int Slot, const std::vector<QVariant> &Values)
{
    for (size_t C = 0; C < FColumns.size(); ++C)
        FColumns[C].Set(size_t(Slot), Values[C]);
}

// Grows the columns and FStatus together, as they must stay equally long. A slot freed by Delete
// is not reused, so bookmarks and log entries cannot come to mean another row while the storage
// lives. The caller still has to add the slot to FNatural and the view.
int TDataSet::NewSlot()
{
    const size_t N = FStatus.size();
    for (TColumn &C : FColumns)
        C.Resize(N + 1);
    FStatus.push_back(ssUnmodified);
    return int(N);
}

// ------------------------------------------------------------- writing

void TDataSet::SetFieldData(TField *F, const QVariant &V)
{
    // Writes go to the edit buffer, never straight to a stored row, except for calculated fields
    // while OnCalcFields runs. Fields without a column are ignored silently.
    CheckActive();
    if (F->FColumn < 0)
        return;
    const bool Calc = F->Calculated();
    if (FCalcSlot != -1) {
        // Inside OnCalcFields only calculated fields take values.
        if (!Calc)
            Error(QStringLiteral("Field '%1' cannot be modified").arg(F->FieldName()));
        // The value -2 means that the calculation runs for the edit buffer and not for a stored
        // row.
        if (FCalcSlot == -2)
            FBuffer[size_t(F->FColumn)] = V;
        else
            FColumns[size_t(F->FColumn)].Set(size_t(FCalcSlot), V);
        return;
    }
    if (FState != dsEdit && FState != dsInsert)
        Error(QStringLiteral("Dataset not in edit or insert mode"));
    // Only data and lookup kinds are held to ReadOnly here; a calculated field may be set while
    // editing.
    if (!Calc && F->ReadOnly())
        Error(QStringLiteral("Field '%1' cannot be modified").arg(F->FieldName()));
    QVariant &Slot = FBuffer[size_t(F->FColumn)];
    const QVariant Old = Slot;
    // The new value is stored before OnValidate runs, so the handler sees it when it reads the
    // field. A refusal puts the old value back and sends no change event.
    Slot = V;
    if (F->OnValidate) {
        try {
            F->OnValidate(F);
        } catch (...) {
            FBuffer[size_t(F->FColumn)] = Old;
            throw;
        }
    }
    // A calculated value alone does not mark the record as modified, so CheckBrowseMode would
    // cancel such a record instead of posting it. Recalculating before the event lets controls
    // read matching values.
    if (!Calc) {
        FModified = true;
        CalcBuffer();
    }
    DataEvent(deFieldChange, F);
    if (F->OnChange)
        F->OnChange(F);
}

// Calculated cells are set to null first, so a value from an earlier run does not survive when the
// handler leaves the field alone. Without a handler the stored values are not touched.
void TDataSet::CalcSlot(int Slot)
{
    if (!OnCalcFields)
        return;
    bool Any = false;
    for (TField *F : FFields)
        if (F->Calculated()) {
            Any = true;
            FColumns[size_t(F->FColumn)].Set(size_t(Slot), QVariant());
        }
    if (Any)
        RunCalcFields(Slot);
}

// Runs OnCalcFields for Slot (-2: the edit buffer) in the calculating state.
void TDataSet::RunCalcFields(int Slot)
{
    // Both the slot and the state are saved and put back on either way out; a leftover FCalcSlot
    // would redirect later reads and block writes to data fields.
    const int Saved = FCalcSlot;
    const TDataSetState SavedState = FState;
    FCalcSlot = Slot;
    FState = dsCalcFields;
    try {
        OnCalcFields(this);
    } catch (...) {
        FCalcSlot = Saved;
        FState = SavedState;
        throw;
    }
    FCalcSlot = Saved;
    FState = SavedState;
}

// Does the same as CalcSlot for the edit buffer. During a running calculation it returns at once,
// so a handler cannot start a second one.
void TDataSet::CalcBuffer()
{
    if (!OnCalcFields || FCalcSlot != -1)
        return;
    bool Any = false;
    for (TField *F : FFields)
        if (F->Calculated()) {
            Any = true;
            FBuffer[size_t(F->FColumn)] = QVariant();
        }
    if (Any)
        RunCalcFields(-2);
}

void TDataSet::RecalcFields()
{
    CheckActive();
    // The sets must be dropped before the first value changes, because they are ordered by the
    // values now in the columns.
    DropUnique(); // an index may hold calculated fields
    for (size_t S = 0; S < FStatus.size(); ++S)
        if (FStatus[S] != ssGone && FStatus[S] != ssDeleted)
            CalcSlot(int(S));
    if (FState == dsEdit || FState == dsInsert)
        CalcBuffer();
    DataEvent(deDataSetChange);
}

// ------------------------------------------------------------- navigation

void TDataSet::DoBeforeScroll() { Fire(BeforeScroll); }

void TDataSet::DoAfterScroll() { Fire(AfterScroll); }

// CheckBrowseMode must come before the view is looked at, since posting may add or move rows and a
// refused record stops the move with an exception.
void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    // For an empty view this gives -1, the mark for no current row.
    FCur = int(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

// Moves by up to Distance rows and returns the steps really taken. With 5 rows and FCur 3, a
// distance of 4 stops at 4, sets FEof and returns 1; one more Next returns 0 and leaves FEof set.
// Landing exactly on the last row does not set FEof, so a loop until the end still handles that
// row.
int TDataSet::MoveBy(int Distance)
{
    CheckActive();
    CheckBrowseMode();
    if (Distance == 0 || FView.empty()) {
        if (FView.empty())
            FBof = FEof = true;
        return 0;
    }
    DoBeforeScroll();
    const int N = int(FView.size());
    int Target = FCur + Distance;
    if (Distance > 0) {
        FBof = false;
        if (Target >= N) {
            Target = N - 1;
            FEof = true;
        } else {
            FEof = false;
        }
    } else {
        FEof = false;
        if (Target < 0) {
            Target = 0;
            FBof = true;
        } else {
            FBof = false;
        }
    }
    const int Moved = Target - FCur;
    FCur = Target;
    // At either end the flags may change without a move; the scroll event and AfterScroll are then
    // left out, though BeforeScroll has already fired.
    if (Moved != 0) {
        DataEvent(deDataSetScroll);
        DoAfterScroll();
    }
    return Moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Counts from 1 in the current view, not in stored order; -1 stands for closed, inserting or no
// row.
int TDataSet::RecNo() const
{
    if (!Active() || FState == dsInsert || FCur < 0)
        return -1;
    return FCur + 1;
}

void TDataSet::SetRecNo(int Value)
{
    CheckActive();
    CheckBrowseMode();
    if (FView.empty())
        return;
    // Out-of-range numbers go to the nearest row: with 10 rows, 25 leads to index 9 and 0 to index
    // 0.
    const int Target = std::clamp(Value - 1, 0, int(FView.size()) - 1);
    if (Target == FCur) {
        FBof = FEof = false;
        return;
    }
    DoBeforeScroll();
    FCur = Target;
    FBof = FEof = false;
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

// A record being inserted counts as a row of its own although it is not in FView yet.
int TDataSet::DisplayRowCount() const
{
    if (!Active())
        return 0;
    return int(FView.size()) + (FState == dsInsert ? 1 : 0);
}

int TDataSet::DisplayCurrentRow() const
{
    if (!Active())
        return -1;
    // FCur still points at the row that was current before the insert, so the display position
    // comes from FInsertRow.
    if (FState == dsInsert)
        return FInsertRow;
    return FCur;
}

// Makes field reads deliver another display row for the life of the object, without moving the
// cursor or sending events. Row counts as in DisplayRowCount, so it includes a record being
// inserted.
TDataSet::TRowScope::TRowScope(TDataSet *D, int Row) : FDataSet(D), FSaved(D->FBorrowed)
{
    if (D->FState == dsInsert) {
        if (Row == D->FInsertRow) {
            D->FBorrowed = -1; // the new record's buffer
            // A borrowed slot of -1 would read the buffer only through the
            // edit state, which is in force.
            return;
        }
        // Rows below the new record are shown one place lower than they stand in FView. With
        // FInsertRow 2, display row 3 is FView[2], while row 1 is FView[1].
        if (Row > D->FInsertRow)
            --Row;
    } else if (D->FState == dsEdit && Row == D->FCur) {
        // The row being edited is read from the buffer, so unposted input shows.
        D->FBorrowed = -1;
        return;
    }
    // The mark for a missing row cannot be -1, since ReadingSlot takes that as "nothing borrowed"
    // and would go on to the current record.
    if (Row < 0 || Row >= int(D->FView.size()))
        D->FBorrowed = -3; // no record: every field reads null
    else
        D->FBorrowed = D->FView[size_t(Row)];
}

// Restores the slot borrowed before, not simply -1, so nested scopes work as long as they end in
// reverse order.
TDataSet::TRowScope::~TRowScope() { FDataSet->FBorrowed = FSaved; }

// ------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    // A bookmark is the slot number, so it stays good across sorting and filtering but not across
    // a reopen, which numbers the slots anew.
    if (!Active() || FCur < 0 || FState == dsInsert)
        return InvalidBookmark;
    return FView[size_t(FCur)];
}

// Scans the view; -1 means the row is filtered out, deleted or unknown.
int TDataSet::ViewPosOf(int Slot) const
{
    for (size_t I = 0; I < FView.size(); ++I)
        if (FView[I] == Slot)
            return int(I);
    return -1;
}

void TDataSet::GotoBookmark(TBookmark B)
{
    CheckActive();
    CheckBrowseMode();
    // Looked up after CheckBrowseMode, because a post may have moved rows. If the record is not in
    // the view, the error comes before the cursor has moved.
    const int Pos = B < 0 ? -1 : ViewPosOf(int(B));
    if (Pos < 0)
        Error(QStringLiteral("Record not found"));
    DoBeforeScroll();
    FCur = Pos;
    FBof = FEof = false;
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

// A row hidden by the filter counts as invalid, matching what GotoBookmark accepts.
bool TDataSet::BookmarkValid(TBookmark B) const
{
    return Active() && B >= 0 && ViewPosOf(int(B)) >= 0;
}

void TDataSet::SortBookmarks(QList<TBookmark> &Items) const
{
    // Positions looked up once, not by a scan per comparison.
    std::vector<int> Pos(FStatus.size(), -1);
    for (size_t I = 0; I < FView.size(); ++I)
        Pos[size_t(FView[I])] = int(I);
    // Bookmarks outside the view get -1 and so sort ahead of the visible rows, ordered among
    // themselves by number.
    auto PosOf = [&](TBookmark B) { return B >= 0 && size_t(B) < Pos.size() ? Pos[size_t(B)] : -1; };
    std::stable_sort(Items.begin(), Items.end(), [&](TBookmark A, TBookmark B) {
        const int PA = PosOf(A), PB = PosOf(B);
        return PA != PB ? PA < PB : A < B;
    });
}

// Compares by view position, with invalid bookmarks first. Two scans per call make SortBookmarks
// the better choice for lists.
int TDataSet::CompareBookmarks(TBookmark A, TBookmark B) const
{
    if (A == B)
        return 0;
    if (A < 0)
        return -1;
    if (B < 0)
        return 1;
    const int PA = ViewPosOf(int(A)), PB = ViewPosOf(int(B));
    return PA < PB ? -1 : PA > PB ? 1 : 0;
}

// ------------------------------------------------------------- editing

void TDataSet::Insert()
{
    StartInsert(false);
}

void TDataSet::Append()
{
    StartInsert(true);
}

// A new record before the current one, or after the last one (AtEnd).
void TDataSet::StartInsert(bool AtEnd)
{
    // Prepares the new record in the buffer only; no slot exists until Post, so Cancel has no row
    // to undo.
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        Error(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeInsert);
    DoBeforeScroll();
    // One null per column, with default values laid over it. They bypass SetFieldData, so they
    // fire no field events and do not mark the record as modified.
    FBuffer.assign(FColumns.size(), QVariant());
    for (TField *F : FFields)
        if (F->FColumn >= 0 && F->DefaultExpression().isValid())
            FBuffer[size_t(F->FColumn)] = F->Convert(F->DefaultExpression());
    // With 4 rows and the cursor on index 2, Insert gives 2 and Append gives 4; an empty view
    // gives 0. Post uses this position to find the record's natural place.
    FInsertRow = AtEnd ? int(FView.size()) : FCur < 0 ? 0 : FCur;
    FEditSlot = -1;
    // Set before the handlers run, since SetFieldData accepts values only in edit or insert state.
    // FModified is cleared at the same point, so values that OnNewRecord sets through SetFieldData
    // do count as changes.
    FState = dsInsert;
    FModified = false;
    try {
        CalcBuffer();
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        // No event has gone to the sources yet, so returning to browse state quietly is enough.
        FState = dsBrowse;
        FBuffer.clear();
        throw;
    }
    if (AtEnd) {
        FBof = false;
        FEof = true;
    }
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    Fire(AfterInsert);
    DoAfterScroll();
}

// Does nothing if an edit is already running and turns into an insert when there is no row to
// edit. The row is copied into the buffer, and the stored one stays untouched until Post.
void TDataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        return;
    if (FView.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        Error(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeEdit);
    // Kept apart from FCur, so that Post writes to the row that was opened for editing.
    FEditSlot = FView[size_t(FCur)];
    ReadSlot(FEditSlot, FBuffer);
    FState = dsEdit;
    FModified = false;
    DataEvent(deUpdateState);
    DataEvent(deRecordChange);
    Fire(AfterEdit);
}

// Asks the data sources to hand over input still held in controls. DataEvent lets this event pass
// even while controls are disabled.
void TDataSet::UpdateRecord()
{
    if (FState != dsEdit && FState != dsInsert)
        Error(QStringLiteral("Dataset not in edit or insert mode"));
    DataEvent(deUpdateRecord);
}

// Looks at the buffer, so it belongs before the record is stored. An empty text counts as a value
// here; only null is refused. Read-only fields are left out, since SetFieldData would not accept a
// value for them.
void TDataSet::CheckRequired()
{
    for (TField *F : FFields) {
        if (F->FieldKind() != fkData || !F->Required() || F->ReadOnly())
            continue;
        const QVariant &V = FBuffer[size_t(F->FColumn)];
        if (!V.isValid() || V.isNull()) {
            // The focus event goes out before the error, so a control can already show the field
            // when the message appears.
            DataEvent(deFocusControl, F);
            Error(QStringLiteral("Field '%1' must have a value").arg(F->DisplayLabel()));
        }
    }
}

// Compares two loose values by the field's storage kind, with null lowest and two nulls equal. It
// ignores K.Desc, which suits its callers here: Delta and MatchKeys only ask about equality, and
// the unique indexes are built with ascending keys.
int TDataSet::CompareValues(const TIndexKey &K, const QVariant &A, const QVariant &B) const
{
    const bool NA = !A.isValid(), NB = !B.isValid();
    if (NA || NB)
        return NA == NB ? 0 : NA ? -1 : 1;
    switch (StorageKindOf(K.Type)) {
    case TStorageKind::Text:
        return A.toString().compare(B.toString(), K.CaseIns ? Qt::CaseInsensitive : Qt::CaseSensitive);
    case TStorageKind::Float: {
        const double X = A.toDouble(), Y = B.toDouble();
        return X < Y ? -1 : X > Y ? 1 : 0;
    }
    case TStorageKind::Bytes: {
        const QByteArray X = A.toByteArray(), Y = B.toByteArray();
        return X < Y ? -1 : Y < X ? 1 : 0;
    }
    case TStorageKind::Decimal:
        return CompareExact(A, B);
    // Integer storage also covers dates, times and date-times, whose variants need their own
    // comparison below.
    case TStorageKind::Int: break;
    }
    if (K.Type == ftDate)
        return A.toDate() < B.toDate() ? -1 : B.toDate() < A.toDate() ? 1 : 0;
    if (K.Type == ftTime)
        return A.toTime() < B.toTime() ? -1 : B.toTime() < A.toTime() ? 1 : 0;
    if (K.Type == ftDateTime)
        return A.toDateTime() < B.toDateTime() ? -1 : B.toDateTime() < A.toDateTime() ? 1 : 0;
    const qint64 X = A.typeId() == QMetaType::Bool ? A.toBool() : A.toLongLong();
    const qint64 Y = B.typeId() == QMetaType::Bool ? B.toBool() : B.toLongLong();
    return X < Y ? -1 : X > Y ? 1 : 0;
}

// Must run while the slot still holds its old values, because the set finds the entry by comparing
// the columns. After a write the search could end at the wrong place and leave the entry behind.
void TDataSet::UniqueRemove(int Slot)
{
    for (const auto &U : FUnique)
        U->Rows.erase(Slot);
}

// The counterpart of UniqueRemove, to be called once the new values, calculated ones included, are
// in the columns.
void TDataSet::UniqueAdd(int Slot)
{
    for (const auto &U : FUnique)
        U->Rows.insert(Slot);
}

// An empty value (null, or an empty text) is no duplicate of another empty
// value, as in the server's tables: a key with an empty part never clashes.
static bool IsEmptyKeyPart(const QVariant &V)
{
    return !V.isValid() || V.isNull() || (V.typeId() == QMetaType::QString && V.toString().isEmpty());
}

// Raises if Values would repeat the key of another live row in a unique or primary index. Self is
// the slot being replaced, or -1 for a new record. The first part brings the cached indexes in
// line with the definitions, the second searches them.
void TDataSet::CheckUnique(int Self, const std::vector<QVariant> &Values) const
{
    std::vector<std::unique_ptr<TUniqueIndex>> Kept;
    for (int I = 0; I < FIndexDefs.Count(); ++I) {
        const TIndexDef &D = FIndexDefs[I];
        if (!(D.Options & (ixUnique | ixPrimary)))
            continue;
        // Describes what the cached set depends on. Fields "A;B" with B case-insensitive give
        // "A;B|B|" and the option number, so a redefined index is built anew even under the same
        // name.
        const QString Sig = D.Fields + u'|' + D.CaseInsFields + u'|' + QString::number(int(D.Options));
        std::unique_ptr<TUniqueIndex> U;
        for (auto &X : FUnique)
            if (X && X->Signature == Sig) {
                // Taking the pointer leaves a null in FUnique, which is why the search tests X
                // first.
                U = std::move(X);
                break;
            }
        if (!U) {
            // Only equality matters here: keys ascend.
            auto Keys = KeysFor(D.Fields, QString(), D.CaseInsFields, false, D.Options & ixCaseInsensitive);
            U = std::make_unique<TUniqueIndex>(this, Sig, std::move(Keys));
            // Rows deleted but still in the log stay out, so the key of a deleted row can be given
            // to a new one.
            for (int S : FNatural)
                if (FStatus[size_t(S)] != ssDeleted && FStatus[size_t(S)] != ssGone)
                    U->Rows.insert(S);
        }
        Kept.push_back(std::move(U));
    }
    // Sets whose index is no longer defined were not carried over and are freed here.
    FUnique = std::move(Kept);
    for (const auto &U : FUnique) {
        if (std::any_of(U->Keys.begin(), U->Keys.end(), [&](const TIndexKey &K) { return IsEmptyKeyPart(Values[size_t(K.Column)]); }))
            continue;
        const auto Range = U->Rows.equal_range(TUniqueIndex::TProbe{&Values});
        // Finding Self is no clash: an edited row may keep its own key.
        for (auto It = Range.first; It != Range.second; ++It)
            if (*It != Self)
                Error(QStringLiteral("Key violation."));
    }
}

// Checks the whole data for one index, where CheckUnique checks a single record. The rows are
// sorted by key, so duplicates become neighbours: 7, 3, 7 turns into 3, 7, 7 and the last pair
// raises. On a closed data set it does nothing.
void TDataSet::CheckUniqueIndex(const TIndexDef &D) const
{
    if (!(D.Options & (ixUnique | ixPrimary)) || !Active())
        return;
    const auto Keys = KeysFor(D.Fields, D.DescFields, D.CaseInsFields, false, D.Options & ixCaseInsensitive);
    std::vector<int> Sorted;
    // Rows with an empty key part are left out before the sort, or two of them would be reported
    // as equal.
    for (int S : FNatural)
        if (FStatus[size_t(S)] != ssDeleted &&
            std::none_of(Keys.begin(), Keys.end(), [&](const TIndexKey &K) { return IsEmptyKeyPart(FColumns[size_t(K.Column)].Get(size_t(S), K.Type)); }))
            Sorted.push_back(S);
    std::sort(Sorted.begin(), Sorted.end(), [&](int A, int B) { return CompareSlots(Keys, A, B) < 0; });
    for (size_t I = 1; I < Sorted.size(); ++I)
        if (CompareSlots(Keys, Sorted[I - 1], Sorted[I]) == 0)
            Error(QStringLiteral("Key violation."));
}

// Keeps the values from before the first change only. Going from 3 to 5 to 7 leaves 3 in FOriginal
// and one entry in FChangeOrder. Callers must call it before they write the values or set the new
// status, since it acts on unmodified rows alone.
void TDataSet::LogOriginal(int Slot)
{
    if (!FLogChanges)
        return;
    if (FStatus[size_t(Slot)] != ssUnmodified)
        return;
    std::vector<QVariant> Orig;
    ReadSlot(Slot, Orig);
    FOriginal[Slot] = std::move(Orig);
    FChangeOrder.push_back(Slot);
}

// Gives the position of a slot in FNatural, or -1 if it is not there. The table is built on
// demand, so code that inserts into or removes from FNatural must clear FRankValid or update the
// table as Post does.
int TDataSet::NaturalRank(int Slot)
{
    if (!FRankValid) {
        FNaturalRank.assign(FStatus.size(), -1);
        for (size_t I = 0; I < FNatural.size(); ++I)
            FNaturalRank[size_t(FNatural[I])] = int(I);
        FRankValid = true;
    }
    return size_t(Slot) < FNaturalRank.size() ? FNaturalRank[size_t(Slot)] : -1;
}

// Puts a stored row at its place in the view and makes it current. The slot must not be in FView
// at this point; Post takes an edited row out first.
void TDataSet::PlaceSlotInView(int Slot)
{
    // Filtered out: the record leaves the view.
    if (FFiltered && !PassesFilter(Slot)) {
        // With its row gone, FCur already points at the next one. After the last of 5 rows, index
        // 4, it moves back to 3, and to -1 when nothing is left.
        FCur = std::min(FCur, int(FView.size()) - 1);
        return;
    }
    // The view is the natural sequence ordered by the keys, equal keys in
    // natural order (as a rebuild sorts it), so a halving search finds the
    // place.
    const auto Keys = ActiveKeys();
    const auto Pos = std::lower_bound(FView.begin(), FView.end(), Slot, [&](int A, int B) {
        // Equal or absent keys are decided by natural rank, the same order that the stable sort in
        // RebuildView leaves.
        const int R = Keys.empty() ? 0 : CompareSlots(Keys, A, B);
        return R != 0 ? R < 0 : NaturalRank(A) < NaturalRank(B);
    });
    FCur = int(Pos - FView.begin());
    FView.insert(Pos, Slot);
}

// Stores the edit buffer. Whatever may refuse the record comes first (pending input, BeforePost,
// required fields, unique keys), so a refusal leaves the rows alone and the edit open. After that
// the row is written, the state returns to browse, the row is calculated and placed in the view,
// and the events follow. Outside an edit it raises in UpdateRecord.
void TDataSet::Post()
{
    CheckActive();
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    Fire(BeforePost);
    if (FState == dsInsert) {
        // Auto-increment fields left empty take the next number, as the
        // database would give it.
        for (TField *F : FFields) {
            // A number given by the program is kept; only an empty field is filled.
            if (F->DataType() != ftAutoInc || F->FColumn < 0 || FBuffer[size_t(F->FColumn)].isValid())
                continue;
            const TColumn &C = FColumns[size_t(F->FColumn)];
            qint64 Max = 0;
            // Deleted rows that are still in the log are in FNatural too, so their numbers are not
            // handed out again. With 4 and 9 present the new number is 10; without rows it is 1.
            for (int S : FNatural)
                if (!C.Null[size_t(S)])
                    Max = std::max(Max, C.I[size_t(S)]);
            FBuffer[size_t(F->FColumn)] = int(Max + 1);
        }
    }
    CheckRequired();
    // Copied now, because EndEditState resets the state and FInsertRow before the row is placed.
    const bool Inserting = FState == dsInsert;
    const int InsertRow = FInsertRow;
    CheckUnique(Inserting ? -1 : FEditSlot, FBuffer);

    int Slot;
    int EditPos = -1;
    if (Inserting) {
        Slot = NewSlot();
        WriteSlot(Slot, FBuffer);
        // Without logging the slot keeps the ssUnmodified that NewSlot gave it, and Delta will not
        // report it.
        if (FLogChanges) {
            FStatus[size_t(Slot)] = ssInserted;
            FChangeOrder.push_back(Slot);
        }
        // Natural place: before the record it was inserted at, or at the end.
        if (InsertRow >= 0 && InsertRow < int(FView.size())) {
            // The insert row is a position in the view, which may be sorted or filtered, so the
            // place in FNatural is found through the slot standing there.
            const int Before = FView[size_t(InsertRow)];
            FNatural.insert(std::find(FNatural.begin(), FNatural.end(), Before), Slot);
            FRankValid = false;
        } else {
            FNatural.push_back(Slot);
            // Appending shifts no other rank, so the table is extended instead of rebuilt; this
            // keeps a long run of appends from recounting all rows.
            if (FRankValid) {
                FNaturalRank.resize(FStatus.size(), -1);
                FNaturalRank[size_t(Slot)] = int(FNatural.size()) - 1;
            }
        }
    } else {
        Slot = FEditSlot;
        // The order counts: the old values are logged first, then the status changes, then the
        // unique sets let go of the slot, and only then are the columns overwritten.
        LogOriginal(Slot);
        if (FLogChanges && FStatus[size_t(Slot)] == ssUnmodified)
            FStatus[size_t(Slot)] = ssModified;
        UniqueRemove(Slot);
        WriteSlot(Slot, FBuffer);
        // The current row is normally the edited one; the scan serves when the cursor no longer
        // points at it.
        EditPos = FCur >= 0 && FCur < int(FView.size()) && FView[size_t(FCur)] == Slot ? FCur : ViewPosOf(Slot);
        if (EditPos >= 0)
            FView.erase(FView.begin() + EditPos);
    }
    EndEditState();
    // The row is stored; a failing calculation is reported once the data set
    // is consistent again.
    std::exception_ptr CalcError;
    try {
        CalcSlot(Slot);
    } catch (...) {
        CalcError = std::current_exception();
    }
    // Comes after the calculation, because a unique key may contain calculated fields.
    UniqueAdd(Slot);
    if (!ActiveKeys().empty() || FFiltered) {
        PlaceSlotInView(Slot);
    } else {
        // Without order or filter the view is the natural sequence: the row
        // keeps (or takes) its place directly.
        const int Pos = std::clamp(Inserting ? InsertRow : EditPos, 0, int(FView.size()));
        FView.insert(FView.begin() + Pos, Slot);
        FCur = Pos;
    }
    if (FCur < 0 && !FView.empty())
        FCur = 0;
    FBof = FEof = FView.empty();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    // Raised only after the sources have been told, so they show the stored row; AfterPost does
    // not fire in this case.
    if (CalcError)
        std::rethrow_exception(CalcError);
    Fire(AfterPost);
}

// Shared end of Post and Cancel. It drops the buffer and the edit marks but changes neither rows
// nor the view.
void TDataSet::EndEditState()
{
    FState = dsBrowse;
    FBuffer.clear();
    FEditSlot = -1;
    FInsertRow = -1;
    FModified = false;
}

// Dropping the buffer is enough, since the stored row was never touched. In browse state it does
// nothing, so error paths may call it without a test.
void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    Fire(BeforeCancel);
    const bool WasInsert = FState == dsInsert;
    EndEditState();
    if (WasInsert) {
        FCur = std::min(FCur, int(FView.size()) - 1);
        FBof = FEof = FView.empty();
    }
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    Fire(AfterCancel);
    if (WasInsert)
        DoAfterScroll();
}

// Deletes the current row; a record still being inserted is merely cancelled. A running edit is
// dropped without the cancel events.
void TDataSet::Delete()
{
    CheckActive();
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FView.empty())
        Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify())
        Error(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeDelete);
    DoBeforeScroll();
    const int Slot = FView[size_t(FCur)];
    if (FState == dsEdit) {
        FState = dsBrowse;
        FBuffer.clear();
        FEditSlot = -1;
        FModified = false;
    }
    // Done while the slot is still in the set's order, so that its key becomes free for another
    // record.
    UniqueRemove(Slot);
    quint8 &St = FStatus[size_t(Slot)];
    // A row that was inserted since the last merge, or any row without logging, vanishes without a
    // trace. Other rows stay in FNatural as ssDeleted with their original values, so that Delta
    // can report them and CancelUpdates can bring them back.
    if (!FLogChanges || St == ssInserted) {
        if (St == ssInserted)
            FChangeOrder.erase(std::remove(FChangeOrder.begin(), FChangeOrder.end(), Slot), FChangeOrder.end());
        St = ssGone;
        FOriginal.erase(Slot);
    } else {
        // Must precede the new status. For a row already modified it does nothing, so the first
        // original and its place in the change order remain.
        LogOriginal(Slot);
        St = ssDeleted;
    }
    if (St == ssGone) {
        FNatural.erase(std::remove(FNatural.begin(), FNatural.end(), Slot), FNatural.end());
        FRankValid = false;
    }
    FView.erase(FView.begin() + FCur);
    // The following row becomes current by itself; only after deleting the last one does the
    // cursor step back, down to -1 for an empty view.
    if (FCur >= int(FView.size()))
        FCur = int(FView.size()) - 1;
    FBof = FView.empty() || FCur == 0;
    FEof = FView.empty();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    Fire(AfterDelete);
    DoAfterScroll();
}

// Ends a pending edit before something else happens: a modified record is posted, an untouched one
// is cancelled. Afterwards the data set is in browse state or an exception is under way, so
// callers may move or rebuild the view.
void TDataSet::CheckBrowseMode()
{
    if (!Active())
        return;
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        // Input still in a control reaches the buffer here and may set FModified, so the flag is
        // tested only afterwards.
        UpdateRecord();
        if (FModified) {
            Post();
            // A handler put a refused record back as it was typed: it stays,
            // and whatever wanted to leave it (a move, a filter) stops here.
            if (FState == dsEdit || FState == dsInsert)
                Abort();
        } else {
            Cancel();
        }
    }
}

void TDataSet::AppendRecord(const QVariantList &Values)
{
    AddRecord(true, Values);
}

void TDataSet::InsertRecord(const QVariantList &Values)
{
    AddRecord(false, Values);
}

// Values go to the data fields in order; a failing record is cancelled.
void TDataSet::AddRecord(bool AtEnd, const QVariantList &Values)
{
    StartInsert(AtEnd);
    try {
        int I = 0;
        for (TField *F : FFields) {
            if (F->FieldKind() != fkData)
                continue;
            // Missing values leave the remaining fields at their defaults, and surplus values are
            // ignored.
            if (I >= Values.size())
                break;
            F->SetValue(Values[I++]);
        }
        Post();
    } catch (...) {
        // If Post has already stored the row and then passes on a calculation error, the state is
        // browse, Cancel does nothing and the row stays.
        Cancel();
        throw;
    }
}

// Empties the data fields of the record being edited, not the field list. It writes the buffer
// directly, so validation and change handlers do not run, and sources get one record event instead
// of one per field.
void TDataSet::ClearFields_()
{
    if (FState != dsEdit && FState != dsInsert)
        Error(QStringLiteral("Dataset not in edit or insert mode"));
    for (TField *F : FFields)
        if (F->FieldKind() == fkData && !F->ReadOnly())
            FBuffer[size_t(F->FColumn)] = QVariant();
    FModified = true;
    CalcBuffer();
    DataEvent(deRecordChange);
}

// ------------------------------------------------------------- change log

int TDataSet::ChangeCount() const
{
    // Counts changed rows, not single edits: a row posted three times has one entry in
    // FChangeOrder.
    int N = 0;
    for (int S : FChangeOrder) {
        const quint8 St = FStatus[size_t(S)];
        if (St == ssModified || St == ssInserted || St == ssDeleted)
            ++N;
    }
    return N;
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (FState == dsInsert)
        return usInserted;
    // During an edit the stored row's status counts, so a first edit reads as unmodified until it
    // is posted.
    const int Slot = ReadingSlot() == -2 ? FEditSlot : ReadingSlot();
    if (Slot < 0)
        return usUnmodified;
    switch (FStatus[size_t(Slot)]) {
    case ssModified: return usModified;
    case ssInserted: return usInserted;
    case ssDeleted: return usDeleted;
    default: return usUnmodified;
    }
}

// Lists the changed rows in the order of their first change. Inserts carry new values, deletes old
// ones; a modification carries all old values but only the new ones that differ. Changing Qty from
// 3 to 5 in a row with Id 1 gives old Id 1 and Qty 3, new Qty 5. Rows, if given, receives the
// matching bookmarks, which MergeChanges takes.
QList<TDeltaItem> TDataSet::Delta(QList<TBookmark> *Rows) const
{
    QList<TDeltaItem> Out;
    if (!Active())
        return Out;
    for (int S : FChangeOrder) {
        const quint8 St = FStatus[size_t(S)];
        if (St != ssModified && St != ssInserted && St != ssDeleted)
            continue;
        TDeltaItem D;
        D.Kind = St == ssInserted ? ukInsert : St == ssDeleted ? ukDelete : ukModify;
        const auto Orig = FOriginal.find(S);
        for (TField *F : FFields) {
            if (F->FieldKind() != fkData)
                continue;
            const QVariant Cur = SlotValue(S, F);
            const QVariant Old = Orig != FOriginal.end() ? Orig->second[size_t(F->FColumn)] : QVariant();
            if (D.Kind != ukInsert)
                D.OldValues.insert(F->FieldName(), Old);
            if (D.Kind == ukInsert) {
                D.NewValues.insert(F->FieldName(), Cur);
            } else if (D.Kind == ukModify) {
                // The comparison is case-sensitive, so "abc" changed to "ABC" is reported. A field
                // set back to its first value is not.
                TIndexKey K{F->FColumn, F->DataType(), false, false};
                if (CompareValues(K, Old, Cur) != 0)
                    D.NewValues.insert(F->FieldName(), Cur);
            }
        }
        Out.append(D);
        if (Rows)
            Rows->append(S);
    }
    return Out;
}

// Accepts the changes of the given rows as the new stored state, for instance after they were
// applied elsewhere. It may be given part of the log; the other changes stay pending. Numbers
// outside the slots are ignored.
void TDataSet::MergeChanges(const QList<TBookmark> &Rows)
{
    bool Dropped = false;
    for (TBookmark B : Rows) {
        const int S = int(B);
        if (S < 0 || S >= int(FStatus.size()))
            continue;
        quint8 &St = FStatus[size_t(S)];
        if (St == ssDeleted) {
            St = ssGone;
            Dropped = true;
        } else if (St == ssModified || St == ssInserted)
            St = ssUnmodified;
        FOriginal.erase(S);
    }
    // Entries that still carry a change keep their relative order, which matters when they are
    // applied later.
    const auto Live = [this](int S) {
        const quint8 St = FStatus[size_t(S)];
        return St == ssModified || St == ssInserted || St == ssDeleted;
    };
    FChangeOrder.erase(std::remove_if(FChangeOrder.begin(), FChangeOrder.end(), [&](int S) { return !Live(S); }),
                       FChangeOrder.end());
    // Only accepted deletions alter FNatural. The view needs no rebuild, as deleted rows were not
    // in it.
    if (Dropped) {
        FNatural.erase(std::remove_if(FNatural.begin(), FNatural.end(),
                                      [this](int S) { return FStatus[size_t(S)] == ssGone; }),
                       FNatural.end());
        FRankValid = false;
    }
}

void TDataSet::MergeChangeLog()
{
    CheckActive();
    QList<TBookmark> All;
    for (int S : FChangeOrder)
        All.append(S);
    MergeChanges(All);
}

// Takes back the whole log: inserted rows disappear, modified and deleted rows get their original
// values again. A pending edit is cancelled first. The current row stays current if it still
// exists.
void TDataSet::CancelUpdates()
{
    if (!Active())
        return;
    if (FState == dsEdit || FState == dsInsert)
        Cancel();
    const int KeepSlot = FCur >= 0 ? FView[size_t(FCur)] : -1;
    // The loop below writes to slots directly, which would break the order of the cached sets.
    DropUnique();
    FRankValid = false;
    for (int S : FChangeOrder) {
        quint8 &St = FStatus[size_t(S)];
        if (St == ssInserted) {
            St = ssGone;
            FNatural.erase(std::remove(FNatural.begin(), FNatural.end(), S), FNatural.end());
        } else if (St == ssModified || St == ssDeleted) {
            const auto It = FOriginal.find(S);
            if (It != FOriginal.end())
                WriteSlot(S, It->second);
            St = ssUnmodified;
            // Recalculated from the restored data fields rather than relying on the calculated
            // values that were saved with them.
            CalcSlot(S);
        }
    }
    FOriginal.clear();
    FChangeOrder.clear();
    RebuildView(KeepSlot);
    DataEvent(deDataSetChange);
}

// ------------------------------------------------------------- order and filter

std::vector<TDataSet::TIndexKey> TDataSet::KeysFor(const QString &Fields, const QString &DescFields,
                                                   const QString &CaseInsFields, bool AllDesc, bool AllCaseIns) const
{
    // Turns field lists into keys and raises for a field that is unknown, has no column or is a
    // blob, which is why callers also use it as a plain check. "City;Name" with Name in DescFields
    // sorts by City ascending, then Name descending.
    std::vector<TIndexKey> Keys;
    const QStringList Desc = SplitFieldNames(DescFields);
    const QStringList CI = SplitFieldNames(CaseInsFields);
    for (const QString &N : SplitFieldNames(Fields)) {
        const TField *F = FindField(N);
        if (!F)
            Error(QStringLiteral("Field '%1' not found").arg(N));
        if (F->FColumn < 0 || F->IsBlob())
            Error(QStringLiteral("Field '%1' cannot be used in an index").arg(N));
        TIndexKey K;
        K.Column = F->FColumn;
        K.Type = F->DataType();
        K.Desc = AllDesc || Desc.contains(N, Qt::CaseInsensitive);
        K.CaseIns = AllCaseIns || CI.contains(N, Qt::CaseInsensitive);
        Keys.push_back(K);
    }
    return Keys;
}

// The named index comes first, then the index field names, then the packet's default order. No
// keys at all means natural order.
std::vector<TDataSet::TIndexKey> TDataSet::ActiveKeys() const
{
    if (!FIndexName.isEmpty()) {
        const int I = FIndexDefs.IndexOf(FIndexName);
        if (I < 0)
            return {};
        const TIndexDef &D = FIndexDefs[I];
        return KeysFor(D.Fields, D.DescFields, D.CaseInsFields, D.Options & ixDescending,
                       D.Options & ixCaseInsensitive);
    }
    if (!FIndexFieldNames.isEmpty())
        return KeysFor(FIndexFieldNames, QString(), QString(), false, false);
    if (!FDefaultOrder.isEmpty())
        return KeysFor(FDefaultOrder, QString(), QString(), false, false);
    return {};
}

// Compares two stored cells without building variants where the kind allows it, as sorting calls
// it very often. Nulls are lowest in ascending order; since the sign is turned at the end, they
// come last in a descending key.
int TDataSet::CompareCell(const TIndexKey &K, int A, int B) const
{
    const TColumn &C = FColumns[size_t(K.Column)];
    const bool NA = C.Null[size_t(A)], NB = C.Null[size_t(B)];
    int R;
    if (NA || NB) {
        R = NA == NB ? 0 : NA ? -1 : 1;
    } else {
        switch (C.Kind) {
        case TStorageKind::Int: {
            const qint64 X = C.I[size_t(A)], Y = C.I[size_t(B)];
            R = X < Y ? -1 : X > Y ? 1 : 0;
            break;
        }
        case TStorageKind::Float: {
            const double X = C.D[size_t(A)], Y = C.D[size_t(B)];
            R = X < Y ? -1 : X > Y ? 1 : 0;
            break;
        }
        case TStorageKind::Text:
            R = C.S[size_t(A)].compare(C.S[size_t(B)], K.CaseIns ? Qt::CaseInsensitive : Qt::CaseSensitive);
            R = R < 0 ? -1 : R > 0 ? 1 : 0;
            break;
        case TStorageKind::Bytes:
            R = C.B[size_t(A)] < C.B[size_t(B)] ? -1 : C.B[size_t(B)] < C.B[size_t(A)] ? 1 : 0;
            break;
        case TStorageKind::Decimal:
            R = CompareExact(C.Get(size_t(A), ftBCD), C.Get(size_t(B), ftBCD));
            break;
        default:
            R = 0;
        }
    }
    return K.Desc ? -R : R;
}

// The first key that differs decides, and without keys all slots are equal, so callers add their
// own tie-break where order matters.
int TDataSet::CompareSlots(const std::vector<TIndexKey> &Keys, int A, int B) const
{
    for (const TIndexKey &K : Keys) {
        const int R = CompareCell(K, A, B);
        if (R != 0)
            return R;
    }
    return 0;
}

// Lends the slot to field reads and switches to the filter state while the row is tested. The
// handler runs only for rows the expression accepted and can still reject them. Slot and state are
// put back even on an error.
bool TDataSet::PassesFilter(int Slot)
{
    if (!FFiltered || (!FFilterExpr && !OnFilterRecord))
        return true;
    const int Saved = FBorrowed;
    const TDataSetState SavedState = FState;
    FBorrowed = Slot;
    FState = dsFilter;
    bool Accept = true;
    try {
        if (FFilterExpr)
            Accept = FFilterExpr->Evaluate(this, FFilterCaseInsensitive);
        if (Accept && OnFilterRecord)
            OnFilterRecord(this, Accept);
    } catch (...) {
        FBorrowed = Saved;
        FState = SavedState;
        throw;
    }
    FBorrowed = Saved;
    FState = SavedState;
    return Accept;
}

// Builds the view from FNatural by filtering and then sorting. The work is done in a local list,
// so a filter that raises leaves the old view standing. KeepSlot is the row to stay on, negative
// for none.
void TDataSet::RebuildView(int KeepSlot)
{
    std::vector<int> View;
    View.reserve(FNatural.size());
    const bool Filter = FFiltered && (FFilterExpr || OnFilterRecord);
    for (int S : FNatural)
        if (FStatus[size_t(S)] != ssDeleted && (!Filter || PassesFilter(S)))
            View.push_back(S);
    const auto Keys = ActiveKeys();
    if (!Keys.empty()) {
        // Case-insensitive text keys are folded once, not at every comparison.
        std::vector<std::vector<QString>> Folded(Keys.size());
        for (size_t K = 0; K < Keys.size(); ++K) {
            const TColumn &C = FColumns[size_t(Keys[K].Column)];
            if (!Keys[K].CaseIns || C.Kind != TStorageKind::Text)
                continue;
            // Indexed by slot like the column itself, though only the slots in the view are
            // filled.
            Folded[K].resize(C.S.size());
            for (int S : View)
                Folded[K][size_t(S)] = C.S[size_t(S)].toCaseFolded();
        }
        // A stable sort keeps equal keys in natural order, which PlaceSlotInView depends on for
        // its halving search.
        std::stable_sort(View.begin(), View.end(), [&](int A, int B) {
            for (size_t K = 0; K < Keys.size(); ++K) {
                int R;
                // An empty list marks a key that was not folded. CompareCell has already applied
                // the direction, so only the folded branch has to turn the sign itself.
                if (Folded[K].empty()) {
                    R = CompareCell(Keys[K], A, B);
                } else {
                    const TColumn &C = FColumns[size_t(Keys[K].Column)];
                    const bool NA = C.Null[size_t(A)], NB = C.Null[size_t(B)];
                    R = NA || NB ? (NA == NB ? 0 : NA ? -1 : 1) : Folded[K][size_t(A)].compare(Folded[K][size_t(B)]);
                    if (Keys[K].Desc)
                        R = -R;
                }
                if (R != 0)
                    return R < 0;
            }
            return false;
        });
    }
    FView.swap(View);
    int Pos = KeepSlot >= 0 ? ViewPosOf(KeepSlot) : -1;
    // If the row to keep is gone, the position is kept as near as possible: index 8 in a view that
    // shrinks to 5 rows becomes 4.
    if (Pos < 0)
        Pos = FView.empty() ? -1 : std::clamp(FCur, 0, int(FView.size()) - 1);
    FCur = Pos;
    FBof = FView.empty();
    FEof = FView.empty();
}

// On an open data set the fields and the existing rows are tested before the definition is added,
// so a failed call leaves the list as it was. On a closed one the row check waits until the index
// is used.
void TDataSet::AddIndex(const QString &Name, const QString &Fields, TIndexOptions Options, const QString &DescFields)
{
    if (FIndexDefs.IndexOf(Name) >= 0)
        Error(QStringLiteral("Duplicate index name '%1'").arg(Name));
    TIndexDef D;
    D.Name = Name;
    D.Fields = Fields;
    D.Options = Options;
    D.DescFields = DescFields;
    if (Active()) {
        KeysFor(D.Fields, D.DescFields, D.CaseInsFields, false, false); // fields must exist
        CheckUniqueIndex(D);
    }
    TIndexDef &Added = FIndexDefs.Add(Name, Fields, Options);
    Added.DescFields = DescFields;
}

void TDataSet::DeleteIndex(const QString &Name)
{
    const int I = FIndexDefs.IndexOf(Name);
    if (I < 0)
        Error(QStringLiteral("Index '%1' not found").arg(Name));
    // The index in use is deselected while its definition still exists, which also ends a pending
    // edit and reorders the view.
    if (FIndexName.compare(Name, Qt::CaseInsensitive) == 0)
        SetIndexName(QString());
    FIndexDefs.Delete(I);
}

// An index name and index field names exclude each other, so choosing one clears the other. An
// empty name returns to the default order.
void TDataSet::SetIndexName(const QString &Name)
{
    if (Name.compare(FIndexName, Qt::CaseInsensitive) == 0 && FIndexFieldNames.isEmpty())
        return;
    if (!Name.isEmpty()) {
        const TIndexDef *D = FIndexDefs.Find(Name);
        if (!D)
            Error(QStringLiteral("Index '%1' not found").arg(Name));
        // Tested before the pending edit is ended and before the name changes; an index that does
        // not fit leaves the present order in force.
        if (Active()) {
            KeysFor(D->Fields, D->DescFields, D->CaseInsFields, false, false);
            CheckUniqueIndex(*D);
        }
    }
    if (Active())
        CheckBrowseMode();
    FIndexName = Name;
    FIndexFieldNames.clear();
    if (Active())
        OrderChanged();
}

// The view follows a new order and keeps the current record.
void TDataSet::OrderChanged()
{
    // FView still has the old order here, so the current slot can be read from it before the
    // rebuild.
    RebuildView(FCur >= 0 ? FView[size_t(FCur)] : -1);
    FBof = FEof = FView.empty();
    DataEvent(deDataSetChange);
}

void TDataSet::SetIndexFieldNames(const QString &Names)
{
    // A closed data set takes the names unchecked, since the columns exist only after opening.
    if (Active() && !Names.isEmpty())
        KeysFor(Names, QString(), QString(), false, false);
    if (Active())
        CheckBrowseMode();
    FIndexFieldNames = Names;
    FIndexName.clear();
    if (Active())
        OrderChanged();
}

void TDataSet::SetFiltered(bool V)
{
    if (FFiltered == V)
        return;
    // The edit must end before the switch, because Post places its row by the filter then in
    // force.
    if (Active())
        CheckBrowseMode();
    FFiltered = V;
    if (Active()) {
        RebuildView(FCur >= 0 && FCur < int(FView.size()) ? FView[size_t(FCur)] : -1);
        if (!FView.empty() && FCur < 0)
            FCur = 0;
        FBof = FEof = FView.empty();
        DataEvent(deDataSetChange);
    }
}

void TDataSet::SetFilter(const QString &Expression)
{
    // Parsed before anything changes, so a faulty expression raises and leaves the old filter in
    // place. Blank text gives no expression, which lets rows through unless OnFilterRecord rejects
    // them.
    std::shared_ptr<TFilterExpression> E;
    if (!Expression.trimmed().isEmpty())
        E = TFilterExpression::Parse(Expression, this);
    if (Active())
        CheckBrowseMode();
    FFilterExpr = E;
    FFilterText = Expression;
    // While filtering is off the expression is only stored; SetFiltered applies it later.
    if (Active() && FFiltered) {
        RebuildView(FCur >= 0 && FCur < int(FView.size()) ? FView[size_t(FCur)] : -1);
        FBof = FEof = FView.empty();
        DataEvent(deDataSetChange);
    }
}

void TDataSet::SetFilterCaseInsensitive(bool V)
{
    FFilterCaseInsensitive = V;
    if (Active() && FFiltered) {
        RebuildView(FCur >= 0 && FCur < int(FView.size()) ? FView[size_t(FCur)] : -1);
        DataEvent(deDataSetChange);
    }
}

// ------------------------------------------------------------- locate

std::vector<TField *> TDataSet::FieldsOf(const QString &Names) const
{
    // Returns at least one field or raises, so callers need no test for an empty list.
    std::vector<TField *> Out;
    for (const QString &N : SplitFieldNames(Names))
        Out.push_back(FieldByName(N));
    if (Out.empty())
        Error(QStringLiteral("Field name missing"));
    return Out;
}

// Converts the wanted values to the field types once, before a scan. One field takes the value
// itself; several take a list, whose length must match the number of fields.
QVariantList TDataSet::KeyList(const std::vector<TField *> &Fields, const QVariant &Values) const
{
    QVariantList L;
    if (Fields.size() == 1) {
        L << Fields[0]->Convert(Values);
    } else {
        const QVariantList In = Values.toList();
        if (size_t(In.size()) != Fields.size())
            Error(QStringLiteral("%1 key values given for %2 key fields").arg(In.size()).arg(Fields.size()));
        for (size_t I = 0; I < Fields.size(); ++I)
            L << Fields[I]->Convert(In[int(I)]);
    }
    return L;
}

bool TDataSet::MatchKeys(int Slot, const std::vector<TField *> &Fields, const QVariantList &Values,
                         TLocateOptions Options) const
{
    for (size_t I = 0; I < Fields.size(); ++I) {
        const TField *F = Fields[I];
        QVariant V;
        if (F->FColumn >= 0) {
            V = SlotValue(Slot, F);
        } else {
            // A field without a column has to work out its value, so the row is lent to it for the
            // read.
            const int Saved = FBorrowed;
            FBorrowed = Slot;
            V = F->Value();
            FBorrowed = Saved;
        }
        const QVariant &Want = Values[int(I)];
        // Null matches only null, and with partial keys too.
        if (!Want.isValid() || !V.isValid()) {
            if (Want.isValid() != V.isValid())
                return false;
            continue;
        }
        if (StorageKindOf(F->DataType()) == TStorageKind::Text) {
            const QString A = V.toString(), B = Want.toString();
            const Qt::CaseSensitivity CS = Options & loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // Partial matching applies to text alone: "Sm" finds "Smith", and an empty text finds
            // any text that is not null.
            if (Options & loPartialKey ? !A.startsWith(B, CS) : A.compare(B, CS) != 0)
                return false;
        } else {
            TIndexKey K{F->FColumn, F->DataType(), false, false};
            if (CompareValues(K, V, Want) != 0)
                return false;
        }
    }
    return true;
}

// Searches the view from the first row, so filtered-out records are not found. Without a match the
// cursor stays where it is and no scroll events fire, but a pending edit has been ended all the
// same.
bool TDataSet::Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options)
{
    CheckActive();
    CheckBrowseMode();
    const auto Fields = FieldsOf(KeyFields);
    const QVariantList Values = KeyList(Fields, KeyValues);
    for (size_t I = 0; I < FView.size(); ++I) {
        if (MatchKeys(FView[I], Fields, Values, Options)) {
            DoBeforeScroll();
            FCur = int(I);
            FBof = FEof = false;
            DataEvent(deDataSetScroll);
            DoAfterScroll();
            return true;
        }
    }
    return false;
}

// Reads values from the first matching row without moving the cursor or ending an edit. One result
// field gives the plain value, several give a list; without a match the result is null.
QVariant TDataSet::Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields)
{
    CheckActive();
    const auto Fields = FieldsOf(KeyFields);
    QVariantList Values;
    try {
        Values = KeyList(Fields, KeyValues);
    } catch (const EDatabaseError &) {
        return QVariant(); // a key of another type matches nothing
    }
    const auto Results = FieldsOf(ResultFields);
    for (int S : FView) {
        if (!MatchKeys(S, Fields, Values, {}))
            continue;
        // Lending the row lets the result fields read it as if it were current, lookup fields
        // included.
        const int Saved = FBorrowed;
        FBorrowed = S;
        QVariantList Out;
        for (TField *R : Results)
            Out << R->Value();
        FBorrowed = Saved;
        return Results.size() == 1 ? Out[0] : QVariant(Out);
    }
    return QVariant();
}

// ------------------------------------------------------------- controls

void TDataSet::RegisterDataSource(TDataSource *S)
{
    // A source entered twice would get its events twice.
    if (!FDataSources.contains(S))
        FDataSources.append(S);
}

void TDataSet::UnregisterDataSource(TDataSource *S) { FDataSources.removeAll(S); }

void TDataSet::DataEvent(TDataEvent Event, void *Info)
{
    // While controls are disabled, display events shrink to one flag. These two still go through,
    // because posting needs the input held in controls.
    if (FDisableCount > 0 && Event != deUpdateRecord && Event != deCheckBrowseMode) {
        FPendingChange = true;
        return;
    }
    // Loops over a copy and checks membership again, since a handler may register or remove
    // sources; one removed meanwhile is not called.
    const auto Sources = FDataSources;
    for (TDataSource *S : Sources)
        if (FDataSources.contains(S))
            S->DataEvent(Event, Info);
}

void TDataSet::NotifyChange(TDataEvent E, void *Info) { DataEvent(E, Info); }

// Calls are counted, so nested use works as long as each call is paired with EnableControls.
void TDataSet::DisableControls() { ++FDisableCount; }

void TDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    // Only the outermost call sends anything. The events held back are replaced by one state event
    // and one data set event, whatever their number; surplus calls are ignored above.
    if (--FDisableCount == 0 && FPendingChange) {
        FPendingChange = false;
        DataEvent(deUpdateState);
        DataEvent(deDataSetChange);
    }
}

// Replaces the data without the open and close events. The row position is kept, not the record:
// from index 7 it goes to 4 when the new data has 5 rows.
void TDataSet::ReloadPacket(const TDataPacket &Packet)
{
    // Read before DoOpen, which resets the cursor.
    const int Row = FCur;
    DoOpen(PacketTableOf(Packet));
    if (!FView.empty()) {
        FCur = std::clamp(Row, 0, int(FView.size()) - 1);
        FBof = FEof = false;
    }
    DataEvent(deDataSetScroll);
}

// Filters and sorts the rows already held once more; nothing is fetched here.
void TDataSet::InternalRefresh()
{
    RebuildView(FCur >= 0 ? FView[size_t(FCur)] : -1);
}

void TDataSet::Refresh()
{
    CheckActive();
    // Ends the edit before BeforeRefresh fires, so the handler finds the data set in browse state.
    CheckBrowseMode();
    Fire(BeforeRefresh);
    InternalRefresh();
    DataEvent(deDataSetChange);
    Fire(AfterRefresh);
}

void TDataSet::Resync()
{
    DataEvent(deDataSetChange);
}

// ------------------------------------------------------------- packets

TDataPacket TDataSet::GetPacket(bool WithChanges) const
{
    // Builds a packet of the data fields with rows in natural order, whatever filter or index is
    // active. With changes it also fills status, originals and change order; without them deleted
    // rows are left out and the others appear with their current values.
    CheckActive();
    TDataPacket P;
    std::vector<TField *> Data;
    for (TField *F : FFields) {
        if (F->FieldKind() != fkData)
            continue;
        TFieldDef D = DefOf(F);
        D.ReadOnly = F->ReadOnly();
        P.Fields.append(D);
        Data.push_back(F);
    }
    auto RowOf = [&](int S) {
        QVariantList Row;
        Row.reserve(qsizetype(Data.size()));
        for (TField *F : Data)
            Row << SlotValue(S, F);
        return Row;
    };
    auto OrigOf = [&](int S) {
        QVariantList Row;
        const auto It = FOriginal.find(S);
        for (TField *F : Data)
            Row << (It != FOriginal.end() ? It->second[size_t(F->FColumn)] : QVariant());
        return Row;
    };
    // Reverses what DoOpen did with the positions: names become places in the packet's own field
    // list, and names without a data field drop out.
    auto Positions = [&](const QString &Names) {
        QList<int> L;
        for (const QString &N : SplitFieldNames(Names))
            for (size_t I = 0; I < Data.size(); ++I)
                if (Data[I]->FieldName().compare(N, Qt::CaseInsensitive) == 0)
                    L << int(I);
        return L;
    };
    P.DefaultOrder = Positions(FDefaultOrder);
    P.PrimaryKey = Positions(FPrimaryKey);
    // The natural order, as the data would be fetched again.
    P.Rows.reserve(FNatural.size());
    // Slot numbers and row numbers differ once slots are unused or out of order, so the change
    // order needs this translation.
    std::unordered_map<int, int> RowOfSlot; // changed slots
    for (int S : FNatural) {
        const quint8 St = FStatus[size_t(S)];
        if (WithChanges && St != ssUnmodified)
            RowOfSlot[S] = int(P.Rows.size());
        if (St == ssDeleted) {
            if (!WithChanges)
                continue;
            // A deleted row is written with its original values in both places. If it was changed
            // from 3 to 5 and then deleted, Rows and Original both hold 3.
            P.Rows.push_back(OrigOf(S));
            P.RowStatus.push_back(usDeleted);
            P.Original.push_back(OrigOf(S));
            continue;
        }
        P.Rows.push_back(RowOf(S));
        if (WithChanges) {
            P.RowStatus.push_back(St == ssModified ? usModified : St == ssInserted ? usInserted : usUnmodified);
            // An empty list is added for other rows, so that Original stays parallel to Rows.
            P.Original.push_back(St == ssModified ? OrigOf(S) : QVariantList());
        }
    }
    if (WithChanges)
        for (int S : FChangeOrder) {
            const auto It = RowOfSlot.find(S);
            if (It != RowOfSlot.end())
                P.ChangeOrder.push_back(It->second);
        }
    return P;
}

// A pending edit is posted or cancelled first, even though the method is const, because the packet
// is made from stored rows and would miss the buffer. If the post is refused, nothing is written.
// The change log is included only when there are changes.
void TDataSet::SaveToStream(QIODevice &Stream) const
{
    if (Active() && (FState == dsEdit || FState == dsInsert))
        const_cast<TDataSet *>(this)->CheckBrowseMode();
    WriteXmlDataPacket(GetPacket(ChangeCount() > 0), Stream);
}

// Ends a pending edit like SaveToStream, and before the file is touched.
void TDataSet::SaveToFile(const QString &FileName) const
{
    if (Active() && (FState == dsEdit || FState == dsInsert))
        const_cast<TDataSet *>(this)->CheckBrowseMode();
    WriteXmlDataPacketFile(GetPacket(ChangeCount() > 0), FileName);
}

// The input is read in full before OpenWithTable closes the present data, so malformed input
// leaves an open data set as it was.
void TDataSet::LoadFromStream(QIODevice &Stream) { OpenWithTable(ReadXmlPacketTable(Stream.readAll())); }

void TDataSet::LoadFromFile(const QString &FileName) { OpenWithTable(ReadXmlPacketTableFile(FileName)); }

// Gives empty bytes when closed. It does not end a pending edit, so the text shows the stored rows
// without the buffer.
QByteArray TDataSet::XMLData() const
{
    if (!Active())
        return QByteArray();
    return XmlDataPacketBytes(GetPacket(ChangeCount() > 0));
}

// Replaces the contents in the same way as LoadFromStream, parsing first and closing afterwards.
void TDataSet::SetXMLData(const QByteArray &Xml) { OpenWithTable(ReadXmlPacketTable(Xml)); }
