/*
 * Classifies field types by storage and kind, names them, and splits lists of field names. The
 * type functions depend on their argument alone, so a new field type has to be considered in each.
 */
#include "Platform/Data/DB.h"

#include <QRegularExpression>

// Booleans, dates and times fall to the default and are stored as integers.
TStorageKind StorageKindOf(TFieldType T)
{
    switch (T) {
    case ftString: case ftWideString: case ftMemo: case ftWideMemo:
        return TStorageKind::Text;
    case ftFloat: case ftCurrency:
        return TStorageKind::Float;
    case ftBCD:
        return TStorageKind::Decimal;
    case ftBlob: case ftGraphic:
        return TStorageKind::Bytes;
    default:
        return TStorageKind::Int;
    }
}

bool IsStringType(TFieldType T) { return T == ftString || T == ftWideString; }
// Memos count as blobs here although their storage kind is Text.
bool IsBlobType(TFieldType T) { return T == ftMemo || T == ftWideMemo || T == ftBlob || T == ftGraphic; }

bool IsNumericType(TFieldType T)
{
    switch (T) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
    case ftFloat: case ftCurrency: case ftBCD:
        return true;
    default:
        return false;
    }
}

QString FieldTypeName(TFieldType T)
{
    // Indexed by the enum's value, so the order must match TFieldType.
    static const char *Names[] = {"Unknown", "String", "WideString", "Smallint", "Integer", "Word",
                                  "Largeint", "AutoInc", "Boolean", "Float", "Currency", "BCD",
                                  "Date", "Time", "DateTime", "Memo", "WideMemo", "Blob", "Graphic"};
    return QString::fromLatin1(Names[int(T)]);
}

QStringList SplitFieldNames(const QString &Names)
{
    // Called on every post for the order's keys: no pattern to compile.
    QStringList Out;
    qsizetype From = 0;
    // Runs one step past the end to close the last name: "A; B,,C" gives A, B and C.
    for (qsizetype I = 0; I <= Names.size(); ++I) {
        if (I < Names.size() && Names[I] != u';' && Names[I] != u',')
            continue;
        const QString N = Names.mid(From, I - From).trimmed();
        if (!N.isEmpty())
            Out << N;
        From = I + 1;
    }
    return Out;
}
