// Stand-in for the DuoPass program: reads "DuoPass.ini" (section
// "ClockSetting": nTID, IPAddress, ServerPort) in its working folder and
// writes "TransFile.Txt" there, "n, y/m/d, h:m, badge, x, y, z" a line with
// month, day, hour and minute unpadded. Exit 0 on success.
#include "StandInDevice.h"

#include <QFile>

int main()
{
    QFile Ini(QStringLiteral("DuoPass.ini"));
    if (!Ini.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray S = Ini.readAll();
    if (!S.contains("[ClockSetting]") || !S.contains("nTID=") || !S.contains("IPAddress=") || !S.contains("ServerPort="))
        return 2;
    const TDeviceMemory M = ReadDeviceMemory();
    if (M.ExitCode >= 0)
        return M.ExitCode;
    QByteArray Data;
    int N = 0;
    for (const TPunch &T : M.Punches)
        Data += QByteArray::number(++N) + ", " + QByteArray::number(T.Year) + '/' + QByteArray::number(T.Month) + '/' +
                QByteArray::number(T.Day) + ", " + QByteArray::number(T.Hour) + ':' + QByteArray::number(T.Minute) + ", " +
                T.Badge + ", 0, 0, 0\r\n\r\n";
    return WriteWholeFile(QStringLiteral("TransFile.Txt"), Data) ? 0 : 2;
}
