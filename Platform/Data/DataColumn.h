#pragma once
// One column of values held by storage kind (integers, floats, texts or
// bytes) with a null mark per row: the way data sets keep their rows and the
// packet reader hands large packets over without a list per row.
#include "Platform/Data/DB.h"

#include <vector>

struct TDataColumn {
    TStorageKind Kind = TStorageKind::Text;
    std::vector<qint64> I; // integers, Booleans, Julian days, milliseconds
    std::vector<double> D;
    std::vector<QString> S;
    std::vector<QByteArray> B;
    std::vector<bool> Null;

    void Resize(size_t N);
    void Reserve(size_t N);
    void Clear();
    size_t Size() const { return Null.size(); }
    // The native value of field type T (an invalid QVariant for null).
    QVariant Get(size_t Slot, TFieldType T) const;
    void Set(size_t Slot, const QVariant &V); // native value
    bool IsNull(size_t Slot) const { return Null[Slot]; }
    void CopyCell(size_t From, size_t To);
};

// True when a column of field type A holds its values the way one of type B
// does, so the column can be handed over whole.
bool SameStorage(TFieldType A, TFieldType B);
// Order of two exact numbers (qlonglong or double), without rounding either.
int CompareExact(const QVariant &A, const QVariant &B);
