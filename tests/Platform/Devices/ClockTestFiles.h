/*
 * Reads a file for comparison, giving a marker text when it cannot be opened, and replaces a
 * file's contents.
 */
#pragma once
// Whole-file reads and writes of the clock tests.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

inline QByteArray ReadAll(const QString &Name)
{
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
}

inline void WriteAll(const QString &Name, const QByteArray &Data)
{
    QFile F(Name);
    // A failure returns from this helper, not from the calling test.
    QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Data);
}
