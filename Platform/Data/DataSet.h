#pragma once
// The in-memory data set every form shows and edits: typed fields, states,
// navigation, indexes, filters, bookmarks, a change log with original values
// and the events a "before" handler vetoes by throwing.
#include "Platform/Data/DB.h"
#include "Platform/Data/DataColumn.h"
#include "Platform/Data/Field.h"
#include "Platform/Data/Provider.h"

#include <QObject>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TDataSource;

using TDataSetNotifyEvent = std::function<void(TDataSet *DataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet *DataSet, bool &Accept)>;

// What a data set tells its data sources (and through them the data links).
enum TDataEvent {
    deFieldChange,     // Info: the TField*
    deRecordChange,    // the current record's values changed (Info: field or null)
    deDataSetChange,   // the rows or their order changed
    deDataSetScroll,   // the current record moved
    deLayoutChange,    // fields were added, shown or hidden
    deUpdateRecord,    // controls must write their pending values now
    deUpdateState,     // the state changed
    deCheckBrowseMode, // about to leave the record
    deFocusControl,    // Info: the TField* whose control should take the focus
};

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject *Owner = nullptr);
    ~TDataSet() override;

    // --- structure -------------------------------------------------------
    TFieldDefs &FieldDefs() { return FFieldDefs; }
    TIndexDefs &IndexDefs() { return FIndexDefs; }
    int FieldCount() const { return int(FFields.size()); }
    TField *Field(int I) const { return FFields.at(size_t(I)); }
    const std::vector<TField *> &Fields() const { return FFields; }
    TField *FindField(const QString &Name) const;  // without regard to case
    TField *FieldByName(const QString &Name) const; // raises "Field 'X' not found"
    QStringList FieldNames() const;
    // A persistent field added while the data set is closed; data fields bind
    // to the column of the same name when the data set opens.
    TField *AddField(const QString &FieldName, TFieldType DataType, int Size = 0,
                     TFieldKind Kind = fkData, const QString &ComponentName = QString());
    // Persistent field made from a platform class name ("TIntegerField", ...);
    // nullptr for a class this layer does not know.
    TField *AddFieldOfClass(const QString &ClassName, const QString &FieldName, int Size,
                            const QString &ComponentName = QString());
    void RemoveField(TField *F); // data set closed
    void ClearFields();          // data set closed
    bool HasPersistentFields() const { return FPersistent; }

    // --- opening and closing -------------------------------------------
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool Value);
    void Open();
    void Close();
    // An empty data set from FieldDefs (or the persistent fields).
    void CreateDataSet();
    // Deletes every row without logging a change.
    void EmptyDataSet();
    TDataSetState State() const { return FState; }
    bool IsEmpty() const { return FView.empty(); }
    bool CanModify() const { return Active() && !FReadOnly; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V) { FReadOnly = V; }
    bool Modified() const { return FModified; }

    // --- navigation ------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int Distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    int RecordCount() const { return int(FView.size()); }
    int RecNo() const; // 1-based; -1 when empty or inserting a new record
    void SetRecNo(int Value);
    bool Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options = {});
    // The result field(s) of the first row whose keys match, without moving.
    QVariant Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields);

    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark B);
    bool BookmarkValid(TBookmark B) const;
    int CompareBookmarks(TBookmark A, TBookmark B) const;
    // In the current order (bookmarks of rows not shown first).
    void SortBookmarks(QList<TBookmark> &Items) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(TBookmark B) { GotoBookmark(B); }
    void FreeBookmark(TBookmark) {}

    // --- editing ---------------------------------------------------------
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts a modified record, cancels an unchanged one
    void UpdateRecord();    // data links write their pending values
    void AppendRecord(const QVariantList &Values);
    void InsertRecord(const QVariantList &Values);
    void ClearFields_(); // sets every field of the record being edited to null
    // Re-runs OnCalcFields for every row (after the calculation's inputs
    // changed outside this data set).
    void RecalcFields();

    // --- change log ------------------------------------------------------
    int ChangeCount() const;
    TUpdateStatus UpdateStatus() const; // of the current record
    void CancelUpdates();               // back to the data as last fetched or merged
    void MergeChangeLog();              // the changes become the original data
    bool LogChanges() const { return FLogChanges; }
    void SetLogChanges(bool V) { FLogChanges = V; }
    // One entry per changed row, in the order the rows were first changed;
    // Rows receives each entry's record.
    QList<TDeltaItem> Delta(QList<TBookmark> *Rows = nullptr) const;
    // The changes of these records become original data (after a provider
    // took them).
    void MergeChanges(const QList<TBookmark> &Rows);

    // --- indexes and filters -------------------------------------------
    // The current order: an index of IndexDefs by name, or ad-hoc fields.
    QString IndexName() const { return FIndexName; }
    void SetIndexName(const QString &Name);
    QString IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString &Names);
    void AddIndex(const QString &Name, const QString &Fields, TIndexOptions Options = {},
                  const QString &DescFields = QString());
    void DeleteIndex(const QString &Name);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool V);
    // "Name = 'x' and (Age >= 18 or Age is null)"; '*' ends a partial match.
    QString Filter() const { return FFilterText; }
    void SetFilter(const QString &Expression); // raises for a malformed expression
    bool FilterCaseInsensitive() const { return FFilterCaseInsensitive; }
    void SetFilterCaseInsensitive(bool V);

    // --- data sources and controls --------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    void Refresh(); // re-fetch (client data sets); others re-sort and redraw
    void Resync();  // tell the controls to redraw everything

    // --- reading rows other than the current one (grids) -----------------
    // While a row is borrowed, fields read that row; the current record and
    // state do not change and no event fires.
    class TRowScope {
    public:
        TRowScope(TDataSet *D, int Row);
        ~TRowScope();
        TRowScope(const TRowScope &) = delete;
        TRowScope &operator=(const TRowScope &) = delete;
    private:
        TDataSet *FDataSet;
        int FSaved;
    };
    int CurrentRow() const { return FCur; } // 0-based position in the order

    // --- data packets ----------------------------------------------------
    TDataPacket GetPacket(bool WithChanges = false) const;
    // Replaces structure (unless persistent fields exist) and rows; opens.
    void LoadFromPacket(const TDataPacket &Packet);
    // XML data packets (DATAPACKET/METADATA/FIELDS/ROWDATA).
    void SaveToFile(const QString &FileName) const;
    void LoadFromFile(const QString &FileName);
    void SaveToStream(QIODevice &Stream) const;
    void LoadFromStream(QIODevice &Stream);
    QByteArray XMLData() const;
    void SetXMLData(const QByteArray &Xml);

    // --- events ----------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;

    // --- for fields, data sources and subclasses ------------------------
    QVariant GetFieldData(const TField *F) const;
    QVariant GetOldFieldData(const TField *F) const;
    void SetFieldData(TField *F, const QVariant &NativeValue);
    void DataEvent(TDataEvent Event, void *Info = nullptr);
    void RegisterDataSource(TDataSource *S);
    void UnregisterDataSource(TDataSource *S);

    // Rows as a grid shows them: while a record is being inserted it has a
    // row of its own at the place it was inserted.
    int DisplayRowCount() const;
    int DisplayCurrentRow() const; // -1 when there is none

