#pragma once
#include <functional>
// What every client feature shares: the logged-in user's record and its
// permission masks, the language choice of messages, temporary files and the
// Temp folder, the error lines of the log file, the image options, closing
// all child windows and the hard exit.
#include <QString>
#include <QtCore/qnamespace.h>
#include <memory>

class QBuffer;
class QMdiArea;
class QMdiSubWindow;
class QVariant;
class QWidget;

struct TzSecUserInfo {
    qint32 UserId = 0;
    QString UserName;
    qint32 AccountNumber = 0;
    bool GGAdd = false;
    bool GGDelete = false;
    bool GAddUser = false;
    bool GDeleteUser = false;
    bool GEditPerm = false;
    bool GViewUserLog = false;
    bool TCreateEditTable = false;
    bool DeleteTable = false;
    bool Create_Edit_Report = false;
    bool TAdd_Data = false;
    bool Delete_Data = false;
    bool Edit_Data = false;
    bool Print_Report = false;
    bool ClearUserLog = false;
};

// The record of an account text: "id|name|number|" then fourteen "True"/
// "False" flags. Missing values leave their fields at 0/empty/False.
TzSecUserInfo ParseAccountInfo(const QString &Text);
// Features bits 0-5 and Op_Table bits 0-7 to and from the fourteen flags.
void UnpackPermissions(int Features, int OpTable, TzSecUserInfo &Info);
void PackPermissions(const TzSecUserInfo &Info, int &Features, int &OpTable);

// Arabic when the application reads right to left, else English.
QString PickLangText(const QString &Arabic, const QString &English);

// A new name in the Temp folder: the 16 bytes of a fresh GUID in memory
// order as 32 upper-case hex digits, then Ext. WithPath adds
// AppPath() + "Temp/" in front; without it Ext is not used.
QString NewTempFileName(const QString &Ext, bool WithPath);
// Deletes every file of the Temp folder. Links are removed, never followed;
// sub-folders and files that cannot be deleted stay. Reports nothing.
void ClearTempFolder();
// Everything in Temp, windows' folders included: for the program's end.
void EmptyTempFolder();
// The same for any folder.
void DeleteFolderFiles(const QString &Folder);

// Appends Text as one line to the program's .LOG file; raises EInOutError.
void AppendLogLine(const QString &Text);

// A memory stream with all the bytes of FileName, positioned at the end.
// Raises EFOpenError when the file cannot be opened.
std::unique_ptr<QBuffer> ReadFileToStream(const QString &FileName);

// Image options (INI section "GenSetting"), filled by LoadImageSettings.
extern bool ResizeImageBeforeSave;
extern int ImageTypeIndex;     // 0 GIF, 1 PNG, 2 JPG, 3 BMP
extern QString ImageFileExt;   // ".gif", ".png", ".jpg", ".bmp"
extern int ImageWidth;
extern int ImageHeight;
void LoadImageSettings();

// The server's database kind, learnt by the start-up sequence: IsAccess
// chooses text field classes and DDL types; DBType is 1 for Access, 2 else.
extern bool IsAccess;
extern quint8 DBType;

// The main window's child-window area (set by the main window; when unset
// the area of the first top-level main window is used).
void SetMainMdiArea(QMdiArea *Area);
QMdiArea *MainMdiArea();
// Shows Child as a child window of Area at the size Child was given (at
// least its minimum size): a sub-window sizes itself by its widget's size
// hint, which a form of placed controls does not have, so it would come out
// empty. The child window frees itself when closed.
QMdiSubWindow *ShowMdiChild(QMdiArea *Area, QWidget *Child, Qt::WindowFlags Flags = {});
// Closes the child window Form sits in (the form goes with it), or Form
// itself when it is a window of its own: closing only the form would leave
// its child window behind, empty and hidden.
void CloseChildWindow(QWidget *Form);
// Asks every child window to close; true when none is left.
bool CloseAllMDIChildren();
bool CloseAllMDIChildren(QMdiArea *Area);

// WriteIniValue for what the program only remembers for next time (the
// database type, the last user name): an INI file that cannot be written
// costs a log line, not the work at hand. False when it was not written.
bool RememberIniValue(const QString &Section, const QString &Key, const QVariant &Value);

// Ends the process at once with exit code 0; nothing is saved or closed
// but what the hooks given to AtHardExit do first (a device left locked).
[[noreturn]] void HardExit();
void AtHardExit(std::function<void()> Hook);
