#include "Platform/Base/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString &Override()
{
    static QString S;
    return S;
}

// The program file name with its extension (if any) replaced by Ext.
QString WithExtension(const QString &Ext)
{
    const QFileInfo Info(ProgramFileName());
    const QString Suffix = Info.suffix();
    QString Base = Info.absoluteFilePath();
    if (!Suffix.isEmpty())
        Base.chop(Suffix.size() + 1);
    return Base + Ext;
}

} // namespace

void SetProgramFileName(const QString &FileName) { Override() = FileName; }

QString ProgramFileName()
{
    if (!Override().isEmpty())
        return QFileInfo(Override()).absoluteFilePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QDir::current().absoluteFilePath(QStringLiteral("halvero"));
}

QString AppPath()
{
    QString P = QFileInfo(ProgramFileName()).absolutePath();
    if (!P.endsWith(u'/'))
        P += u'/';
    return P;
}

QString ReportsPath() { return AppPath() + QStringLiteral("Reports/"); }
QString TempPath() { return AppPath() + QStringLiteral("Temp/"); }
QString IniFileName() { return WithExtension(QStringLiteral(".ini")); }
QString LogFileName() { return WithExtension(QStringLiteral(".LOG")); }
QString AppName() { return QFileInfo(ProgramFileName()).completeBaseName(); }
