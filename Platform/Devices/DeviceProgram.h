#pragma once
// Runs a clock vendor's program: never through a shell, always from the
// configured absolute folder, with a time limit after which it is killed,
// and the checks its settings need before they go on its command line.
#include "Platform/Devices/ClockDriver.h"

struct TProgramRun {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;
    QString Error;
};

// Runs ProgramName of Ctx.ProgramDir (through Ctx.ProgramPrefix when set)
// with Args, in Ctx.WorkDir, waiting at most Ctx.TimeLimitMs.
TProgramRun RunDeviceProgram(const TClockRunContext &Ctx, const QString &ProgramName, const QStringList &Args);

// Setting checks: an empty text when the value is usable, else the reason.
QString CheckIpAddress(const QString &Ip);  // dotted IPv4, four numbers 0..255
QString CheckTcpPort(int Port);             // 1..65535
QString CheckPhoneNumber(const QString &Phone); // digits, blanks, + - , * # ( )
QString CheckComPort(int Port);
// The IP address, then the TCP port.
QString CheckAddress(const TClockSettings &S);             // 1..255
// Terminal numbers separated by blanks, "-", "/" or ";"; at least one, at
// most Max, each 1 to 4 digits.
QString CheckTerminalIds(const QString &Ids, int Max);
QStringList SplitTerminalIds(const QString &Ids);
// The settings of the chosen connection: COM port (serial and modem), phone
// number (modem), IP address and port (TCP/IP).
QString CheckConnection(const TClockSettings &S);
