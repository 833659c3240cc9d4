#pragma once
// TfrxDBDataset: a report data set over a client data set. A card prints the
// data set's current record (RangeBegin rbCurrent, RangeEnd reCurrent); a list
// prints all of it. Walking the records while a report prepares keeps the
// grids still and puts the cursor back where it was.
#include "Platform/Report/ReportDataSet.h"

#include <QPointer>

class TDataSet;
class TField;

class TfrxDBDataset : public TfrxDataSet {
public:
    explicit TfrxDBDataset(const QString &AUserName = QString(), TDataSet *ADataSet = nullptr);
    ~TfrxDBDataset() override;

    void SetDataSet(TDataSet *ADataSet);
    TDataSet *DataSet() const;

    void First() override;
    void Next() override;
    bool Eof() const override;
    int RecordCount() const override;
    QStringList FieldNames() const override;
    bool HasField(const QString &Field) const override;
    QVariant Value(const QString &Field) const override;
    QString DisplayText(const QString &Field) const override;
    bool IsBlobField(const QString &Field) const override;
    QByteArray BlobData(const QString &Field) const override;
    void SaveCursor() override;
    void RestoreCursor() override;

private:
    TField *FieldOf(const QString &Field) const;  // raises EReportError when missing
    bool Usable() const;
    QPointer<TDataSet> FDataSet;
    qint64 FSavedBookmark = -1;
    bool FControlsDisabled = false;
};
