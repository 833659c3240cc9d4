#pragma once
// Writes a zip package from named parts, as tests and benchmarks build the
// workbooks they read.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

inline bool WriteZipParts(const QString &file, const QList<QPair<QString, QByteArray>> &parts)
{
    QuaZip zip(file);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &[name, data] : parts) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || f.write(data) != data.size())
            return false;
        f.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}
