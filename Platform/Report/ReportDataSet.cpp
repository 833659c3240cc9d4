/*
 * Implements the range walk that limits a report to all records, the current one or a given count,
 * the default text form of values, and a data set that keeps its rows in memory. The walk is
 * RangeFirst, then RangeEof and RangeNext in turn; it counts steps in FRangeIndex on top of the
 * virtual cursor methods. The in-memory set resolves names through an upper-case index, so field
 * names ignore case.
 */
#include "Platform/Report/ReportDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

bool TfrxDataSet::HasField(const QString &Field) const
{
    for (const QString &F : FieldNames())
        if (F.compare(Field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TfrxDataSet::DisplayText(const QString &Field) const
{
    return ReportValueText(Value(Field));
}

bool TfrxDataSet::IsBlobField(const QString &Field) const
{
    return false;
}

QByteArray TfrxDataSet::BlobData(const QString &Field) const
{
    return Value(Field).toByteArray();
}

void TfrxDataSet::RangeFirst()
{
    // With rbCurrent the cursor is not rewound: the walk starts at the record the caller left
    // current.
    FRangeIndex = 0;
    if (RangeBegin == rbFirst)
        First();
}

void TfrxDataSet::RangeNext()
{
    ++FRangeIndex;
    if (RangeEnd == reCurrent)
        return;  // one record only; the cursor stays where the caller put it
    Next();
}

bool TfrxDataSet::RangeEof() const
{
    if (Eof())
        return true;
    // RangeNext raises the index to 1 without moving the cursor, and that alone ends a one-record
    // range.
    if (RangeEnd == reCurrent)
        return FRangeIndex >= 1;
    // With RangeEndCount 3, indexes 0, 1 and 2 pass and 3 ends the walk; a count of 0 covers
    // nothing.
    if (RangeEnd == reCount)
        return FRangeIndex >= RangeEndCount;
    return false;
}

int TfrxDataSet::RangeRecordCount()
{
    if (RangeBegin == rbFirst && RangeEnd == reLast)
        return RecordCount();
    SaveCursor();
    int N = 0;
    for (RangeFirst(); !RangeEof(); RangeNext())
        ++N;
    RestoreCursor();
    return N;
}

QString ReportValueText(const QVariant &Value)
{
    if (!Value.isValid() || Value.isNull())
        return QString();
    switch (Value.typeId()) {
    case QMetaType::QDate:
        return Value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return Value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return Value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::Bool:
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        return QString::number(Value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString();
    default:
        return Value.toString();
    }
}

TfrxUserDataSet::TfrxUserDataSet(const QString &AUserName, const QStringList &AFields)
    : TfrxDataSet(AUserName)
{
    SetFields(AFields);
}

void TfrxUserDataSet::SetFields(const QStringList &AFields)
{
    FFields = AFields;
    FIndex.clear();
    // When a name occurs twice, the later column replaces the earlier one in the index.
    for (int I = 0; I < FFields.size(); ++I)
        FIndex.insert(FFields[I].toUpper(), I);
}

void TfrxUserDataSet::SetBlobField(const QString &Field, bool IsBlob)
{
    // Removing first keeps a name in the list at most once, and is all that IsBlob false needs.
    FBlobFields.removeAll(Field.toUpper());
    if (IsBlob)
        FBlobFields << Field.toUpper();
}

void TfrxUserDataSet::AppendRow(const QVariantList &Values)
{
    QVariantList Row = Values;
    // Short rows are padded with invalid values so that Value can index any column. Only the
    // fields set by now count, so SetFields comes before the rows.
    while (Row.size() < FFields.size())
        Row << QVariant();
    FRows.push_back(Row);
}

void TfrxUserDataSet::ClearRows()
{
    FRows.clear();
    FCurrent = 0;
}

void TfrxUserDataSet::SetRecNo(int Index)
{
    FCurrent = Index;
}

int TfrxUserDataSet::FieldIndex(const QString &Field) const
{
    return FIndex.value(Field.toUpper(), -1);
}

bool TfrxUserDataSet::HasField(const QString &Field) const
{
    return FieldIndex(Field) >= 0;
}

QVariant TfrxUserDataSet::Value(const QString &Field) const
{
    const int I = FieldIndex(Field);
    if (I < 0)
        throw EReportError(QStringLiteral("Field '%1' not found in '%2'").arg(Field, UserName));
    // A cursor before the first or past the last row reads as an invalid value, not an error; a
    // wrong field name has already raised above.
    if (FCurrent < 0 || FCurrent >= int(FRows.size()))
        return QVariant();
    return FRows[size_t(FCurrent)][I];
}

bool TfrxUserDataSet::IsBlobField(const QString &Field) const
{
    return FBlobFields.contains(Field.toUpper());
}
