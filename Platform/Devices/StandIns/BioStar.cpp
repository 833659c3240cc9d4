// Stand-in for the Suprema program: one argument "ip;port;file"; writes
// "badge 0 yyyymmdd hhmm" a line (hhmm without its leading zero before
// 10:00) after a "0" line, the program's mark for a line to pass over.
// Ends with 1 when it reached the clock, 0 otherwise.
#include "StandInDevice.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 0;
    const QList<QByteArray> P = QByteArray(argv[1]).split(';');
    if (P.size() != 3)
        return 0;
    const TDeviceMemory M = ReadDeviceMemory();
    if (M.ExitCode >= 0)
        return M.ExitCode;
    QByteArray Data = "0 0 0 0\r\n";
    for (const TPunch &T : M.Punches)
        Data += T.Badge + " 0 " + QByteArray::number(T.Year * 10000 + T.Month * 100 + T.Day) + ' ' +
                QByteArray::number(T.Hour * 100 + T.Minute) + "\r\n";
    return WriteWholeFile(QString::fromLocal8Bit(P[2]), Data) ? 1 : 0;
}
