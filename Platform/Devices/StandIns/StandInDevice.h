#pragma once
// What the stand-in clock programs share: the clock's memory of punches.
// Without real clocks these programs take the place of the vendors' ones and
// honour the same inputs and outputs. The memory is the file named by the
// environment variable HV_CLOCK_MEMORY, one punch a line:
//     yyyymmdd hhmm badge state      (state 0 in, 1 out, 2 other)
// and two directives: "#hang" (the program never ends, as a clock that does
// not answer) and "#exit N" (the program ends at once with code N). A file
// "<that name>.<program file name>" (e.g. memory.txt.IDTI.EXE), when there
// is one, is that program's memory instead. Without the variable the memory
// holds a few punches of today.
#include <QByteArray>
#include <QList>
#include <QString>

struct TPunch {
    int Year, Month, Day, Hour, Minute;
    QByteArray Badge;
    int State;
};

struct TDeviceMemory {
    QList<TPunch> Punches;
    int ExitCode = -1; // from "#exit N"; -1 when none
};

// Reads the memory; hangs for ever at "#hang".
TDeviceMemory ReadDeviceMemory();
// Clears the memory after a read with the reset option.
void ClearDeviceMemory();
// Writes Data to Path; false when it cannot.
bool WriteWholeFile(const QString &Path, const QByteArray &Data);
