/*
 * Reads one clock at a time through the driver of its kind. Setup picks the driver and
 * ReadClockSettings fills in the clock's settings; downloading, converting and unlocking rest on
 * both. ReadTransactions has two modes: without a source file it downloads the clock's records
 * into a raw file, and with one it converts that file into transaction lines. What happened stays
 * in the status fields (Connected, ResetDone, Processed, the counters, LastError) for the caller
 * to read afterwards. The two functions at the end word seconds and failure reasons in the
 * interface's language.
 */
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_BiStrings.h"
#include "Platform/Devices/ClockReasons.h"
#include "Platform/Base/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

TClockTransReadClient::TClockTransReadClient(QObject *Owner) : QObject(Owner) {}

TClockTransReadClient::~TClockTransReadClient() = default;

// FDriver is replaced on every call and may come out null for a code without a driver; CanRead,
// UnlockLeftClock, DownloadLimitMs and ReadTransactions test for that. With KeepDirection the
// Direction set earlier stays.
void TClockTransReadClient::Setup(const QString &Table, const QString &AIdField, const QString &ANameField,
                                  const QString &APhotoField, const QString &ABadgeField, Qt::LayoutDirection ADirection,
                                  bool KeepDirection, int Code)
{
    EmployeeTable = Table;
    IdField = AIdField;
    NameField = ANameField;
    PhotoField = APhotoField;
    BadgeField = ABadgeField;
    InternalCode = Code;
    FDriver = CreateClockDriver(Code);
    if (!KeepDirection)
        Direction = ADirection;
    ResetStatus(true);
}

// With ClearCounters false the totals run on over several clocks while the flags, the error and
// the rejects file start afresh.
void TClockTransReadClient::ResetStatus(bool ClearCounters)
{
    Connected = ResetDone = Processed = false;
    if (ClearCounters) {
        DaysCount = 0;
        ProcessedRecords = ErrorsCount = 0;
    }
    LastError.clear();
    RejectsFile.clear();
}

void TClockTransReadClient::ReadClockSettings(const QString &SettingsText, const QString &TerminalIds, int ConnectionType,
                                              int ClockId)
{
    // The leading :: reaches the free function; the bare name would find this member instead.
    // Clock is replaced as a whole, so ReadTransactions sets BadgeDigits again before each use.
    Clock = ::ReadClockSettings(SettingsText, TerminalIds, ConnectionType, ClockId);
}

QString TClockTransReadClient::Folder(const QString &Name) const
{
    const QString F = AppPath() + Name;
    QDir().mkpath(F);
    return F;
}

QString TClockTransReadClient::NewTransFileName(const QString &Proposed)
{
    return ::NewTransFileName(Folder(QStringLiteral("Trans")), Proposed);
}

QString TClockTransReadClient::NewConvertedFileName() { return ::NewTransFileName(Folder(QStringLiteral("ProgTrans"))); }

bool TClockTransReadClient::WriteTransLine(const QString &FileName, const TEmp_Trans_Rec &Rec)
{
    return ::WriteTransLine(FileName, Rec);
}

qint64 TClockTransReadClient::CountFileLines(const QString &FileName) { return ::CountFileLines(FileName); }

bool TClockTransReadClient::IsNumericBadge(const QString &Badge) { return ::IsNumericBadge(Badge.toLatin1()); }

TClockRunContext TClockTransReadClient::RunContext() const
{
    TClockRunContext C;
    const QString Default = QCoreApplication::applicationDirPath() + QStringLiteral("/clock-programs");
    C.ProgramDir = ReadIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramFolder"), Default).toString();
    C.ProgramPrefix = ReadIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramPrefix"), QString())
                          .toString()
                          .split(u' ', Qt::SkipEmptyParts);
    const int Seconds = ReadIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 120).toInt();
    // A limit that is zero, negative or not a number (toInt gives 0) falls back to 120 seconds,
    // that is 120000 ms.
    C.TimeLimitMs = (Seconds > 0 ? Seconds : 120) * 1000;
    C.WorkDir = Folder(QStringLiteral("Clock-Data"));
    // Device settings, employee lists and fingerprint templates pass through it.
    QFile::setPermissions(C.WorkDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    C.ClockReset = ClientSetup.ClockReset;
    C.Gate = Gate;
    C.LockMarker = LockMarker();
    // COM n is /dev/ttyS<n-1> unless the INI names its device ("COM3=/dev/ttyUSB0").
    C.SerialDevice = ReadIniValue(QStringLiteral("Clocks"), QStringLiteral("COM%1").arg(Clock.ComPort),
                                  QStringLiteral("/dev/ttyS%1").arg(Clock.ComPort - 1))
                         .toString()
                         .trimmed();
    return C;
}

