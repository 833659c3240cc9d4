/*
 * Works out where data files, shipped files and helper programs lie, from two process-wide
 * overrides, the environment and the running executable. The data paths build on AppPath, so
 * SetProgramFileName moves them together, while SetResourceFolder replaces the executable's folder
 * in the lookups of shipped files. Paths are worked out anew on each call, so a changed override
 * counts from the next one.
 */
#include "Platform/Base/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString &Override()
{
    static QString S;
    return S;
}

QString &ResourceOverride()
{
    static QString S;
    return S;
}

QString WithSlash(QString P)
{
    if (!P.endsWith(u'/'))
        P += u'/';
    return P;
}

QString BaseName()
{
    // Only the last suffix goes: "/tmp/a.b.exe" gives "a.b", so the INI file is "a.b.ini".
    if (!Override().isEmpty())
        return QFileInfo(Override()).completeBaseName();
    return QStringLiteral("halvero");
}

QString ExecutableFolder()
{
    if (!ResourceOverride().isEmpty())
        return WithSlash(QFileInfo(ResourceOverride()).absoluteFilePath());
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    return WithSlash(QDir::currentPath());
}

} // namespace

void SetProgramFileName(const QString &FileName) { Override() = FileName; }
void SetResourceFolder(const QString &Folder) { ResourceOverride() = Folder; }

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
    // The override's folder is taken as it is; unlike the data folder below, it is not created
    // here.
    if (!Override().isEmpty())
        return WithSlash(QFileInfo(Override()).absolutePath());
    QString P;
    if (const QString Home = qEnvironmentVariable("HALVERO_HOME"); !Home.isEmpty())
        P = QFileInfo(Home).absoluteFilePath();
    else
        P = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/halvero");
    P = WithSlash(P);
    // Made once per folder; when it cannot be made, its files cannot be
    // written, and each writer deals with that as with any other failure.
    static QString Made;
    if (Made != P) {
        QDir().mkpath(P);
        Made = P;
    }
    return P;
}

QString ResourcePath(const QString &Relative)
{
    const QString Own = AppPath() + Relative;
    if (QFileInfo::exists(Own))
        return Own;
    const QString Beside = ExecutableFolder() + Relative;
    if (QFileInfo::exists(Beside))
        return Beside;
    const QString Shared = ExecutableFolder() + QStringLiteral("../share/halvero/") + Relative;
    // cleanPath drops a trailing slash, so a folder asked for as "Skins/" gets it back.
    if (QFileInfo::exists(Shared))
        return QDir::cleanPath(Shared) + (Relative.endsWith(u'/') ? QStringLiteral("/") : QString());
    return Own;
}

QString HelperProgramPath(const QString &Name)
{
    QStringList Folders{ExecutableFolder()};
    if (QCoreApplication::instance())
        Folders << WithSlash(QCoreApplication::applicationDirPath());
    Folders << ExecutableFolder() + QStringLiteral("../libexec/halvero/");
    for (const QString &F : Folders)
        if (QFileInfo(F + Name).isExecutable())
            return QDir::cleanPath(F + Name);
    // With an application object the list has three entries, and index 1 is the real executable's
    // folder even when a resource folder is set; without one it has two, and index 0 is used.
    return QDir::cleanPath(Folders.value(Folders.size() > 2 ? 1 : 0) + Name);
}

QString ReportsPath() { return AppPath() + QStringLiteral("Reports/"); }
QString TempPath() { return AppPath() + QStringLiteral("Temp/"); }
void RemoveIfTemp(const QString &File)
{
    if (File.isEmpty())
        return;
    const QFileInfo F(File);
    // Empty when Temp does not exist, and then nothing is removed. Both sides are compared with
    // links and ".." resolved, and the added "/" keeps a file in "Temp2/" from matching "Temp".
    const QString Temp = QFileInfo(TempPath()).canonicalFilePath();
    if (!Temp.isEmpty() && F.isFile() && !F.isSymLink() && F.canonicalFilePath().startsWith(Temp + u'/'))
        QFile::remove(F.absoluteFilePath());
}

QString IniFileName() { return AppPath() + BaseName() + QStringLiteral(".ini"); }
QString LogFileName() { return AppPath() + BaseName() + QStringLiteral(".LOG"); }
QString AppName() { return BaseName(); }
