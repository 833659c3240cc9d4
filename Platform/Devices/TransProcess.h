#pragma once
// Matching converted transaction lines to employees: each line's badge is
// looked up (a numeric badge zero-padded to the badge width, so "457" and
// "00457" are one badge), and a transaction already seen for the same
// employee, date, time and clock is dropped.
#include <QByteArray>
#include <QHash>
#include <QString>

struct TProcessStats {
    qint64 Kept = 0, Duplicates = 0, Unknown = 0, Bad = 0;
    bool Ok = false;
    QString Error;
};

// A badge as employees are keyed: digits zero-padded to Digits, other text as it is.
QByteArray NormalizeBadge(const QByteArray &Badge, int Digits);

// Reads the converted file and writes "employee,date,time,state,clock,photo"
// for every kept transaction to OutFile. Employees: badge (normalised) to
// employee id.
TProcessStats ProcessTransFile(const QString &ConvertedFile, const QHash<QByteArray, qint64> &Employees, int BadgeDigits,
                               const QString &OutFile);
