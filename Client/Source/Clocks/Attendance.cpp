#include "Client/Source/Clocks/Attendance.h"
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Platform/Devices/TransProcess.h"

#include "Platform/Base/ProgramPaths.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTime>
#include <memory>
#include <stdexcept>

namespace {

bool WholeNumber(const QByteArray &T, qint64 &V)
{
    bool Ok = false;
    V = T.trimmed().toLongLong(&Ok);
    return Ok;
}

} // namespace

TTransLine ParseTransLine(const QByteArray &Line)
{
    TTransLine T;
    const QList<QByteArray> F = Line.trimmed().split(',');
    if (F.size() < 5)
        return T;
    qint64 Date = 0, Minutes = 0, State = 0, Clock = 0;
    if (!WholeNumber(F[0], Date) || !WholeNumber(F[2], Minutes) || !WholeNumber(F[3], State) || !WholeNumber(F[4], Clock))
        return T;
    const QDate D(int(Date / 10000), int(Date / 100 % 100), int(Date % 100));
    if (!D.isValid() || Minutes < 0 || Minutes >= 24 * 60 || Clock < 0 || Clock > 0xFFFF)
        return T;
    T.Badge = F[1].trimmed();
    if (T.Badge.isEmpty())
        return T;
    T.Date = int(Date);
    T.Minutes = int(Minutes);
    T.State = State == 0 || State == 1 ? int(State) : 2;
    T.ClockId = int(Clock);
    if (F.size() > 5)
        T.Photo = QString::fromLocal8Bit(F[5].trimmed());
    T.Ok = true;
    return T;
}

bool IgnoreBefore(int Minutes, bool Enabled, const QString &TimeOfDay)
{
    if (!Enabled)
        return false;
    QTime T = QTime::fromString(TimeOfDay.trimmed(), QStringLiteral("h:m"));
    if (!T.isValid())
        T = QTime::fromString(TimeOfDay.trimmed(), QStringLiteral("h:m:s"));
    return T.isValid() && Minutes < T.hour() * 60 + T.minute();
}

