#pragma once
// What every clock kind offers the transaction reader: a download that
// leaves the clock's records in a raw file, and a conversion of that raw
// file into converted transaction lines. One driver per kind, made by
// CreateClockDriver from the reader's internal code.
#include "Platform/Devices/ClockTrans.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <atomic>
#include <memory>

// Shared by a download and whoever waits for it. A clock's memory may be
// cleared only once its copy is on the disk and the waiter is sure to take
// it: the download claims the gate just before clearing, the waiter that
// gives up abandons it, and whichever comes first wins.
class TDownloadGate {
public:
    // The download, before clearing: true when the copy will be taken.
    bool Claim() { return Move(Claimed); }
    // The waiter giving up: true when no clear can follow any more.
    bool Abandon() { return Move(Abandoned); }
    bool IsAbandoned() const { return FState == Abandoned; }

    // How far the download is: the bytes of the clock's log received and the
    // size the clock announced (0 while unknown), for the waiter to show and
    // to bound its wait by.
    void Progress(qint64 Received, qint64 Announced)
    {
        FAnnounced = Announced;
        FReceived = Received;
    }
    qint64 Received() const { return FReceived; }
    qint64 Announced() const { return FAnnounced; }

private:
    enum { Open, Claimed, Abandoned };
    bool Move(int To)
    {
        int From = Open;
        return FState.compare_exchange_strong(From, To) || From == To;
    }
    std::atomic<int> FState{Open};
    std::atomic<qint64> FReceived{0}, FAnnounced{0};
};

// The time a log of Bytes needs on the slowest line a clock is read over
// (a 9,600-baud serial line, about 960 bytes a second): what a session's
// overall bound allows for the size the clock announced.
qint64 SizeAllowanceMs(qint64 Bytes);

// Where and how a download may run programs and write files.
struct TClockRunContext {
    QString ProgramDir;        // absolute folder of the vendor programs
    QStringList ProgramPrefix; // e.g. {"wine"}: the command the program is handed to
    QString WorkDir;           // the program's own folder: settings and exchange files
    int TimeLimitMs = 120000;  // a program still running then is killed
    bool ClockReset = false;   // clear the clock's memory after reading
    QString SerialDevice;      // the device of the clock's COM port (e.g. /dev/ttyS0)
    // A file that stands while the session may have the clock's keypad
    // locked, so a program that was killed unlocks it at its next start.
    QString LockMarker;
    // Whoever waits for the download; none: the caller waits for its end.
    std::shared_ptr<TDownloadGate> Gate;
    // Whether the clock may be cleared now that its copy is safe.
    bool MayClear() const { return ClockReset && (!Gate || Gate->Claim()); }
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
};

struct TConvertResult {
    bool Ok = false;
    qint64 Written = 0;
    qint64 Skipped = 0; // lines that held no transaction the layout allows
    QString RejectsFile; // where those lines are kept; empty when there were none
    QString Error;
};

class TClockDriver {
public:
    virtual ~TClockDriver() = default;
    virtual QString Name() const = 0;
    // Checks the settings this kind uses; the reason when one is unusable.
    virtual QString CheckSettings(const TClockSettings &S) const = 0;
    // FileName: on entry an empty raw file under Trans made for this clock;
    // on return the raw file (a kind may name another). Error says why not.
    virtual bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) = 0;
    // Appends converted lines of SourceFile to DestFile. A kind whose raw
    // layout is read further on as it is may hand SourceFile back in DestFile.
    virtual TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) = 0;
    // Records the last download had to leave out (unreadable on the device).
    virtual int DownloadSkipped() const { return 0; }
    // Whether the clear of the clock's memory the last download was asked
    // for was done (a kind may keep the memory when the copy was not whole).
    virtual bool ResetDone() const { return true; }
    // The longest a download of this kind runs before it gives up by itself
    // (a kind that reads a log of an announced size may add its allowance).
    virtual int DownloadLimitMs(const TClockRunContext &Ctx) const { return Ctx.TimeLimitMs; }
    // Settings as a download meets them (they were stored earlier): the
    // reason when one is unusable. The save's stricter checks by default.
    virtual QString CheckStoredSettings(const TClockSettings &S) const { return CheckSettings(S); }
    // Unlocks the keypad of a clock an earlier session left locked (its
    // Ctx.LockMarker stands) and removes the marker; the interface waits
    // for it within a bound. True when nothing is left locked.
    virtual bool UnlockLeftClock(const TClockSettings &S, const TClockRunContext &Ctx, QString &Error)
    {
        Q_UNUSED(S);
        Q_UNUSED(Ctx);
        Q_UNUSED(Error);
        return true;
    }
};

// Why a read was given up on after WaitedMs, naming what to change: the
// TimeLimit (LimitMs now) of the [Clocks] section in the program's INI file,
// which each exchange with a clock, and so the whole read, is given.
QString TimeLimitReason(int WaitedMs, int LimitMs);

// Clock sessions that run on threads of their own (the ZKTeco kind): the
// program's end asks them to stop where they stand, each leaving its clock
// unlocked, and waits up to WaitMs for them.
void StopClockSessions(int WaitMs);
// Clock sessions still running on threads of their own.
int ClockSessionsRunning();

// The driver of an internal code; none for codes whose kind is not built.
std::unique_ptr<TClockDriver> CreateClockDriver(int InternalCode);
