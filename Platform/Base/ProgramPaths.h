#pragma once
// The program's file locations. AppPath is the per-user data folder, where
// the program writes its INI file, its trace log, Temp/, Reports/ and the
// layout files: $HALVERO_HOME when set, else the XDG data folder
// (~/.local/share/halvero/). The folder of an installed executable is not
// writable, so only the files shipped with the program are read from there
// (ResourcePath). AppPath ends with "/".
#include <QString>

QString AppPath();      // the data folder, with a trailing "/"; created on first use
QString ReportsPath();  // AppPath() + "Reports/"
QString IniFileName();  // AppPath() + "halvero.ini"
QString AppName();      // "halvero"
QString LogFileName();  // AppPath() + "halvero.LOG"
QString TempPath();     // AppPath() + "Temp/"
// Removes File once its work is done, when it lies in Temp (a file of the
// user's own elsewhere is never touched).
void RemoveIfTemp(const QString &File);

// A file or folder shipped with the program (Relative as "Skins/" or
// "Reports/UserLog.fr3"): the data folder's own copy when there is one, else
// the one beside the executable, else the one in the install's share folder
// (<prefix>/share/halvero/). When none exists, the data folder's path.
QString ResourcePath(const QString &Relative);
// Where the shipped files are when they are not beside the running
// executable (a test program runs from another folder). Empty: beside it.
void SetResourceFolder(const QString &Folder);
// A program shipped beside this one (e.g. "halvero-scan"): in the folder of
// the shipped files when one was set, else beside the running executable,
// else in the install's libexec folder. When none exists, the path beside
// the executable (running it then fails to start).
QString HelperProgramPath(const QString &Name);

// Points every data path at a folder of its own (tests use a file name
// inside a temporary folder, e.g. "<tmp>/halvero": AppPath is "<tmp>/", the
// INI "<tmp>/halvero.ini"). An empty name goes back to the data folder.
void SetProgramFileName(const QString &FileName);
QString ProgramFileName();
