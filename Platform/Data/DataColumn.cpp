#include "Platform/Data/DataColumn.h"

#include <QDateTime>

namespace {
constexpr qint64 MsPerDay = 86400000;

qint64 FloorDiv(qint64 A, qint64 B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }
} // namespace

void TDataColumn::Resize(size_t N)
{
    switch (Kind) {
    case TStorageKind::Int: I.resize(N); break;
    case TStorageKind::Float: D.resize(N); break;
    case TStorageKind::Text: S.resize(N); break;
    case TStorageKind::Bytes: B.resize(N); break;
    }
    Null.resize(N, true);
}

void TDataColumn::Clear()
{
    std::vector<qint64>().swap(I);
    std::vector<double>().swap(D);
    std::vector<QString>().swap(S);
    std::vector<QByteArray>().swap(B);
    std::vector<bool>().swap(Null);
}

QVariant TDataColumn::Get(size_t Slot, TFieldType T) const
{
    if (Null[Slot])
        return QVariant();
    switch (Kind) {
    case TStorageKind::Text: return S[Slot];
    case TStorageKind::Float: return D[Slot];
    case TStorageKind::Bytes: return B[Slot];
    case TStorageKind::Int: break;
    }
    const qint64 V = I[Slot];
    switch (T) {
    case ftBoolean: return V != 0;
    case ftLargeint: return QVariant(qlonglong(V));
    case ftDate: return QDate::fromJulianDay(V);
    case ftTime: return QTime::fromMSecsSinceStartOfDay(int(V));
    case ftDateTime: {
        const qint64 Day = FloorDiv(V, MsPerDay);
        return QDateTime(QDate::fromJulianDay(Day), QTime::fromMSecsSinceStartOfDay(int(V - Day * MsPerDay)));
    }
    default: return QVariant(int(V));
    }
}

void TDataColumn::Set(size_t Slot, const QVariant &V)
{
    if (!V.isValid() || V.isNull()) {
        Null[Slot] = true;
        switch (Kind) {
        case TStorageKind::Text: S[Slot] = QString(); break;
        case TStorageKind::Bytes: B[Slot] = QByteArray(); break;
        default: break;
        }
        return;
    }
    Null[Slot] = false;
    switch (Kind) {
    case TStorageKind::Text: S[Slot] = V.toString(); return;
    case TStorageKind::Float: D[Slot] = V.toDouble(); return;
    case TStorageKind::Bytes: B[Slot] = V.toByteArray(); return;
    case TStorageKind::Int: break;
    }
    switch (V.typeId()) {
    case QMetaType::QDate: I[Slot] = V.toDate().toJulianDay(); return;
    case QMetaType::QTime: I[Slot] = V.toTime().msecsSinceStartOfDay(); return;
    case QMetaType::QDateTime: {
        const QDateTime DT = V.toDateTime();
        I[Slot] = DT.date().toJulianDay() * MsPerDay + DT.time().msecsSinceStartOfDay();
        return;
    }
    case QMetaType::Bool: I[Slot] = V.toBool() ? 1 : 0; return;
    default: I[Slot] = V.toLongLong(); return;
    }
}


void TDataColumn::Reserve(size_t N)
{
    switch (Kind) {
    case TStorageKind::Int: I.reserve(N); break;
    case TStorageKind::Float: D.reserve(N); break;
    case TStorageKind::Text: S.reserve(N); break;
    case TStorageKind::Bytes: B.reserve(N); break;
    }
    Null.reserve(N);
}

void TDataColumn::CopyCell(size_t From, size_t To)
{
    Null[To] = Null[From];
    switch (Kind) {
    case TStorageKind::Int: I[To] = I[From]; break;
    case TStorageKind::Float: D[To] = D[From]; break;
    case TStorageKind::Text: S[To] = S[From]; break;
    case TStorageKind::Bytes: B[To] = B[From]; break;
    }
}

namespace {
// What an integer column's numbers mean for a field type.
int IntMeaning(TFieldType T)
{
    switch (T) {
    case ftDate: return 1;
    case ftTime: return 2;
    case ftDateTime: return 3;
    case ftBoolean: return 4;
    default: return 0;
    }
}
} // namespace

bool SameStorage(TFieldType A, TFieldType B)
{
    return StorageKindOf(A) == StorageKindOf(B) &&
           (StorageKindOf(A) != TStorageKind::Int || IntMeaning(A) == IntMeaning(B));
}
