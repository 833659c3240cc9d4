// Stand-in for the IDTI program: one argument
// "terminal;connection;com;baud;ip;port;file[;R]"; writes one punch a line,
// date yyyymmdd in columns 1-8, hours 10-11, minutes 12-13, the badge in
// 17-32. Like the vendor's program it ends with 1 on success and 0 on failure.
#include "StandInDevice.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 0;
    const QList<QByteArray> P = QByteArray(argv[1]).split(';');
    if (P.size() < 7 || P[0].isEmpty())
        return 0;
    const TDeviceMemory M = ReadDeviceMemory();
    if (M.ExitCode >= 0)
        return M.ExitCode;
    QByteArray Data;
    for (const TPunch &T : M.Punches)
        Data += QByteArray::number(T.Year * 10000 + T.Month * 100 + T.Day) + ' ' +
                QByteArray::number(T.Hour).rightJustified(2, '0') + QByteArray::number(T.Minute).rightJustified(2, '0') +
                "   " + T.Badge.leftJustified(16, ' ') + "\r\n";
    if (!WriteWholeFile(QString::fromLocal8Bit(P[6]), Data))
        return 0;
    if (P.size() > 7 && P[7] == "R")
        ClearDeviceMemory();
    return 1;
}
