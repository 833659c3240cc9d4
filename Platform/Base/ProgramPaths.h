#pragma once
// The program's file locations, fixed from the running executable on first
// use. AppPath ends with "/"; the other folders beside the program are
// AppPath() + "Temp/", "Reports/", ...
#include <QString>

QString AppPath();      // folder of the program file, with a trailing "/"
QString ReportsPath();  // AppPath() + "Reports/"
QString IniFileName();  // program file with its extension replaced by ".ini"
QString AppName();      // program file name without folder and extension
QString LogFileName();  // program file with its extension replaced by ".LOG"
QString TempPath();     // AppPath() + "Temp/"

// Points every path at another program file (tests use a file name inside a
// temporary folder, e.g. "<tmp>/halvero"). An empty name goes back to the
// running executable.
void SetProgramFileName(const QString &FileName);
QString ProgramFileName();
