#pragma once
// The data a report reads: a named cursor over records. The report engine
// walks it between the range the data set is given (all records, or only the
// current one for a card).
#include "Platform/Report/ReportTypes.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <vector>

class TfrxDataSet {
public:
    enum TfrxRangeBegin { rbFirst, rbCurrent };
    enum TfrxRangeEnd { reLast, reCurrent, reCount };

    explicit TfrxDataSet(const QString &AUserName = QString()) : UserName(AUserName) {}
    virtual ~TfrxDataSet() = default;

    QString UserName;  // the name documents refer to
    TfrxRangeBegin RangeBegin = rbFirst;
    TfrxRangeEnd RangeEnd = reLast;
    int RangeEndCount = 0;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual int RecordCount() const = 0;
    virtual QStringList FieldNames() const = 0;
    virtual bool HasField(const QString &Field) const;
    // Raises EReportError naming the field when the record has no such field.
    virtual QVariant Value(const QString &Field) const = 0;
    // The value as a report shows it.
    virtual QString DisplayText(const QString &Field) const;
    virtual bool IsBlobField(const QString &Field) const;
    virtual QByteArray BlobData(const QString &Field) const;
    // The engine keeps the caller's position: it saves it before walking the
    // records and puts it back afterwards.
    virtual void SaveCursor() {}
    virtual void RestoreCursor() {}

    // Range walk used by the engine.
    void RangeFirst();
    void RangeNext();
    bool RangeEof() const;
    // Records the range covers (walks them when the range is not all records).
    int RangeRecordCount();

private:
    int FRangeIndex = 0;
};

// Text for a value the way reports show it.
QString ReportValueText(const QVariant &Value);

// Records held in memory: a list report's rows in tests, benchmarks and the
// program's own generated reports.
class TfrxUserDataSet : public TfrxDataSet {
public:
    explicit TfrxUserDataSet(const QString &AUserName = QString(), const QStringList &AFields = {});

    void SetFields(const QStringList &AFields);
    void SetBlobField(const QString &Field, bool IsBlob = true);
    void AppendRow(const QVariantList &Values);
    void ClearRows();
    int RecNo() const { return FCurrent; }  // 0-based
    void SetRecNo(int Index);

    void First() override { FCurrent = 0; }
    void Next() override { ++FCurrent; }
    bool Eof() const override { return FCurrent >= int(FRows.size()); }
    int RecordCount() const override { return int(FRows.size()); }
    QStringList FieldNames() const override { return FFields; }
    bool HasField(const QString &Field) const override;
    QVariant Value(const QString &Field) const override;
    bool IsBlobField(const QString &Field) const override;
    void SaveCursor() override { FSaved = FCurrent; }
    void RestoreCursor() override { FCurrent = FSaved; }

private:
    int FieldIndex(const QString &Field) const;
    QStringList FFields;
    QHash<QString, int> FIndex;  // upper-case name -> column
    QStringList FBlobFields;
    std::vector<QVariantList> FRows;
    int FCurrent = 0;
    int FSaved = 0;
};
