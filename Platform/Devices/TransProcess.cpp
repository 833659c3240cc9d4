/*
 * Reduces a converted transaction file to one line for each employee, date, time and clock, with
 * the badge replaced by the employee id. A line ends in exactly one count: bad, unknown, duplicate
 * or kept, tested in that order. Kept lines gather in a buffer written out in blocks, and Ok turns
 * true only once the last block is flushed.
 */
#include "Platform/Devices/TransProcess.h"
#include "Platform/Devices/RawFields.h"

#include <QFile>
#include <QSet>

QByteArray NormalizeBadge(const QByteArray &Badge, int Digits)
{
    const QByteArray B = Badge.trimmed();
    if (!IsNumericBadge(B))
        return B;
    qsizetype Lead = 0;
    // Stops before the last digit so that "000" keeps one zero. With Digits 5, "0001234" becomes
    // "01234", while "123456" stays whole.
    while (Lead < B.size() - 1 && B[Lead] == '0')
        ++Lead;
    const QByteArray Core = B.mid(Lead);
    return Core.size() >= Digits ? Core : QByteArray(Digits - Core.size(), '0') + Core;
}

namespace {

// Employee, date, time and clock in one 128-bit key.
struct TTransKey {
    qint64 Employee;
    qint64 Moment; // date * 10000 + time, then the clock in the low 16 bits
    bool operator==(const TTransKey &O) const { return Employee == O.Employee && Moment == O.Moment; }
};

size_t qHash(const TTransKey &K, size_t Seed = 0) { return qHashMulti(Seed, K.Employee, K.Moment); }

} // namespace

TProcessStats ProcessTransFile(const QString &ConvertedFile, const QHash<QByteArray, qint64> &Employees, int BadgeDigits,
                               const QString &OutFile)
{
    TProcessStats S;
    QFile In(ConvertedFile), Out(OutFile);
    if (!In.open(QIODevice::ReadOnly)) {
        S.Error = In.errorString();
        return S;
    }
    if (!Out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        S.Error = Out.errorString();
        return S;
    }
    QSet<TTransKey> Seen;
    QByteArray Buffer, Line;
    while (!In.atEnd()) {
        Line = In.readLine();
        while (Line.endsWith('\n') || Line.endsWith('\r'))
            Line.chop(1);
        const QList<QByteArray> F = SplitFields(Line, ',', false);
        if (F.size() < 6) {
            ++S.Bad;
            continue;
        }
        const int Date = DigitsValue(F[0]), Time = DigitsValue(F[2]), Clock = DigitsValue(F[4]);
        if (Date < 0 || Time < 0 || Clock < 0) {
            ++S.Bad;
            continue;
        }
        // The keys of Employees must be made with the same BadgeDigits, or padded badges are not
        // found.
        const auto Emp = Employees.constFind(NormalizeBadge(F[1], BadgeDigits));
        if (Emp == Employees.constEnd()) {
            ++S.Unknown;
            continue;
        }
        const TTransKey K{*Emp, (qint64(Date) * 10000 + Time) << 16 | (Clock & 0xFFFF)};
        // The state is not in the key: an in and an out with the same time at one clock count as
        // duplicates, and the first stays.
        if (Seen.contains(K)) {
            ++S.Duplicates;
            continue;
        }
        Seen.insert(K);
        ++S.Kept;
        Buffer += QByteArray::number(*Emp) + ',' + F[0] + ',' + F[2] + ',' + F[3] + ',' + F[4] + ',' + F[5] + "\r\n";
        if (Buffer.size() > (1 << 16)) {
            if (Out.write(Buffer) != Buffer.size()) {
                S.Error = Out.errorString();
                return S;
            }
            Buffer.clear();
        }
    }
    // Flushing here brings out a write error that QFile's own buffer could hold back until the
    // close.
    if (Out.write(Buffer) != Buffer.size() || !Out.flush()) {
        S.Error = Out.errorString();
        return S;
    }
    S.Ok = true;
    return S;
}
