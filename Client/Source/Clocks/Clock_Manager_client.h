#pragma once
// The transaction reader: set up for one clock at a time, it downloads the
// clock's records into a raw file under Trans through the driver of the
// clock's kind and converts that file into converted lines under ProgTrans.
// It is a plain object: its status is kept as state for whoever drives it.
#include "Platform/Devices/ClockDriver.h"

#include <QObject>
#include <memory>

class TClockTransReadClient : public QObject {
    Q_OBJECT
public:
    explicit TClockTransReadClient(QObject *Owner = nullptr);
    ~TClockTransReadClient() override;

    // Stores the employee table and columns (kept for the attendance
    // lookup) and the internal clock code, then clears the status.
    void Setup(const QString &Table, const QString &IdField, const QString &NameField, const QString &PhotoField,
               const QString &BadgeField, Qt::LayoutDirection Direction, bool KeepDirection, int Code);
    void ResetStatus(bool ClearCounters);
    void ReadClockSettings(const QString &SettingsText, const QString &TerminalIds, int ConnectionType, int ClockId);

    // A new, empty raw file under Trans (Proposed when it is free); empty
    // when the folder cannot be made.
    QString NewTransFileName(const QString &Proposed = QString());
    // The same under ProgTrans, for a conversion.
    QString NewConvertedFileName();
    static bool WriteTransLine(const QString &FileName, const TEmp_Trans_Rec &Rec);
    // Empty SourceFile: download into FileName. Else: convert SourceFile,
    // appending to FileName. False with LastError when it fails; the raw
    // file stays in every case.
    bool ReadTransactions(QString &FileName, const QString &SourceFile);
    static qint64 CountFileLines(const QString &FileName);
    static bool IsNumericBadge(const QString &Badge);

    // Where the vendor programs are and how they run, from the INI section
    // "Clocks": ProgramFolder (absolute; the stand-ins beside the program by
    // default), ProgramPrefix (e.g. "wine"), TimeLimit (seconds, 120).
    TClockRunContext RunContext() const;
    // How long a download of the set-up clock's kind may run before it
    // gives up by itself.
    int DownloadLimitMs() const;
    // Whether the set-up clock's kind can be read at all.
    bool CanRead() const { return FDriver != nullptr; }
    // Unlocks the set-up clock's keypad when an earlier session (a program
    // that was killed) left it locked; true when nothing is left locked.
    bool UnlockLeftClock();
    // The file that stands while a session of the set-up clock may have
    // its keypad locked.
    QString LockMarker() const;

    // Whoever waits for the downloads (a poller that may give up on them).
    std::shared_ptr<TDownloadGate> Gate;

    int InternalCode = 0;
    TClockSettings Clock;
    QString EmployeeTable, IdField, NameField, PhotoField, BadgeField;
    Qt::LayoutDirection Direction = Qt::LeftToRight;

    // Status.
    bool Connected = false, ResetDone = false, Processed = false;
    int DaysCount = 0;
    qint64 ProcessedRecords = 0, ErrorsCount = 0; // lines converted; lines skipped
    QString RejectsFile; // where the last conversion kept the lines it could not read
    QString LastError;

private:
    std::unique_ptr<TClockDriver> FDriver;
    // The settings that do not parse: the clock fails with the reason.
    bool SettingsUsable();
    QString Folder(const QString &Name) const;
};

// A clock layer's reason as a window shows it: in the interface's language,
// its seconds counted ("خلال 3 ثوانٍ"), followed by what to check.
QString ClockReasonForUser(const QString &Reason);
// A number of seconds in the interface's language ("12 s", "12 ثانية").
QString SecondsForUser(qint64 Seconds);
