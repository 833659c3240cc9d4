#pragma once
// The data source joins a data set to the controls that show it; each
// control holds a data link that the data source tells of every change.
#include "Platform/Data/DataSet.h"

#include <QPointer>

class TDataLink;

using TDataChangeEvent = std::function<void(TDataSource *Sender, TField *Field)>;
using TDataSourceNotifyEvent = std::function<void(TDataSource *Sender)>;

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *Owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *D);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool V);
    // Typing into a bound control puts a browsing data set into edit state.
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool V) { FAutoEdit = V; }
    TDataSetState State() const; // dsInactive without an enabled, open data set
    void Edit(); // edit state when AutoEdit allows and the data set can modify

    TDataChangeEvent OnDataChange;       // record moved or changed (field or null)
    TDataSourceNotifyEvent OnStateChange;
    TDataSourceNotifyEvent OnUpdateData;

    // Called by the data set.
    void DataEvent(TDataEvent Event, void *Info);
    void DataSetDestroyed();

private:
    friend class TDataLink;
    void AddLink(TDataLink *L);
    void RemoveLink(TDataLink *L);

    TDataSet *FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FLastState = dsInactive;
    QList<TDataLink *> FLinks;
};

// A control's link to a data source. Subclass and override the notifications
// (or use TFieldDataLink and its callbacks).
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *S);
    TDataSet *DataSet() const;
    bool Active() const; // a data source with an open data set
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V);
    // Puts the data set into edit state when the link may; true when it is in
    // edit or insert state afterwards.
    bool Edit();
    void UpdateRecord(); // the control writes its pending value now

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*Distance*/) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField * /*Field*/) {}
    virtual void UpdateData() {}
    virtual void FocusControl(TField * /*Field*/) {}
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent Event, void *Info);
    void UpdateState();

    TDataSource *FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

// A link to one field of the data set, as data-aware edits, check boxes and
// labels hold it.
class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Name);
    TField *Field() const { return FField; }
    bool CanModify() const;
    bool Modified() const { return FModified; }
    void Modify() { FModified = true; } // the control's text differs from the field
    void Reset();                      // the control re-reads the field

    std::function<void()> OnDataChange;   // show the field's value
    std::function<void()> OnUpdateData;   // write the control's value to the field
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;
    std::function<void()> OnFocusControl;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField *Field) override;
    void UpdateData() override;
    void FocusControl(TField *Field) override;

private:
    void UpdateField();
    QString FFieldName;
    TField *FField = nullptr;
    bool FModified = false;
};
