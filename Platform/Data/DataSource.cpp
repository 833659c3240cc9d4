/*
 * Passes the events of a data set on to a list of links, which turn them into notifications for
 * controls. An event enters at TDataSource::DataEvent, goes to the source's own handlers first and
 * then to each link, which filters it and calls a virtual such as RecordChanged; TFieldDataLink
 * narrows this to one named field and its callbacks. Edits travel the other way, from a link's
 * Edit through the source to the data set. Links are not owned, and source and link detach from
 * each other on destruction.
 */
#include "Platform/Data/DataSource.h"

// ------------------------------------------------------------- data source

TDataSource::TDataSource(QObject *Owner) : QObject(Owner) {}

TDataSource::~TDataSource()
{
    // SetDataSource(nullptr) calls back into RemoveLink and changes FLinks, so the loop runs over
    // a copy.
    const auto Links = FLinks;
    for (TDataLink *L : Links)
        L->SetDataSource(nullptr);
    if (FDataSet)
        FDataSet->UnregisterDataSource(this);
}

void TDataSource::SetDataSet(TDataSet *D)
{
    if (D == FDataSet)
        return;
    if (FDataSet)
        FDataSet->UnregisterDataSource(this);
    FDataSet = D;
    if (FDataSet)
        FDataSet->RegisterDataSource(this);
    // The state event goes first: it refreshes each link's FActive, and a link whose FActive is
    // still false drops the deDataSetChange that follows.
    DataEvent(deUpdateState, nullptr);
    DataEvent(deDataSetChange, nullptr);
}

void TDataSource::DataSetDestroyed()
{
    // The data set is going away, so it is not asked to unregister this source. The state event
    // alone is enough, as it makes the links inactive.
    FDataSet = nullptr;
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool V)
{
    if (FEnabled == V)
        return;
    FEnabled = V;
    DataEvent(deUpdateState, nullptr);
    DataEvent(deDataSetChange, nullptr);
}

TDataSetState TDataSource::State() const
{
    if (!FDataSet || !FEnabled)
        return dsInactive;
    return FDataSet->State();
}

void TDataSource::Edit()
{
    if (FAutoEdit && FDataSet && FDataSet->State() == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::AddLink(TDataLink *L)
{
    if (!FLinks.contains(L))
        FLinks.append(L);
}

void TDataSource::RemoveLink(TDataLink *L) { FLinks.removeAll(L); }

void TDataSource::DataEvent(TDataEvent Event, void *Info)
{
    if (Event == deUpdateState) {
        const TDataSetState S = State();
        // FLastState keeps OnStateChange quiet when a deUpdateState arrives without a real change
        // of state.
        if (S != FLastState) {
            FLastState = S;
            if (OnStateChange)
                OnStateChange(this);
        }
    } else if (FEnabled && FDataSet && FDataSet->Active()) {
        if (Event == deFieldChange || Event == deRecordChange || Event == deDataSetChange || Event == deDataSetScroll ||
            Event == deLayoutChange) {
            // Info is a field only for deFieldChange; for the other events the handler gets null,
            // meaning the whole record.
            if (OnDataChange)
                OnDataChange(this, Event == deFieldChange ? static_cast<TField *>(Info) : nullptr);
        } else if (Event == deUpdateRecord) {
            if (OnUpdateData)
                OnUpdateData(this);
        }
    }
    // A notified control may detach itself or other links. The copy keeps the iteration valid, and
    // the contains test skips links removed in the meantime.
    const auto Links = FLinks;
    for (TDataLink *L : Links)
        if (FLinks.contains(L))
            L->DataEvent(Event, Info);
}

// ------------------------------------------------------------- data link

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (FDataSource)
        FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *S)
{
    if (S == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = S;
    if (FDataSource)
        FDataSource->AddLink(this);
    UpdateState();
}

TDataSet *TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

bool TDataLink::Active() const
{
    return FDataSource && FDataSource->Enabled() && FDataSource->DataSet() && FDataSource->DataSet()->Active();
}

void TDataLink::SetReadOnly(bool V)
{
    if (FReadOnly == V)
        return;
    FReadOnly = V;
    UpdateState();
}

bool TDataLink::Edit()
{
    if (!FReadOnly && Active())
        FDataSource->Edit();
    // FEditing is refreshed in UpdateState, so this is true only once the data set's state event
    // has come back. A read-only link gives false even while the data set is being edited.
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    // While this is set, a deUpdateRecord raised by the write itself does not start a second
    // write. It must be cleared on an exception too, or the link would ignore later requests.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::UpdateState()
{
    const bool NowActive = Active();
    if (NowActive != FActive) {
        // The flag is stored before the notification, so a nested UpdateState finds nothing left
        // to report.
        FActive = NowActive;
        ActiveChanged();
    }
    const TDataSetState S = NowActive ? DataSet()->State() : dsInactive;
    const bool NowEditing = NowActive && (S == dsEdit || S == dsInsert) && !FReadOnly;
    if (NowEditing != FEditing) {
        FEditing = NowEditing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent Event, void *Info)
{
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive)
        return;
    switch (Event) {
    case deFieldChange: RecordChanged(static_cast<TField *>(Info)); break;
    case deRecordChange: RecordChanged(nullptr); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(0); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord:
        if (!FUpdating)
            UpdateRecord();
        break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(static_cast<TField *>(Info)); break;
    default: break;
    }
}

// ------------------------------------------------------------- field link

void TFieldDataLink::SetFieldName(const QString &Name)
{
    if (FFieldName == Name)
        return;
    FFieldName = Name;
    UpdateField();
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && FField && FField->CanModify();
}

void TFieldDataLink::Reset()
{
    // A null field stands for the whole record, so the value is shown again and the modified mark
    // dropped.
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateField()
{
    FField = Active() && !FFieldName.isEmpty() ? DataSet()->FindField(FFieldName) : nullptr;
    FModified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField *Field)
{
    if (Field == nullptr || Field == FField) {
        if (OnDataChange)
            OnDataChange();
        // Cleared after the callback, so a Modify() made while the control displays the value does
        // not count as an edit.
        FModified = false;
    }
}

void TFieldDataLink::UpdateData()
{
    if (FModified) {
        if (FField && OnUpdateData)
            OnUpdateData();
        // Not reached when OnUpdateData throws, so a refused value stays pending.
        FModified = false;
    }
}

void TFieldDataLink::FocusControl(TField *Field)
{
    // An unbound link has a null FField, which a null Field would otherwise match.
    if (Field && Field == FField && OnFocusControl)
        OnFocusControl();
}
