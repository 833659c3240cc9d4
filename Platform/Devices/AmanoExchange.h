#pragma once
// The employee and fingerprint exchange with an Amano terminal, over the
// same session as its download: the employee list sent to the terminal,
// the enrolled fingerprint templates fetched into the program's Clock-Data
// folder, and templates and list sent back to a terminal.
#include "Platform/Devices/Amano.h"

struct TAmanoEmployee {
    QString Id, Name;
};

struct TAmanoExchangeSettings {
    TAmanoSettings Session;            // address, port and time limit of each request
    QString DataFolder;                // Clock-Data: made owner-only
    QString Encoding = QStringLiteral("windows-1256"); // of the names in the employee file
    // Templates and device PINs stay on this computer only as long as an
    // exchange needs them, unless this is set.
    bool KeepTemplates = false;
};

struct TAmanoExchangeResult {
    bool Ok = false;
    QString Error;
    int Done = 0;      // employees written, templates fetched or files sent
    int Skipped = 0;   // rows, index lines or names refused
};

namespace AmanoExchange {
inline const QByteArray EmployeeHeader = "#WDDA$,xh,bh-NO,xm-Name,mm,gl,sr,zp,kh,zw,mj-1";
inline const QString EmployeeFile = QStringLiteral("wdda.wts");
// An employee id or finger number from anywhere may name a file only when it
// is letters and digits (ids) or one digit (fingers).
bool SafeId(const QString &Id);
// Makes the folder (owner-only: it holds templates and PINs); false when it
// cannot be made so.
bool PrepareDataFolder(const QString &Folder, QString &Error);
}

// Writes wdda.wts anew from the rows and puts it to the terminal. Rows with
// an empty id or name, an id that is not letters and digits, or a "," in
// either are left out and counted.
TAmanoExchangeResult AmanoSendEmployees(IAmanoControl &Control, const TAmanoExchangeSettings &Settings,
                                        const QList<TAmanoEmployee> &Employees);
// Fetches the terminal's finger index and the templates it lists, then marks
// the finger flags and PINs in wdda.wts (which must exist).
TAmanoExchangeResult AmanoFetchFingers(IAmanoControl &Control, const TAmanoExchangeSettings &Settings);
// Puts wdda.wts and every template to the terminal; then, unless kept, the
// templates and the PINs of wdda.wts are deleted here.
TAmanoExchangeResult AmanoSendFingers(IAmanoControl &Control, const TAmanoExchangeSettings &Settings);
