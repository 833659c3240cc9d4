#pragma once
// The attendance list the clock polling fills: converted transaction lines
// matched to employees by badge, one row per employee, date, time and clock,
// and the polling itself, which runs each clock's download and conversion
// off the interface thread with a time limit per clock.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

// One transaction of a converted line (every clock kind converts into it).
struct TTransLine {
    bool Ok = false;
    QByteArray Badge;
    int Date = 0, Minutes = 0, State = 2, ClockId = 0;
    QString Photo;
};
TTransLine ParseTransLine(const QByteArray &Line);

// True when the "ignore transactions before" option is on and Minutes lies
// before its time of day ("hh:mm").
bool IgnoreBefore(int Minutes, bool Enabled, const QString &TimeOfDay);
QString MinutesToText(int Minutes);
// yyyymmdd as "dd-mm-yyyy".
QString DateIntToText(int Date);

// What the employee lookup yields for one badge.
struct TEmployeeMatch {
    bool Found = false;
    QVariant Id;
    QString Name;
    QByteArray Picture;  // the photo column's content when it is a BLOB
    QString PictureRef;  // the archived picture's reference otherwise
};
using TEmployeeLookup = std::function<TEmployeeMatch(const QByteArray &Badge)>;

struct TAttendanceRow {
    QVariant EmpId;
    QString BadgeNo, EmpName, TrTime, TransDate, PhotoOut, PictureRef;
    QByteArray Picture;
    bool CheckIn = false, CheckOut = false;
    int Minutes = 0, Date = 0, ClockId = 0;
};
using TAttendanceFilter = std::function<bool(const TAttendanceRow &)>;

// Filter of the two entries: an id and a name, each "0" or empty for no
// condition. Ok is false when the id is not a number.
TAttendanceFilter MakeAttendanceFilter(const QString &IdEntry, const QString &NameEntry, bool &Ok);

struct TProcessCounters {
    qint64 Processed = 0, Skipped = 0, Duplicates = 0, Ignored = 0;
    int Days = 0;
};

class TAttendanceList {
public:
    // Adds the transactions of a converted file; employees are looked up
    // once per badge through Lookup until ClearLookupCache. A line that holds
    // no transaction is skipped and counted.
    // LineRead runs after each line (a progress bar steps with it).
    bool ProcessFile(const QString &FileName, int BadgeDigits, const TEmployeeLookup &Lookup, TProcessCounters &Counters,
                     const std::function<void()> &LineRead = {});
    void ClearLookupCache() { FCache.clear(); }

    const QList<TAttendanceRow> &Rows() const { return FRows; }
    // The rows the filter lets through, in order.
    QList<int> Visible() const;
    void SetFilter(TAttendanceFilter Filter) { FFilter = std::move(Filter); }
    void Clear();

    bool IgnoreEnabled = false;
    QString IgnoreTime;
    QString NewEmployeeText = QStringLiteral("New Employee");

private:
    QList<TAttendanceRow> FRows;
    QHash<QString, bool> FSeen;
    QHash<QByteArray, TEmployeeMatch> FCache;
    TAttendanceFilter FFilter;
    int FLastDate = 0;
};

// One clock of the Clocks table as the polling reads it.
struct TPollClock {
    int InternalCode = -1, ClockId = 0, ConnectionType = 0;
    QString Settings, TerminalId, Name;
};

// The outcome of one clock in one pass.
struct TClockOutcome {
    int ClockId = 0, InternalCode = -1;
    QString ClockName;
    bool Ok = false, TimedOut = false;
    int WaitedSeconds = 0; // how long the pass waited for a clock it gave up on
    // A raw file an earlier pass left unprocessed, processed in this one.
    bool Recovered = false;
    QString ConvertedFile, Error;
    QString Marker; // marks the raw file as not yet handed on
    qint64 Skipped = 0;
    QString RejectsFile; // the conversion's unreadable lines, when it had any
};

// Polls the clocks on a timer: the first pass FirstMs after switching on,
// then every NextMs. A pass reads the clocks one after the other, each in a
// worker thread, and gives up on a clock still busy after its limit: the
// longest its kind's download runs (its program is killed, its session given
// up by then) and MarginMs more, or ClockLimitMs when that is set. A clock
// given up on is never cleared, and the raw file its download leaves is
// processed, once, at the next pass, as is any raw file a pass left behind
// (a marker beside it says it was not handed on). Raw and converted files
// that hold nothing are not kept. A second tick during a pass returns at
// once.
class TClockPoller : public QObject {
    Q_OBJECT
public:
    explicit TClockPoller(QObject *Owner = nullptr);
    ~TClockPoller() override;

    int FirstMs = 5000, NextMs = 30000, ClockLimitMs = 0, MarginMs = 10000;
    std::function<QList<TPollClock>()> LoadClocks;
    // Called on the interface thread for each clock read and converted; a
    // clock whose ClockDone fails keeps its raw file for the next pass.
    std::function<void(const TClockOutcome &)> ClockDone;
    // Called on the interface thread as the read of a clock begins.
    std::function<void(const TPollClock &)> ClockStarted;

    void SetPolling(bool On);
    bool PollingOn() const { return FOn; }
    bool Busy() const { return FBusy; }
    QTimer *Timer() { return &FTimer; }
    // One pass over every clock; false when it was already running. It
    // throws nothing: a clock whose handling fails keeps the error in its
    // outcome and the pass goes on.
    bool PollPass();
    // Ends the pass under way: the clock being read is given up on (one
    // already being cleared is waited for, its punches taken) and no
    // further clock is touched.
    void Stop();
    QList<TClockOutcome> LastPass;
    // How far the clock being read is: the bytes of its log received and the
    // size it announced (false when no size is known).
    bool ReadingProgress(qint64 &Received, qint64 &Announced) const;
    // Failures to unlock a clock an earlier program left locked, said at
    // the start of polling.
    QStringList UnlockFailures;

signals:
    void PassEnded();

private:
    void Tick();
    TClockOutcome ReadClock(const TPollClock &C);
    void RecoverLeftFiles();
    // Unlocks the keypads an earlier program (one that was killed) left
    // locked: before anything else when polling starts.
    void UnlockLeftClocks();
    void HandOn(TClockOutcome O);
    // Markers of downloads given up on, with whether their worker has ended.
    QHash<QString, std::shared_ptr<std::atomic<bool>>> FRunning;
    QTimer FTimer;
    bool FOn = false, FBusy = false, FStopWanted = false, FUnlockDue = true;
    std::shared_ptr<class TDownloadGate> FReading; // the gate of the clock being read
    std::shared_ptr<class TDownloadGate> FUnlocking; // the gate of the left clock being unlocked
    class QEventLoop *FWaiting = nullptr; // the wait for the clock being read
    QList<TPollClock> FClocks;
    bool FClocksRead = false;
};
