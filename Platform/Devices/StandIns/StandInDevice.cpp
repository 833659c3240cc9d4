#include "StandInDevice.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// The memory file: "<HV_CLOCK_MEMORY>.<program file name>" when that exists,
// so clocks of several kinds can answer differently in one run.
QString MemoryPath()
{
    const QString Path = qEnvironmentVariable("HV_CLOCK_MEMORY");
    if (Path.isEmpty())
        return Path;
    const QString Own = Path + u'.' + QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1);
    return QFileInfo::exists(Own) ? Own : Path;
}

} // namespace

TDeviceMemory ReadDeviceMemory()
{
    TDeviceMemory M;
    const QString Path = MemoryPath();
    if (Path.isEmpty()) {
        const QDate D = QDate::currentDate();
        M.Punches = {{D.year(), D.month(), D.day(), 8, 5, "00457", 0}, {D.year(), D.month(), D.day(), 16, 30, "00457", 1},
                     {D.year(), D.month(), D.day(), 9, 0, "01234", 0}};
        return M;
    }
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly))
        return M;
    while (!F.atEnd()) {
        const QByteArray Line = F.readLine().trimmed();
        if (Line == "#hang") {
            for (;;)
                QThread::sleep(60);
        }
        if (Line.startsWith("#exit ")) {
            // Reading goes on after this, so a later "#exit" replaces the code and a later "#hang"
            // still hangs.
            M.ExitCode = Line.mid(6).toInt();
            continue;
        }
        const QList<QByteArray> P = Line.simplified().split(' ');
        if (P.size() != 4 || P[0].size() != 8)
            continue;
        // The time is read as one number: "0805" gives 805, split into hour 8 and minute 5.
        const int Hm = P[1].toInt();
        M.Punches.append({P[0].left(4).toInt(), P[0].mid(4, 2).toInt(), P[0].mid(6, 2).toInt(), Hm / 100, Hm % 100, P[2],
                          P[3].toInt()});
    }
    return M;
}

void ClearDeviceMemory()
{
    // Emptying takes the directives away along with the punches; without the variable there is
    // nothing to clear.
    const QString Path = MemoryPath();
    if (!Path.isEmpty()) {
        QFile F(Path);
        F.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
}

bool WriteWholeFile(const QString &Path, const QByteArray &Data)
{
    QFile F(Path);
    return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(Data) == Data.size();
}