QString MinutesToText(int Minutes)
{
    return QStringLiteral("%1:%2").arg(Minutes / 60, 2, 10, QLatin1Char('0')).arg(Minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DateIntToText(int Date)
{
    // Day and month take two digits each, so every date in the list has one width.
    return QStringLiteral("%1-%2-%3")
        .arg(Date % 100, 2, 10, QLatin1Char('0'))
        .arg(Date / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(Date / 10000);
}

TAttendanceFilter MakeAttendanceFilter(const QString &IdEntry, const QString &NameEntry, bool &Ok)
{
    Ok = true;
    const QString Id = IdEntry.trimmed(), Name = NameEntry.trimmed();
    const bool ById = !Id.isEmpty() && Id != QLatin1String("0");
    const bool ByName = !Name.isEmpty() && Name != QLatin1String("0");
    qint64 IdValue = 0;
    if (ById)
        IdValue = Id.toLongLong(&Ok);
    if (!Ok || (!ById && !ByName))
        return {};
    return [=](const TAttendanceRow &R) {
        if (ById) {
            bool IsNumber = false;
            const qint64 V = R.EmpId.toLongLong(&IsNumber);
            if (!IsNumber || V != IdValue)
                return false;
        }
        return !ByName || R.EmpName == Name;
    };
}

bool TAttendanceList::ProcessFile(const QString &FileName, int BadgeDigits, const TEmployeeLookup &Lookup,
                                  TProcessCounters &Counters, const std::function<void()> &LineRead)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        return false;
    while (!F.atEnd()) {
        const QByteArray Raw = F.readLine();
        if (LineRead)
            LineRead();
        if (Raw.trimmed().isEmpty())
            continue;
        const TTransLine T = ParseTransLine(Raw);
        if (!T.Ok) {
            ++Counters.Skipped;
            continue;
        }
        const QByteArray Badge = NormalizeBadge(T.Badge, BadgeDigits);
        ++Counters.Processed;
        if (T.Date != FLastDate)
            ++Counters.Days;
        FLastDate = T.Date;
        auto Hit = FCache.constFind(Badge);
        if (Hit == FCache.constEnd())
            Hit = FCache.insert(Badge, Lookup ? Lookup(Badge) : TEmployeeMatch());
        const TEmployeeMatch &E = *Hit;
        TAttendanceRow R;
        R.BadgeNo = QString::fromLatin1(Badge);
        if (E.Found) {
            R.EmpId = E.Id;
            R.EmpName = E.Name;
            R.Picture = E.Picture;
            R.PictureRef = E.PictureRef;
        } else {
            // A numeric badge of an unknown employee stands for the id; a
            // text one gets the row number.
            bool Num = false;
            const qulonglong V = Badge.toULongLong(&Num);
            R.EmpId = Num ? QVariant(V) : QVariant(qint64(FRows.size()));
            R.EmpName = NewEmployeeText;
        }
        // An unknown employee is known by the badge alone.
        const QString Key = (E.Found ? R.EmpId.toString() : u'#' + R.BadgeNo) + u'|' +
                            QString::number(T.Date) + u'|' + QString::number(T.Minutes) + u'|' +
                            QString::number(T.ClockId);
        if (FSeen.contains(Key)) {
            ++Counters.Duplicates;
            continue;
        }
        if (IgnoreBefore(T.Minutes, IgnoreEnabled, IgnoreTime)) {
            ++Counters.Ignored;
            continue;
        }
        FSeen.insert(Key, true);
        R.CheckIn = T.State == 0;
        R.CheckOut = T.State == 1;
        R.Minutes = T.Minutes;
        R.TrTime = MinutesToText(T.Minutes);
        R.Date = T.Date;
        R.TransDate = DateIntToText(T.Date);
        R.PhotoOut = T.Photo;
        R.ClockId = T.ClockId;
        FRows.append(R);
    }
    return true;
}

QList<int> TAttendanceList::Visible() const
{
    QList<int> L;
    for (int I = 0; I < FRows.size(); ++I)
        if (!FFilter || FFilter(FRows[I]))
            L << I;
    return L;
}

void TAttendanceList::Clear()
{
    FRows.clear();
    FSeen.clear();
    FCache.clear();
    FLastDate = 0;
}

// ---------------------------------------------------------------------------

TClockPoller::TClockPoller(QObject *Owner) : QObject(Owner)
{
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TClockPoller::~TClockPoller() = default;

void TClockPoller::SetPolling(bool On)
{
    FOn = On;
    if (On) {
        FUnlockDue = true;
        FTimer.setInterval(FirstMs);
        FTimer.start();
    } else {
        FTimer.stop();
    }
}

void TClockPoller::Stop()
{
    if (!FBusy)
        return;
    FStopWanted = true;
    if (FWaiting)
        FWaiting->quit();
    if (FUnlocking)
        FUnlocking->Abandon();
}

void TClockPoller::Tick()
{
    if (FBusy)
        return;
    if (FTimer.interval() == FirstMs && FirstMs != NextMs)
        FTimer.setInterval(NextMs);
    PollPass();
}

bool TClockPoller::PollPass()
{
    if (FBusy)
        return false;
    FBusy = true;
    LastPass.clear();
    UnlockFailures.clear();
    // Cleared whatever happens inside the pass, so the next tick polls again.
    struct TClear {
        bool &B;
        ~TClear() { B = false; }
    } Clear{FBusy};
    if (!FClocksRead && LoadClocks) {
        // A list that cannot be read is read again on the next pass.
        try {
            FClocks = LoadClocks();
        } catch (const std::exception &) {
            FClocks.clear();
        }
        FClocksRead = !FClocks.isEmpty();
    }
    FStopWanted = false;
    if (FUnlockDue) {
        FUnlockDue = false;
        UnlockLeftClocks();
    }
    RecoverLeftFiles();
    for (const TPollClock &C : std::as_const(FClocks)) {
        if (FStopWanted)
            break; // a stopped pass touches no further clock
        if (ClockStarted)
            ClockStarted(C);
        TClockOutcome O = ReadClock(C);
        if (FStopWanted && O.Ok && !O.Marker.isEmpty()) {
            // Stopped while this clock was being cleared: its punches are
            // not handed to a window that is going away but kept, marked,
            // for the next pass or the next start.
            if (!O.ConvertedFile.isEmpty())
                QFile::remove(O.ConvertedFile);
            O.Ok = false;
            O.ConvertedFile.clear();
            O.Error = QStringLiteral("Clock %1: %2").arg(C.ClockId).arg(QStringLiteral("The reading was stopped."));
            LastPass << O;
            continue;
        }
        HandOn(O);
    }
    FBusy = false; // before the signal: a close waiting for the pass goes ahead
    emit PassEnded();
    return true;
}

namespace {

QString TransFolder() { return AppPath() + QStringLiteral("Trans"); }

// The marker beside a raw file that is not yet handed on: the clock's
// internal code and id, then the raw file (a kind may name another).
void WriteMarker(const QString &Marker, int Code, int ClockId, const QString &Raw)
{
    QFile F(Marker);
    if (F.open(QIODevice::WriteOnly | QIODevice::Truncate))
        F.write(QStringLiteral("%1 %2\n%3\n").arg(Code).arg(ClockId).arg(Raw).toUtf8());
}

bool IsEmptyFile(const QString &Name)
{
    const QFileInfo F(Name);
    return F.exists() && F.size() == 0;
}

void Convert(TClockTransReadClient &R, const QString &Raw, TClockOutcome &Out)
{
    QString Converted = R.NewConvertedFileName();
    if (Converted.isEmpty() || !R.ReadTransactions(Converted, Raw)) {
        Out.Error = R.LastError.isEmpty() ? QStringLiteral("Cannot create a converted file") : R.LastError;
        if (IsEmptyFile(Converted))
            QFile::remove(Converted);
        return;
    }
    Out.Skipped = R.ErrorsCount;
    Out.RejectsFile = R.RejectsFile;
    // A file of no transactions is nothing to keep or to process.
    if (IsEmptyFile(Converted))
        QFile::remove(Converted);
    else
        Out.ConvertedFile = Converted;
    Out.Ok = true;
}

} // namespace

void TClockPoller::HandOn(TClockOutcome O)
{
    LastPass << O;
    // What goes wrong with one clock's transactions leaves the others.
    try {
        if (ClockDone)
            ClockDone(LastPass.last());
    } catch (const std::exception &E) {
        LastPass.last().Ok = false;
        LastPass.last().Error = QString::fromUtf8(E.what());
    }
    // Handed on: not taken up again. A clock whose transactions could not
    // be handled keeps its marker, so its punches (the clock may have been
    // cleared) are taken up at the next pass, or the next start.
    if (LastPass.last().Ok && !O.Marker.isEmpty())
        QFile::remove(O.Marker);
}

bool TClockPoller::ReadingProgress(qint64 &Received, qint64 &Announced) const
{
    if (!FReading || FReading->Announced() <= 0)
        return false;
    Received = FReading->Received();
    Announced = FReading->Announced();
    return true;
}

void TClockPoller::UnlockLeftClocks()
{
    const QDir Dir(TransFolder());
    static const QRegularExpression Name(QStringLiteral("^clock-(-?\\d+)-(\\d+)\\.locked$"));
    for (const QString &File : Dir.entryList({QStringLiteral("clock-*.locked")}, QDir::Files, QDir::Name)) {
        const auto M = Name.match(File);
        if (!M.hasMatch() || FStopWanted)
            continue;
        for (const TPollClock &C : std::as_const(FClocks)) {
            if (C.InternalCode != M.captured(1).toInt() || C.ClockId != M.captured(2).toInt())
                continue;
            // The window names the clock while it is unlocked.
            if (ClockStarted)
                ClockStarted(C);
            TClockTransReadClient R;
            R.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, true, C.InternalCode);
            R.ReadClockSettings(C.Settings, C.TerminalId, C.ConnectionType, C.ClockId);
            R.Gate = FUnlocking = std::make_shared<TDownloadGate>();
            if (!R.UnlockLeftClock())
                UnlockFailures << R.LastError;
            FUnlocking.reset();
        }
    }
}

void TClockPoller::RecoverLeftFiles()
{
    const QDir Dir(TransFolder());
    for (const QString &Name : Dir.entryList({QStringLiteral("*.pending")}, QDir::Files, QDir::Name)) {
        const QString Marker = Dir.filePath(Name);
        if (const auto It = FRunning.constFind(Marker); It != FRunning.cend()) {
            if (!It.value()->load())
                continue; // its download, given up on, still runs
            FRunning.remove(Marker);
        }
        QFile F(Marker);
        const QList<QByteArray> Lines = F.open(QIODevice::ReadOnly) ? F.readAll().split('\n') : QList<QByteArray>();
        F.close();
        const QList<QByteArray> Ids = Lines.value(0).split(' ');
        const QString Raw = QString::fromUtf8(Lines.value(1));
        TClockOutcome O;
        O.Recovered = true;
        O.Marker = Marker;
        O.InternalCode = Ids.value(0).toInt();
        O.ClockId = Ids.value(1).toInt();
        const bool Ours = QFileInfo(Raw).absolutePath() == Dir.absolutePath();
        if (Ids.size() != 2 || QFileInfo(Raw).size() <= 0 || !Ours) {
            QFile::remove(Marker); // nothing (or nothing of ours) to take up
            if (Ours && IsEmptyFile(Raw))
                QFile::remove(Raw);
            continue;
        }
        TPollClock C{O.InternalCode, O.ClockId, 0, QString(), QString(), QString()};
        for (const TPollClock &K : std::as_const(FClocks))
            if (K.ClockId == O.ClockId && K.InternalCode == O.InternalCode)
                C = K;
        O.ClockName = C.Name;
        TClockTransReadClient R;
        R.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, true, C.InternalCode);
        R.ReadClockSettings(C.Settings, C.TerminalId, C.ConnectionType, C.ClockId);
        Convert(R, Raw, O);
        HandOn(O); // the marker goes once the punches are handed on
    }
}

TClockOutcome TClockPoller::ReadClock(const TPollClock &C)
{
    auto Out = std::make_shared<TClockOutcome>();
    Out->ClockId = C.ClockId;
    Out->InternalCode = C.InternalCode;
    Out->ClockName = C.Name;
    TClockTransReadClient Probe;
    Probe.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, true, C.InternalCode);
    Probe.ReadClockSettings(C.Settings, C.TerminalId, C.ConnectionType, C.ClockId);
    const int Limit = ClockLimitMs > 0 ? ClockLimitMs : Probe.DownloadLimitMs() + MarginMs;
    // The raw file and its marker exist before the download starts, so a
    // download that is given up on, or a program that ends meanwhile, leaves
    // a file the next pass takes up.
    QString Raw, Marker;
    if (Probe.CanRead()) {
        Raw = Probe.NewTransFileName();
        if (!Raw.isEmpty()) {
            Marker = Raw + QStringLiteral(".pending");
            WriteMarker(Marker, C.InternalCode, C.ClockId, Raw);
        }
    }
    Out->Marker = Marker;
    auto Gate = std::make_shared<TDownloadGate>();
    FReading = Gate;
    struct TDone {
        std::shared_ptr<TDownloadGate> &G;
        ~TDone() { G.reset(); }
    } ReadingDone{FReading};
    auto Ended = std::make_shared<std::atomic<bool>>(false);
    // The worker owns everything it touches, so a clock given up on can
    // finish (its program killed at the reader's limit) after the pass.
    QThread *Worker = QThread::create([Out, C, Gate, Ended, Raw, Marker] {
        TClockTransReadClient R;
        R.Gate = Gate;
        R.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, true, C.InternalCode);
        R.ReadClockSettings(C.Settings, C.TerminalId, C.ConnectionType, C.ClockId);
        QString File = Raw;
        const bool Read = R.ReadTransactions(File, QString());
        if (File != Raw && !Marker.isEmpty() && QFileInfo(File).size() > 0)
            WriteMarker(Marker, C.InternalCode, C.ClockId, File);
        // A download that failed part way may have kept what it read; one
        // that read nothing leaves no file.
        const bool Nothing = QFileInfo(File).size() <= 0;
        if (Nothing) {
            for (const QString &F : {Raw, File})
                if (IsEmptyFile(F))
                    QFile::remove(F);
            if (!Marker.isEmpty())
                QFile::remove(Marker);
        }
        if (!Read)
            Out->Error = R.LastError;
        else if (Nothing)
            Out->Ok = true;
        else
            Convert(R, File, *Out);
        *Ended = true;
    });
    QEventLoop Loop;
    bool Finished = false, TimedOut = false;
    connect(Worker, &QThread::finished, &Loop, [&] {
        Finished = true;
        Loop.quit();
    });
    connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
    QTimer Timer;
    Timer.setSingleShot(true);
    QElapsedTimer Since;
    // A clock that announced a large log is allowed the time it needs on a
    // slow line (the download itself allows as much).
    const auto Bound = [&] { return qint64(Limit) + SizeAllowanceMs(Gate->Announced()); };
    connect(&Timer, &QTimer::timeout, &Loop, [&] {
        if (Since.elapsed() < Bound()) {
            Timer.start(int(qMin<qint64>(Bound() - Since.elapsed(), 1000)));
            return;
        }
        TimedOut = true;
        Loop.quit();
    });
    Worker->start();
    Since.start();
    Timer.start(Limit);
    FWaiting = &Loop;
    if (!FStopWanted)
        Loop.exec();
    FWaiting = nullptr;
    // Left before the limit (Stop, or the program ending): the pass stops.
    if (!Finished && !TimedOut)
        FStopWanted = true;
    // A download that already clears its clock has its copy on the disk and
    // is waited for: its punches are taken now.
    if (!Finished && !Gate->Abandon())
        while (!Finished && !Ended->load()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
    if (!Finished && !Ended->load()) {
        // The worker ends by itself (its session stops now that it is given
        // up on); the raw file it may leave is taken up by a later pass.
        if (!Marker.isEmpty())
            FRunning.insert(Marker, Ended);
        TClockOutcome T;
        T.ClockId = C.ClockId;
        T.InternalCode = C.InternalCode;
        T.ClockName = C.Name;
        T.TimedOut = TimedOut;
        T.WaitedSeconds = int(Bound() / 1000);
        T.Error = QStringLiteral("Clock %1: %2")
                      .arg(C.ClockId)
                      .arg(TimedOut ? TimeLimitReason(int(Bound()), Probe.RunContext().TimeLimitMs)
                                    : QStringLiteral("The reading was stopped."));
        return T;
    }
    return *Out;
}
