#pragma once
// Common types of the data layer: field types, data-set states, index and
// locate options, and the database error every data-set operation raises.
#include "Platform/Base/Exceptions.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>

enum TFieldType {
    ftUnknown,
    ftString,     // single-byte text of a fixed maximum size
    ftWideString, // wide text of a fixed maximum size
    ftSmallint,   // signed 16-bit
    ftInteger,    // signed 32-bit
    ftWord,       // unsigned 16-bit
    ftLargeint,   // signed 64-bit
    ftAutoInc,    // signed 32-bit, given by the database
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftWideMemo,
    ftBlob,
    ftGraphic,
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum TUpdateKind { ukModify, ukInsert, ukDelete };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TIndexOption {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,
    ixCaseInsensitive = 8,
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A bookmark names one record of a data set for as long as the record lives.
using TBookmark = qint64;
constexpr TBookmark InvalidBookmark = -1;

// Every failure of a data-set operation: the message names the field, the
// file or the rule that refused the operation.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

// How a field type is held in memory; fields of one storage kind convert
// into each other without loss of meaning.
// Decimal: exact numbers, a whole number of up to 18 digits kept as an
// integer and a fraction as a double (ftBCD).
enum class TStorageKind { Int, Float, Text, Bytes, Decimal };

TStorageKind StorageKindOf(TFieldType T);
bool IsStringType(TFieldType T);   // ftString, ftWideString
bool IsBlobType(TFieldType T);     // memo, wide memo, BLOB, graphic
bool IsNumericType(TFieldType T);  // integers, floats, BCD
QString FieldTypeName(TFieldType T);
// True for a value that holds a number (integer or floating point), never
// for a text that reads as one.
bool IsNumberVariant(const QVariant &V);

// Field names: comma or semicolon separated lists, as the Parts write them.
QStringList SplitFieldNames(const QString &Names);