// The name joins kind and clock number, so code 4 with clock 7 gives "Trans/clock-4-7.locked", and
// clocks of different kinds that share a number keep separate markers.
QString TClockTransReadClient::LockMarker() const
{
    return AppPath() + QStringLiteral("Trans/clock-%1-%2.locked").arg(InternalCode).arg(Clock.ClockId);
}

bool TClockTransReadClient::SettingsUsable()
{
    const QString E = CheckSettingNumbers(Clock);
    if (!E.isEmpty())
        LastError = QStringLiteral("Clock %1: %2").arg(Clock.ClockId).arg(E);
    return E.isEmpty();
}

bool TClockTransReadClient::UnlockLeftClock()
{
    LastError.clear();
    // Without a driver or a marker there is nothing to unlock, which counts as success; the
    // settings are checked only once a marker is found.
    if (!FDriver || !QFile::exists(LockMarker()))
        return true;
    if (!SettingsUsable())
        return false;
    Folder(QStringLiteral("Trans"));
    return FDriver->UnlockLeftClock(Clock, RunContext(), LastError);
}

int TClockTransReadClient::DownloadLimitMs() const
{
    const TClockRunContext C = RunContext();
    return FDriver ? FDriver->DownloadLimitMs(C) : C.TimeLimitMs;
}

bool TClockTransReadClient::ReadTransactions(QString &FileName, const QString &SourceFile)
{
    LastError.clear();
    if (!FDriver) {
        // A negative code means the kind itself was not recognised; any other code names a kind
        // for which no driver was created.
        LastError = InternalCode < 0 ? QStringLiteral("Unknown clock type for clock %1").arg(Clock.ClockId)
                                     : QStringLiteral("Clock %1: this clock kind cannot be read yet").arg(Clock.ClockId);
        return false;
    }
    if (SourceFile.isEmpty()) {
        // FileName is passed by reference, so the caller learns the name chosen here. A name the
        // caller gave is used as it stands.
        if (FileName.isEmpty())
            FileName = NewTransFileName();
        if (FileName.isEmpty()) {
            LastError = QStringLiteral("Cannot create a file in %1").arg(AppPath() + QStringLiteral("Trans"));
            return false;
        }
        if (!SettingsUsable())
            return false;
        Clock.BadgeDigits = ClientSetup.BadgeDigits;
        const bool Ok = FDriver->Download(Clock, RunContext(), FileName, LastError);
        // Records skipped by the download are counted before the result is looked at, so a failed
        // download adds its share too.
        ErrorsCount += FDriver->DownloadSkipped();
        Connected = Ok;
        // A reset is reported only when the download succeeded, the option asks for it and the
        // driver confirms it.
        ResetDone = Ok && ClientSetup.ClockReset && FDriver->ResetDone();
        return Ok;
    }
    Clock.BadgeDigits = ClientSetup.BadgeDigits;
    const TConvertResult R = FDriver->Convert(Clock, SourceFile, FileName);
    // The two counters add up over conversions until ResetStatus(true); the rejects file,
    // Processed and LastError describe the latest conversion alone.
    ProcessedRecords += R.Written;
    ErrorsCount += R.Skipped;
    RejectsFile = R.RejectsFile;
    Processed = R.Ok;
    LastError = R.Error;
    return R.Ok;
}

// A right-to-left interface gets the counted noun form, which changes with the number; otherwise
// 12 gives "12 s".
QString SecondsForUser(qint64 Seconds)
{
    return AppIsRightToLeft() ? CountedText(Seconds, SecondsNoun()) : QStringLiteral("%1 s").arg(Seconds);
}

QString ClockReasonForUser(const QString &Reason)
{
    return ClockReasonShown(Reason, AppIsRightToLeft(), [](qint64 N) { return CountedText(N, SecondsNoun()); });
}
