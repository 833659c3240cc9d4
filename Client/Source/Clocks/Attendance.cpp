#include "Client/Source/Clocks/Attendance.h"
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Platform/Devices/TransProcess.h"

#include <QDate>
#include <QEventLoop>
#include <QFile>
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
    return QStringLiteral("%1-%2-%3").arg(Date % 100).arg(Date / 100 % 100).arg(Date / 10000);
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
        FTimer.setInterval(FirstMs);
        FTimer.start();
    } else {
        FTimer.stop();
    }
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
    for (const TPollClock &C : std::as_const(FClocks)) {
        LastPass << ReadClock(C);
        // What goes wrong with one clock's transactions leaves the others.
        try {
            if (ClockDone)
                ClockDone(LastPass.last());
        } catch (const std::exception &E) {
            LastPass.last().Ok = false;
            LastPass.last().Error = QString::fromUtf8(E.what());
        }
    }
    FBusy = false; // before the signal: a close waiting for the pass goes ahead
    emit PassEnded();
    return true;
}

TClockOutcome TClockPoller::ReadClock(const TPollClock &C)
{
    auto Out = std::make_shared<TClockOutcome>();
    Out->ClockId = C.ClockId;
    Out->InternalCode = C.InternalCode;
    // The worker owns everything it touches, so a clock given up on can
    // finish (its program killed at the reader's limit) after the pass.
    QThread *Worker = QThread::create([Out, C] {
        TClockTransReadClient R;
        R.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, true, C.InternalCode);
        R.ReadClockSettings(C.Settings, C.TerminalId, C.ConnectionType, C.ClockId);
        QString Raw;
        if (!R.ReadTransactions(Raw, QString())) {
            Out->Error = R.LastError;
            return;
        }
        QString Converted = R.NewConvertedFileName();
        if (Converted.isEmpty() || !R.ReadTransactions(Converted, Raw)) {
            Out->Error = R.LastError.isEmpty() ? QStringLiteral("Cannot create a converted file") : R.LastError;
            return;
        }
        Out->Skipped = R.ErrorsCount;
        Out->RejectsFile = R.RejectsFile;
        Out->ConvertedFile = Converted;
        Out->Ok = true;
    });
    QEventLoop Loop;
    bool Finished = false;
    connect(Worker, &QThread::finished, &Loop, [&] {
        Finished = true;
        Loop.quit();
    });
    connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
    QTimer Limit;
    Limit.setSingleShot(true);
    connect(&Limit, &QTimer::timeout, &Loop, &QEventLoop::quit);
    Worker->start();
    Limit.start(ClockLimitMs);
    Loop.exec();
    if (!Finished) {
        TClockOutcome T;
        T.ClockId = C.ClockId;
        T.InternalCode = C.InternalCode;
        T.TimedOut = true;
        T.Error = QStringLiteral("Clock %1 did not answer within %2 s").arg(C.ClockId).arg(ClockLimitMs / 1000);
        return T;
    }
    return *Out;
}
