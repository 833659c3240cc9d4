// Stand-in for Acrocomm: reads "Acrocomm.ini" in its working folder and
// writes the punches to the file of its -A argument: a date line
// ("0000,00,yyyymmdd,&") before each day, then "hhmm,01,badge,mark" with
// mark "#" in, "*" out, "?" other; times before 10:00 without their leading
// zero, as the clocks write them. -r clears the clock. Exit 0 on success,
// 11 when a file cannot be opened, 8 for a bad command line.
#include "StandInDevice.h"

#include <QFile>

int main(int argc, char **argv)
{
    QString Out;
    bool Reset = false;
    for (int I = 1; I < argc; ++I) {
        const QByteArray A(argv[I]);
        if (A.startsWith("-A"))
            Out = QString::fromLocal8Bit(A.mid(2));
        else if (A == "-r")
            Reset = true;
        else if (A != "-P-" && !A.startsWith("-M"))
            return 8;
    }
    QFile Ini(QStringLiteral("Acrocomm.ini"));
    if (Out.isEmpty() || !Ini.open(QIODevice::ReadOnly))
        return 11;
    const QByteArray Settings = Ini.readAll();
    if (!Settings.contains("WAIT ") || !(Settings.contains("\nS\r\n") || Settings.contains("\nR\r\n")))
        return 8;
    const TDeviceMemory M = ReadDeviceMemory();
    if (M.ExitCode >= 0)
        return M.ExitCode;
    QByteArray Data;
    int LastDate = -1;
    for (const TPunch &P : M.Punches) {
        const int Date = P.Year * 10000 + P.Month * 100 + P.Day;
        if (Date != LastDate)
            Data += "0000,00," + QByteArray::number(Date) + ",&\r\n";
        LastDate = Date;
        const char Mark = P.State == 0 ? '#' : P.State == 1 ? '*' : '?';
        Data += QByteArray::number(P.Hour * 100 + P.Minute).rightJustified(P.Hour >= 10 ? 4 : 3, '0') + ",01," + P.Badge +
                ',' + Mark + "\r\n";
    }
    if (!WriteWholeFile(Out, Data))
        return 11;
    if (Reset)
        ClearDeviceMemory();
    return 0;
}
