#pragma once
// A table model over a data source for grids and views: one row per record in
// the data set's order (a record being inserted has a row of its own). Edits
// go through the data set (edit state, field text, post when the row is
// left).
//
// On its own the model shows one column per visible field. A grid with
// columns of its own derives from it: ColumnKeys names the columns (the
// model resets when they change), FieldAt binds a column to its field, and
// data/flags/headerData add what the grid draws. The model owns the grid's
// one link to the data source and passes every notification on as a signal,
// after it has brought itself up to date.
#include "Platform/Data/DataSource.h"

#include <QAbstractTableModel>
#include <QList>

class TDataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra roles: the field's value and the field object.
    enum { FieldValueRole = Qt::UserRole + 1, FieldRole };

    explicit TDataSetTableModel(QObject *Parent = nullptr);
    ~TDataSetTableModel() override;
    void SetDataSource(TDataSource *S);
    TDataSource *DataSource() const;
    // The data set while the link is active (open data set), else nullptr.
    TDataSet *ActiveDataSet() const;
    bool LinkReadOnly() const;
    // The field shown in a column (nullptr: an unbound column).
    virtual TField *FieldAt(int Column) const;
    int ColumnOf(const QString &FieldName) const;

    // Brings rows and columns up to date: resets when either changed,
    // otherwise reports every cell (and the row headers) as changed.
    void Reload();
    // Resets unconditionally.
    void Reset();

    // Bookmarks of the given display rows, in the data set's order. Visits
    // each row with the controls disabled and returns to the current record.
    QList<TBookmark> BookmarksOfRows(QList<int> Rows) const;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    QVariant headerData(int Section, Qt::Orientation O, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

    // Last error of setData (views cannot receive exceptions).
    QString LastError() const { return FLastError; }

signals:
    // The data link's notifications, after the model has followed them.
    void ActiveChanged(bool Active);
    void DataSetChanged();
    void CurrentRowChanged(int Row);
    void RecordChanged();
    void EditingChanged();
    void DataLayoutChanged();

protected:
    // The identity of each column in order; by default the visible fields of
    // the open data set.
    virtual QList<const void *> ColumnKeys() const;
    // The key of a column as of the last reset (nullptr outside).
    const void *ColumnKey(int Column) const
    {
        return Column >= 0 && Column < FKeys.size() ? FKeys.at(Column) : nullptr;
    }
    // A refused edit: the grid may tell the user (LastError holds the text).
    virtual void EditFailed(const std::exception &E) { Q_UNUSED(E); }

private:
    class TLink;
    friend class TLink;
    std::unique_ptr<TLink> FLink;
    QList<const void *> FKeys;
    int FRows = 0;
    QString FLastError;
};

// The bookmarks of selected rows, kept in the data set's order.
class TBookmarkList {
public:
    TBookmarkList() = default;
    TBookmarkList(TDataSet *DataSet, QList<TBookmark> Items);
    int Count() const { return int(FItems.size()); }
    TBookmark Item(int Index) const { return FItems.at(Index); }
    const QList<TBookmark> &Items() const { return FItems; }
    // Position of the bookmark, or -1.
    int Find(TBookmark Bookmark) const;
    bool CurrentRowSelected() const;

private:
    TDataSet *FDataSet = nullptr;
    QList<TBookmark> FItems;
};