protected:
    // The packet an Open without loaded data opens with; the plain data set
    // has none ("Missing data provider or data packet").
    virtual TDataPacket FetchPacket();
    // Re-fetches after a Refresh; the plain data set only re-sorts.
    virtual void InternalRefresh();
    void OpenWithPacket(const TDataPacket &Packet);
    void OpenWithTable(TPacketTable &&Table);
    bool HasPendingPacket() const { return FPendingPacket || FPendingTable; }
    // Replaces the rows of an open data set (a refresh), keeping the position.
    void ReloadPacket(const TDataPacket &Packet);
    void CheckActive() const;
    void CheckInactive() const;
    void CheckBrowse() const; // raises unless in browse state
    [[noreturn]] void Error(const QString &Message) const;

private:
    friend class TField;
    using TColumn = TDataColumn;
    enum TSlotStatus : quint8 { ssUnmodified, ssModified, ssInserted, ssDeleted, ssGone };
    struct TIndexKey {
        int Column;
        TFieldType Type;
        bool Desc;
        bool CaseIns;
    };

    void BindFields(const QList<TFieldDef> &Defs);
    void CreateFieldsFromDefs(const QList<TFieldDef> &Defs);
    void ResetStorage();
    void ClearRows();
    void StartInsert(bool AtEnd);
    void AddRecord(bool AtEnd, const QVariantList &Values);
    void RunCalcFields(int Slot);
    void OrderChanged();
    int NewSlot();
    QVariant SlotValue(int Slot, const TField *F) const;
    void WriteSlot(int Slot, const std::vector<QVariant> &Values);
    void ReadSlot(int Slot, std::vector<QVariant> &Values) const;
    void CalcSlot(int Slot);
    void CalcBuffer();
    bool PassesFilter(int Slot);
    void RebuildView(int KeepSlot = -1);
    std::vector<TIndexKey> ActiveKeys() const;
    std::vector<TIndexKey> KeysFor(const QString &Fields, const QString &DescFields,
                                   const QString &CaseInsFields, bool AllDesc, bool AllCaseIns) const;
    int CompareSlots(const std::vector<TIndexKey> &Keys, int A, int B) const;
    int CompareCell(const TIndexKey &K, int A, int B) const;
    void CheckUnique(int Slot, const std::vector<QVariant> &Values) const;
    void CheckRequired();
    void PlaceSlotInView(int Slot);
    void SetCurrent(int Row, bool FireScroll);
    void DoBeforeScroll();
    void DoAfterScroll();
    void EndEditState();
    void LogOriginal(int Slot);
    bool MatchKeys(int Slot, const std::vector<TField *> &Fields, const QVariantList &Values,
                   TLocateOptions Options) const;
    int ReadingSlot() const;
    int CompareValues(const TIndexKey &K, const QVariant &A, const QVariant &B) const;
    void DropDefaultFields();
    void DoOpen(TPacketTable &&Packet);
    void SetState(TDataSetState S);
    std::vector<TField *> FieldsOf(const QString &Names) const;
    QVariantList KeyList(const std::vector<TField *> &Fields, const QVariant &Values) const;
    int ViewPosOf(int Slot) const;
    void CheckUniqueIndex(const TIndexDef &D) const;
    friend class TFilterExpression;
    void NotifyChange(TDataEvent E, void *Info = nullptr);
    void Fire(const TDataSetNotifyEvent &E) { if (E) E(this); }

    TFieldDefs FFieldDefs;
    TIndexDefs FIndexDefs;
    std::vector<TField *> FFields;
    bool FPersistent = false;
    TDataSetState FState = dsInactive;
    bool FReadOnly = false;
    bool FModified = false;
    bool FLogChanges = true;

    // Storage: one column per data or calculated field; rows are slots.
    std::vector<TColumn> FColumns;
    std::vector<quint8> FStatus;            // per slot
    std::unordered_map<int, std::vector<QVariant>> FOriginal; // slot -> values before the first change
    std::vector<int> FChangeOrder;          // slots in first-change order
    std::vector<int> FNatural;              // live slots in their natural order
    std::vector<int> FView;                 // filtered, ordered slots
    int FCur = -1;                          // position in FView
    bool FBof = true, FEof = true;
    mutable int FBorrowed = -1;             // slot read by TRowScope and lookups
    int FCalcSlot = -1;                     // slot being calculated

    // The record being edited or inserted.
    std::vector<QVariant> FBuffer;
    int FEditSlot = -1;
    int FInsertRow = -1; // position in FView the new record will take

    QString FIndexName, FIndexFieldNames;
    bool FFiltered = false;
    QString FFilterText;
    std::shared_ptr<class TFilterExpression> FFilterExpr;
    bool FFilterCaseInsensitive = false;
    std::unique_ptr<TDataPacket> FPendingPacket;
    std::unique_ptr<TPacketTable> FPendingTable;
    // The packet's DEFAULT_ORDER (the order when no index is chosen) and
    // PRIMARY_KEY, as field names.
    QString FDefaultOrder, FPrimaryKey;
    // Unique indexes kept sorted so a post finds a clash by halving: per
    // index, its definition when built and its live rows.
    struct TUniqueIndex;
    mutable std::vector<std::unique_ptr<TUniqueIndex>> FUnique;
    void DropUnique() const;
    void UniqueRemove(int Slot);
    void UniqueAdd(int Slot);
    std::vector<int> FNaturalRank; // per slot: its place in FNatural (-1 for none), kept while no row is inserted within
    bool FRankValid = false;
    int NaturalRank(int Slot);
    std::vector<bool> FDefaultField; // per field: made from the data, not persistent

    QList<TDataSource *> FDataSources;
    int FDisableCount = 0;
    bool FPendingChange = false;
};
