#pragma once
// A table model over a data source for grids and views: one row per record in
// the data set's order, one column per visible field. Edits go through the
// data set (edit state, field text, post when the row is left).
#include "Platform/Data/DataSource.h"

#include <QAbstractTableModel>

class TDataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra roles: the field's value and the field object.
    enum { FieldValueRole = Qt::UserRole + 1, FieldRole };

    explicit TDataSetTableModel(QObject *Parent = nullptr);
    ~TDataSetTableModel() override;
    void SetDataSource(TDataSource *S);
    TDataSource *DataSource() const;
    TField *FieldAt(int Column) const;
    int ColumnOf(const QString &FieldName) const;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    QVariant headerData(int Section, Qt::Orientation O, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

    // Last error of setData (views cannot receive exceptions).
    QString LastError() const { return FLastError; }

signals:
    void CurrentRowChanged(int Row);

private:
    class TLink;
    friend class TLink;
    void Reload();
    std::unique_ptr<TLink> FLink;
    std::vector<TField *> FColumns;
    int FRows = 0;
    QString FLastError;
};
