/*
 * Keeps one column of field values in the vector that suits its storage kind, with a null mark per
 * slot, and converts between these raw values and QVariants. Kind has to be set before the column
 * is sized, because the sizing, reading, writing and copying code all choose their vectors by it.
 * Dates, times and Booleans share the integer vector, so reading needs the field type to give a
 * number its meaning back, while writing goes by the type of the QVariant it receives. Two free
 * functions order exact numbers and tell whether two field types store their values alike.
 */
#include "Platform/Data/DataColumn.h"

#include <QDateTime>

#include <cmath>

namespace {
constexpr qint64 MsPerDay = 86400000;

// Rounds down below zero too, where C++ division rounds toward zero: -1 divided by a day gives day
// -1, so the time left over is 86399999 ms and not a negative number.
qint64 FloorDiv(qint64 A, qint64 B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }
} // namespace

void TDataColumn::Resize(size_t N)
{
    switch (Kind) {
    case TStorageKind::Int: I.resize(N); break;
    case TStorageKind::Float: D.resize(N); break;
    case TStorageKind::Text: S.resize(N); break;
    case TStorageKind::Bytes: B.resize(N); break;
    case TStorageKind::Decimal: I.resize(N); D.resize(N); break;
    }
    // Slots that are added start out null; slots that were there before keep their mark.
    Null.resize(N, true);
}

void TDataColumn::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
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
    // NaN in D says that the number is whole and stands in I; any other D is the value itself.
    case TStorageKind::Decimal: return std::isnan(D[Slot]) ? QVariant(qlonglong(I[Slot])) : QVariant(D[Slot]);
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
        // Only texts and bytes are emptied. A null number leaves its old value in the vector, so
        // Null has to be looked at first.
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
    case TStorageKind::Decimal: {
        // A whole number is kept whole (NaN in D marks it), so 18 digits survive.
        const double X = V.toDouble();
        if (V.typeId() != QMetaType::Double && V.typeId() != QMetaType::Float) {
            I[Slot] = V.toLongLong();
            D[Slot] = std::nan("");
        } else if (std::isfinite(X) && X == std::floor(X) && std::fabs(X) < 9.0e15) {
            // A double without a fraction also becomes a whole number: 5.0 is kept as 5 in I,
            // while 2.5 is kept in D.
            I[Slot] = qint64(X);
            D[Slot] = std::nan("");
        } else {
            D[Slot] = X;
        }
        return;
    }
    case TStorageKind::Int: break;
    }
    switch (V.typeId()) {
    case QMetaType::QDate: I[Slot] = V.toDate().toJulianDay(); return;
    case QMetaType::QTime: I[Slot] = V.toTime().msecsSinceStartOfDay(); return;
    case QMetaType::QDateTime: {
        const QDateTime DT = V.toDateTime();
        // Only the date and the clock time are kept, as Julian day times 86400000 plus the
        // milliseconds since midnight; a time zone is lost here.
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
    case TStorageKind::Decimal: I.reserve(N); D.reserve(N); break;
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
    case TStorageKind::Decimal: I[To] = I[From]; D[To] = D[From]; break;
    }
}

int CompareExact(const QVariant &A, const QVariant &B)
{
    const bool WholeA = A.typeId() != QMetaType::Double && A.typeId() != QMetaType::Float;
    const bool WholeB = B.typeId() != QMetaType::Double && B.typeId() != QMetaType::Float;
    if (WholeA && WholeB) {
        const qint64 X = A.toLongLong(), Y = B.toLongLong();
        return X < Y ? -1 : X > Y ? 1 : 0;
    }
    // long double holds every 18-digit whole number and every double.
    const long double X = WholeA ? (long double)A.toLongLong() : (long double)A.toDouble();
    const long double Y = WholeB ? (long double)B.toLongLong() : (long double)B.toDouble();
    return X < Y ? -1 : X > Y ? 1 : 0;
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

// The same kind is not enough for integers: ftDate counts Julian days and ftTime milliseconds, so
// their columns must not be swapped, while ftInteger and ftWord both hold plain numbers.
bool SameStorage(TFieldType A, TFieldType B)
{
    return StorageKindOf(A) == StorageKindOf(B) &&
           (StorageKindOf(A) != TStorageKind::Int || IntMeaning(A) == IntMeaning(B));
}
