#include "Platform/Devices/DeviceDrivers.h"
#include "Platform/Devices/Amano.h"
#include "Platform/Devices/DeviceProgram.h"
#include "Platform/Devices/HandPunch.h"
#include "Platform/Devices/IGuard.h"
#include "Platform/Devices/RawFields.h"
#include "Platform/Devices/VpTerminal.h"
#include "Platform/Devices/ZkClient.h"

#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <map>
#include <vector>
#include <unistd.h>

namespace {

// A worker thread nobody waits for any more: it frees itself once it ends.
void ForgetThread(QThread *T)
{
    if (QCoreApplication::instance())
        T->moveToThread(QCoreApplication::instance()->thread());
    QObject::connect(T, &QThread::finished, T, &QObject::deleteLater);
    if (T->isFinished())
        T->deleteLater();
}

struct THandPunchDevice {
    std::unique_ptr<TSimulatedHandPunch> Library;
    std::unique_ptr<THandPunchReader> Reader;
};

template <class T>
std::map<QString, std::unique_ptr<T>> &Loaded()
{
    static std::map<QString, std::unique_ptr<T>> Map;
    return Map;
}

QString DeviceKey(const QString &Setting)
{
    const QString Path = TSimulatorScript::ScriptPath(Setting);
    const QFileInfo Info(Path);
    return Info.exists() ? Info.canonicalFilePath() : Info.absoluteFilePath();
}

template <class T, class Make>
T *LoadOnce(const QString &Setting, QString *Error, Make MakeDevice)
{
    if (Setting.trimmed().isEmpty()) {
        if (Error)
            *Error = QStringLiteral("no device library is installed for this clock kind; its \"Simulator\" setting is empty");
        return nullptr;
    }
    auto &Map = Loaded<T>();
    const QString Key = DeviceKey(Setting);
    auto It = Map.find(Key);
    if (It == Map.end()) {
        std::unique_ptr<T> Device = MakeDevice(Setting.trimmed(), Error);
        if (!Device)
            return nullptr;
        It = Map.emplace(Key, std::move(Device)).first;
    }
    return It->second.get();
}

std::unique_ptr<THandPunchDevice> MakeHandPunch(const QString &Setting, QString *Error)
{
    auto D = std::make_unique<THandPunchDevice>();
    D->Library = TSimulatedHandPunch::FromSetting(Setting, Error);
    if (!D->Library)
        return nullptr;
    D->Reader = std::make_unique<THandPunchReader>(*D->Library);
    return D;
}

QString ClockError(const TClockSettings &S, const QString &Text)
{
    return QStringLiteral("Clock %1: %2").arg(S.ClockId).arg(Text);
}

// How long a stopped ZKTeco session may take to unlock its clock and say goodbye.
constexpr int ZkGoodbyeWaitMs = 7000;

// The gates of the sessions running now, so the program's end can stop them.
class TRunningSessions {
public:
    void Add(const std::shared_ptr<TDownloadGate> &G)
    {
        QMutexLocker L(&FMutex);
        FGates.push_back(G);
    }
    void Remove(const std::shared_ptr<TDownloadGate> &G)
    {
        QMutexLocker L(&FMutex);
        std::erase(FGates, G);
    }
    int Count()
    {
        QMutexLocker L(&FMutex);
        return int(FGates.size());
    }
    // The lock markers of the sessions running now: theirs is no keypad left behind.
    void Hold(const QString &Marker, bool On)
    {
        QMutexLocker L(&FMutex);
        if (On)
            FMarkers.push_back(Marker);
        else if (auto It = std::find(FMarkers.begin(), FMarkers.end(), Marker); It != FMarkers.end())
            FMarkers.erase(It);
    }
    bool Holds(const QString &Marker)
    {
        QMutexLocker L(&FMutex);
        return std::find(FMarkers.begin(), FMarkers.end(), Marker) != FMarkers.end();
    }
    // Stops them all; true once none runs.
    bool StopAll()
    {
        QMutexLocker L(&FMutex);
        for (const auto &G : FGates)
            G->Abandon(); // one already clearing goes on: its copy is on the disk
        return FGates.empty();
    }

private:
    QMutex FMutex;
    std::vector<std::shared_ptr<TDownloadGate>> FGates;
    std::vector<QString> FMarkers;
};

TRunningSessions &Running()
{
    static TRunningSessions R;
    return R;
}

int Minutes(const QTime &T) { return T.hour() * 60 + T.minute(); }

// Converted lines of a device read; unreadable records count as skipped.
TConvertResult WriteRead(const TDeviceRead &R, int ClockId, const QString &DestFile)
{
    TConvertResult Out;
    Out.Skipped = R.Skipped;
    if (!R.Ok()) {
        Out.Error = R.Error;
        return Out;
    }
    TTransWriter W(DestFile);
    for (const TDevicePunch &P : R.Punches) {
        TEmp_Trans_Rec Rec = TransRec(P.Badge.toLatin1(), DateInt(P.Date), Minutes(P.Time), P.State, ClockId);
        Rec.Photo = P.Photo.toLatin1();
        if (!W.Write(Rec))
            break;
        ++Out.Written;
    }
    Out.Ok = W.Close();
    if (!Out.Ok)
        Out.Error = QStringLiteral("%1: %2").arg(DestFile, W.Error());
    else
        Out.Ok = KeepRejectedLines(DestFile, R.Rejected, Out.RejectsFile, Out.Error);
    return Out;
}

// A raw file of converted lines: what the hand reader and ZKTeco downloads
// write. Read back as they were written, badges padded to BadgeDigits.
TConvertResult ConvertConvertedLines(const QString &SourceFile, int BadgeDigits, int ClockId, const QString &DestFile)
{
    return WriteRead(ReadPunchLines(SourceFile, [&](const QString &L) { return ParseZkLogLine(L, BadgeDigits); }),
                     ClockId, DestFile);
}

// The base of the device-read kinds: the download's skipped records and
// whether the reset that was asked for was done.
class TDeviceDriver : public TClockDriver {
public:
    int DownloadSkipped() const override { return FSkipped; }
    bool ResetDone() const override { return FReset; }

protected:
    // Starts a download: false with Error when the settings are unusable.
    bool Start(const TClockSettings &S, QString &Error)
    {
        FSkipped = 0;
        FReset = false;
        const QString E = CheckStoredSettings(S);
        if (!E.isEmpty())
            Error = ClockError(S, E);
        return E.isEmpty();
    }
    // The same, then the simulated device the clock is pointed at (Load).
    template <class T>
    T *Start(const TClockSettings &S, QString &Error, T *(*Load)(const QString &, QString *))
    {
        if (!Start(S, Error))
            return nullptr;
        QString E;
        T *Device = Load(S.Simulator, &E);
        if (!Device)
            Error = ClockError(S, E);
        return Device;
    }
    // A conversion of a raw file that must be there.
    static TConvertResult ConvertFile(const QString &SourceFile, int ClockId, const QString &DestFile,
                                      const std::function<TDeviceRead(const QString &)> &Read)
    {
        if (!QFile::exists(SourceFile))
            return {false, 0, 0, QStringLiteral("%1 does not exist").arg(SourceFile)};
        return WriteRead(Read(SourceFile), ClockId, DestFile);
    }
    int FSkipped = 0;
    bool FReset = false;
};

class THandPunchDriver : public TDeviceDriver {
public:
    QString Name() const override { return QStringLiteral("HandPunch"); }
    QString CheckSettings(const TClockSettings &S) const override { return CheckConnection(S); }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        THandPunchReader *Reader = Start(S, Error, SimulatedDevices::HandPunchReader);
        if (!Reader)
            return false;
        QString E;
        THandPunchSettings H;
        H.ConnectionType = S.ConnectionType;
        H.ComPort = S.ComPort;
        H.BaudRate = S.BaudRate;
        H.PhoneNumber = S.PhoneNumber;
        H.IpAddress = S.IpAddress.trimmed();
        H.TcpPort = S.TcpPort;
        H.TimeoutMs = Ctx.TimeLimitMs;
        const TDeviceRead R = Reader->Download(H);
        FSkipped = R.Skipped;
        // The reader's log gives each element once: whatever came before a
        // failure is kept in the raw file rather than lost.
        if (!WritePunchesDurably(FileName, R.Punches, S.ClockId, E)) {
            Error = ClockError(S, E);
            return false;
        }
        FReset = R.Ok();
        if (!R.Ok())
            Error = ClockError(S, R.Error);
        return R.Ok();
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        return ConvertConvertedLines(SourceFile, 0, S.ClockId, DestFile);
    }
};

class TIGuardDriver : public TDeviceDriver {
public:
    QString Name() const override { return QStringLiteral("iGuard"); }
    QString CheckSettings(const TClockSettings &S) const override { return CheckIpAddress(S.IpAddress.trimmed()); }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        TSimulatedIGuard *Lib = Start(S, Error, SimulatedDevices::IGuard);
        if (!Lib)
            return false;
        QString E;
        // The reader made the raw file empty to hold its name; the export
        // writes it anew and refuses a file that holds anything.
        if (QFileInfo(FileName).size() == 0)
            QFile::remove(FileName);
        const TIGuardSettings G{S.IpAddress.trimmed(), S.UserName, S.Password};
        if (!IGuardExport(*Lib, G, FileName, E)) {
            Error = ClockError(S, E);
            return false;
        }
        const TDeviceRead R = ReadIGuardFile(FileName);
        FSkipped = R.Skipped;
        // The terminal's log goes only when every record of its copy reads
        // and the copy is on the disk.
        if (Ctx.ClockReset && R.Ok() && R.Skipped == 0 && SyncFile(FileName) && Ctx.MayClear())
            FReset = IGuardPurge(*Lib, G, E);
        return true;
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        return ConvertFile(SourceFile, S.ClockId, DestFile, [](const QString &F) { return ReadIGuardFile(F); });
    }
    // The export, then the purge.
    int DownloadLimitMs(const TClockRunContext &Ctx) const override { return Ctx.TimeLimitMs * 2; }

private:
    static bool SyncFile(const QString &FileName)
    {
        QFile F(FileName);
        return F.open(QIODevice::ReadWrite) && ::fsync(F.handle()) == 0;
    }
};

class TVpDriver : public TDeviceDriver {
public:
    QString Name() const override { return QStringLiteral("VP-II S"); }
    QString CheckSettings(const TClockSettings &S) const override { return CheckComPort(S.ComPort); }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        TSimulatedVp *Lib = Start(S, Error, SimulatedDevices::Vp);
        if (!Lib)
            return false;
        QString E;
        TVpTransfer T(*Lib);
        if (!T.Run(Ctx.WorkDir, S.ComPort, FileName, Ctx.TimeLimitMs, E)) {
            Error = ClockError(S, E);
            return false;
        }
        if (!QFile::exists(FileName)) { // a terminal with no events sends none
            QFile Empty(FileName);
            Empty.open(QIODevice::WriteOnly);
        }
        return true;
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        return ConvertFile(SourceFile, S.ClockId, DestFile, [](const QString &F) { return ReadVpFile(F); });
    }
};

class TZkDriver : public TDeviceDriver {
public:
    QString Name() const override { return QStringLiteral("ZKTeco"); }
    // The network, a serial line, or a modem on a serial line; a comm key
    // the clock can hold (one it cannot would be sent as some other key).
    QString CheckSettings(const TClockSettings &S) const override
    {
        const QString E = CheckConnection(S);
        if (!E.isEmpty())
            return E;
        const QString Key = S.PasswordGiven.trimmed();
        bool Ok = false;
        const qlonglong K = Key.toLongLong(&Ok);
        if (!Key.isEmpty() && (!Ok || K < 0 || K > 999999))
            return QStringLiteral("The comm key must be a whole number from 0 to 999999.");
        return QString();
    }
    // A stored comm key keeps the meaning it always had: one that holds a
    // letter is no key (the clock then says whether it wants one); a number
    // the clock cannot hold would be sent as some other key, so it is said.
    QString CheckStoredSettings(const TClockSettings &S) const override
    {
        const QString E = CheckConnection(S);
        if (!E.isEmpty() || S.Password.isEmpty())
            return E;
        bool Ok = false;
        const qlonglong K = S.Password.trimmed().toLongLong(&Ok);
        if (!Ok || K < 0 || K > 999999)
            return QStringLiteral("The setting \"Password\" holds a comm key outside 0 to 999999.");
        return QString();
    }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        if (!Start(S, Error))
            return false;
        const TZkConnection C = Connection(S, Ctx);
        // The client blocks on its connection: it runs on a thread of its own
        // (a QThread, as the serial port's notifiers need one) while this one
        // keeps the program's windows answering. The job owns what the thread
        // touches, so a session given up on may end later.
        auto Job = std::make_shared<TZkJob>();
        Job->Gate = Ctx.Gate ? Ctx.Gate : std::make_shared<TDownloadGate>();
        QThread *Worker = QThread::create([Job, S, C, Reset = Ctx.ClockReset, FileName, Marker = Ctx.LockMarker] {
            Session(Job, S, C, Reset, FileName, Marker);
        });
        Worker->start();
        const auto Done = [&] { return Job->Done.load(); };
        // Each exchange fails after TimeLimit of silence; the session as a
        // whole is allowed eight of them and the time the log the clock
        // announced needs on a slow line.
        QElapsedTimer Since;
        Since.start();
        const auto Bound = [&] { return qint64(Ctx.TimeLimitMs) * 8 + SizeAllowanceMs(Job->Gate->Announced()); };
        while (!Done() && Since.elapsed() < Bound())
            PumpUntil(Done, TDeadline(int(std::clamp<qint64>(Bound() - Since.elapsed(), 1, 200))));
        if (!Done() && !PumpUntil(Done, TDeadline(1000))) {
            // Given up on, it stops where it stands, writes nothing more and
            // leaves the clock's log alone, unlocked. A session already
            // clearing has its copy on the disk: it is waited for.
            const bool GivenUp = Job->Gate->Abandon();
            if (GivenUp)
                Error = ClockError(S, TimeLimitReason(int(Bound()), Ctx.TimeLimitMs));
            // A stopped session still says goodbye (two short exchanges).
            while (!PumpUntil(Done, TDeadline(GivenUp ? ZkGoodbyeWaitMs : Ctx.TimeLimitMs)))
                if (GivenUp) {
                    ForgetThread(Worker);
                    return false;
                }
            if (GivenUp) {
                Worker->wait();
                delete Worker;
                return false;
            }
        }
        Worker->wait();
        delete Worker;
        FSkipped = Job->Skipped;
        FReset = Job->Reset;
        if (!Job->Ok)
            Error = ClockError(S, Job->Error);
        return Job->Ok;
    }

    // The session's exchanges (connect, the log's read in chunks, the clear,
    // goodbye) each wait at most the time limit of silence; a large log
    // announced adds its allowance (SizeAllowanceMs) as it is read.
    int DownloadLimitMs(const TClockRunContext &Ctx) const override { return Ctx.TimeLimitMs * 8 + 1000; }

    bool UnlockLeftClock(const TClockSettings &S, const TClockRunContext &Ctx, QString &Error) override
    {
        if (Ctx.LockMarker.isEmpty() || !QFile::exists(Ctx.LockMarker) || Running().Holds(Ctx.LockMarker))
            return true;
        if (!CheckStoredSettings(S).isEmpty()) {
            Error = ClockError(S, CheckStoredSettings(S));
            return false;
        }
        struct TUnlockJob {
            std::atomic<bool> Done = false;
            bool Ok = false;
            QString Error;
        };
        auto Job = std::make_shared<TUnlockJob>();
        // Whoever waits may give up (Esc, the program's end) as during a
        // read: the session then stops where it stands.
        const auto Gate = Ctx.Gate ? Ctx.Gate : std::make_shared<TDownloadGate>();
        Running().Add(Gate);
        QThread *Worker = QThread::create([Job, Gate, C = Connection(S, Ctx)] {
            TZkClient Z;
            Z.SetStopCheck([Gate] { return Gate->IsAbandoned(); });
            Job->Ok = Z.UnlockClock(C);
            Job->Error = Z.LastError();
            Running().Remove(Gate);
            Job->Done = true;
        });
        Worker->start();
        // Connect, authenticate, unlock and goodbye, each bounded.
        if (!PumpUntil([&] { return Job->Done.load() || Gate->IsAbandoned(); }, TDeadline(Ctx.TimeLimitMs * 4 + 1000))) {
            Gate->Abandon();
            ForgetThread(Worker);
            Error = ClockError(S, TimeLimitReason(Ctx.TimeLimitMs * 4 + 1000, Ctx.TimeLimitMs));
            return false;
        }
        if (!Job->Done) {
            ForgetThread(Worker);
            Error = ClockError(S, QStringLiteral("The reading was stopped."));
            return false;
        }
        Worker->wait();
        delete Worker;
        if (!Job->Ok) {
            Error = ClockError(S, Job->Error);
            return false;
        }
        QFile::remove(Ctx.LockMarker);
        return true;
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        return ConvertConvertedLines(SourceFile, S.BadgeDigits, S.ClockId, DestFile);
    }

private:
    struct TZkJob {
        std::atomic<bool> Done = false;
        std::shared_ptr<TDownloadGate> Gate;
        bool Ok = false, Reset = false;
        int Skipped = 0;
        QString Error;
    };

    static TZkConnection Connection(const TClockSettings &S, const TClockRunContext &Ctx)
    {
        TZkConnection C;
        if (S.ConnectionType == 2) {
            C.Host = S.IpAddress.trimmed();
            C.Port = quint16(S.TcpPort);
            C.Transport = S.Udp ? TZkTransport::Udp : TZkTransport::Tcp;
        } else {
            C.Transport = TZkTransport::Serial;
            C.SerialDevice = Ctx.SerialDevice;
            C.BaudRate = S.BaudRate;
            C.DialMode = S.DialMode;
            if (S.ConnectionType == 1)
                C.PhoneNumber = S.PhoneNumber.trimmed();
        }
        C.HasCommKey = !S.Password.isEmpty();
        C.CommKey = S.Password.trimmed().toUInt();
        C.TimeoutMs = Ctx.TimeLimitMs;
        return C;
    }

    static void Session(const std::shared_ptr<TZkJob> &Job, const TClockSettings &S, const TZkConnection &C, bool Reset,
                        const QString &FileName, const QString &Marker)
    {
        Running().Add(Job->Gate);
        if (!Marker.isEmpty())
            Running().Hold(Marker, true);
        Job->Ok = ReadAndStore(*Job, S, C, Reset, FileName, Marker);
        if (!Marker.isEmpty())
            Running().Hold(Marker, false);
        Running().Remove(Job->Gate);
        Job->Done = true;
    }

    // Disconnects (unlocking while the line is up); a keypad whose unlock
    // was not confirmed (a cut line) is unlocked over a new connection at
    // once. The marker goes once the keypad is known to be free.
    static void Leave(TZkClient &Z, TZkJob &Job, const TZkConnection &C, const QString &Marker)
    {
        Z.Disconnect();
        if (Z.LeftLocked()) {
            TZkClient Again;
            if (!Again.UnlockClock(C)) {
                Job.Error = QStringLiteral("%1 The keypad stays locked until the next read: %2").arg(Job.Error, Again.LastError());
                return;
            }
        }
        if (!Marker.isEmpty())
            QFile::remove(Marker);
    }

    static bool ReadAndStore(TZkJob &Job, const TClockSettings &S, const TZkConnection &C, bool Reset,
                             const QString &FileName, const QString &Marker)
    {
        TZkClient Z;
        // Whoever waits may give up: the session then stops at once.
        Z.SetStopCheck([&Job] { return Job.Gate->IsAbandoned(); });
        Z.SetProgress([&Job](qint64 Received, qint64 Announced) { Job.Gate->Progress(Received, Announced); });
        if (!Z.Connect(C)) {
            Job.Error = Z.LastError();
            return false;
        }
        // It stands while the keypad may be locked: a program killed now
        // unlocks the clock at its next start.
        if (!Marker.isEmpty()) {
            QFile M(Marker);
            if (M.open(QIODevice::WriteOnly | QIODevice::Truncate))
                M.write(QByteArray::number(S.ClockId) + '\n');
        }
        // Every way out below leaves through Leave, which unlocks the keypad.
        TZkAttendance A;
        if (!Z.ReadAttendance(A)) {
            Job.Error = Z.LastError();
            Leave(Z, Job, C, Marker);
            return false;
        }
        const TDeviceRead R = ZkPunches(A);
        Job.Skipped = R.Skipped;
        if (Job.Gate->IsAbandoned()) {
            Job.Error = QStringLiteral("The reading was stopped.");
            Leave(Z, Job, C, Marker);
            return false;
        }
        if (!WritePunchesDurably(FileName, R.Punches, S.ClockId, Job.Error)) {
            Leave(Z, Job, C, Marker);
            return false;
        }
        // Cleared only once the copy is on the disk and held every record,
        // and only when whoever waits for this download will take it. The
        // keypad is still locked: the log holds nothing the copy lacks.
        if (Reset && R.Skipped == 0 && Job.Gate->Claim())
            Job.Reset = Z.ClearAttendance();
        // The copy is whole: it is handed on even when the keypad could not
        // be unlocked (its marker stands, and the next read unlocks it).
        Leave(Z, Job, C, Marker);
        return true;
    }
};

class TAmanoDriver : public TDeviceDriver {
public:
    QString Name() const override { return QStringLiteral("Amano"); }
    QString CheckSettings(const TClockSettings &S) const override { return CheckIpAddress(S.IpAddress.trimmed()); }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        TSimulatedAmano *Ctl = Start(S, Error, SimulatedDevices::Amano);
        if (!Ctl)
            return false;
        const TAmanoDownload D = AmanoDownload(*Ctl, Settings(S, Ctx), QFileInfo(FileName).absolutePath(), Ctx.ClockReset,
                                               [&Ctx] { return Ctx.MayClear(); });
        FSkipped = D.Read.Skipped;
        FReset = D.Deleted;
        if (!D.Read.Ok()) {
            Error = ClockError(S, D.Read.Error);
            return false;
        }
        // The terminal's file, decoded, is the raw file; the empty name the
        // reader held for this download is not needed.
        if (QFileInfo(FileName).size() == 0)
            QFile::remove(FileName);
        FileName = D.DecodedFile;
        return true;
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        if (!QFile::exists(SourceFile))
            return {false, 0, 0, QStringLiteral("%1 does not exist").arg(SourceFile)};
        QString Decoded = SourceFile;
        int Undecoded = 0;
        if (SourceFile.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)) {
            QString E;
            TSimulatedAmano *Ctl = SimulatedDevices::Amano(S.Simulator, &E);
            if (!Ctl)
                return {false, 0, 0, ClockError(S, E)};
            Decoded = SourceFile.chopped(4) + QStringLiteral(".Tmp");
            TAmanoSession Session(*Ctl, Settings(S, {}));
            int Lines = 0;
            if (!Session.DecodeFile(SourceFile, Decoded, Lines, Undecoded))
                return {false, 0, 0, Session.Error()};
        }
        TDeviceRead R = ReadAmanoFile(Decoded);
        R.Skipped += Undecoded;
        return WriteRead(R, S.ClockId, DestFile);
    }

    // Open, fetch, decode and delete, each with its own limit.
    int DownloadLimitMs(const TClockRunContext &Ctx) const override { return Ctx.TimeLimitMs * 4; }

private:
    static TAmanoSettings Settings(const TClockSettings &S, const TClockRunContext &Ctx)
    {
        TAmanoSettings A;
        A.IpAddress = S.IpAddress.trimmed();
        A.TcpPort = S.TcpPort;
        A.ProgramFolder = Ctx.WorkDir;
        A.TimeoutMs = Ctx.TimeLimitMs;
        return A;
    }
};

} // namespace

bool WritePunchesDurably(const QString &FileName, const QList<TDevicePunch> &Punches, int ClockId, QString &Error)
{
    QFile F(FileName);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Error = QStringLiteral("%1: %2").arg(FileName, F.errorString());
        return false;
    }
    QByteArray Bytes;
    for (const TDevicePunch &P : Punches) {
        TEmp_Trans_Rec Rec = TransRec(P.Badge.toLatin1(), DateInt(P.Date), Minutes(P.Time), P.State, ClockId);
        Rec.Photo = P.Photo.toLatin1();
        Bytes += FormatTransLine(Rec);
    }
    if (F.write(Bytes) != Bytes.size() || !F.flush() || ::fsync(F.handle()) != 0) {
        Error = QStringLiteral("%1: %2").arg(FileName, F.errorString());
        return false;
    }
    F.close();
    return true;
}

namespace SimulatedDevices {

TSimulatedHandPunch *HandPunch(const QString &Setting, QString *Error)
{
    THandPunchDevice *D = LoadOnce<THandPunchDevice>(Setting, Error, MakeHandPunch);
    return D ? D->Library.get() : nullptr;
}

THandPunchReader *HandPunchReader(const QString &Setting, QString *Error)
{
    THandPunchDevice *D = LoadOnce<THandPunchDevice>(Setting, Error, MakeHandPunch);
    return D ? D->Reader.get() : nullptr;
}

TSimulatedIGuard *IGuard(const QString &Setting, QString *Error)
{
    return LoadOnce<TSimulatedIGuard>(Setting, Error, TSimulatedIGuard::FromSetting);
}

TSimulatedVp *Vp(const QString &Setting, QString *Error)
{
    return LoadOnce<TSimulatedVp>(Setting, Error, TSimulatedVp::FromSetting);
}

TSimulatedAmano *Amano(const QString &Setting, QString *Error)
{
    return LoadOnce<TSimulatedAmano>(Setting, Error, TSimulatedAmano::FromSetting);
}

void Forget()
{
    Loaded<THandPunchDevice>().clear();
    Loaded<TSimulatedIGuard>().clear();
    Loaded<TSimulatedVp>().clear();
    Loaded<TSimulatedAmano>().clear();
}

} // namespace SimulatedDevices

int ClockSessionsRunning() { return Running().Count(); }

void StopClockSessions(int WaitMs)
{
    QElapsedTimer T;
    T.start();
    while (!Running().StopAll() && T.elapsed() < WaitMs)
        QThread::msleep(20);
}

std::unique_ptr<TClockDriver> CreateHandPunchDriver() { return std::make_unique<THandPunchDriver>(); }
std::unique_ptr<TClockDriver> CreateIGuardDriver() { return std::make_unique<TIGuardDriver>(); }
std::unique_ptr<TClockDriver> CreateVpDriver() { return std::make_unique<TVpDriver>(); }
std::unique_ptr<TClockDriver> CreateZkDriver() { return std::make_unique<TZkDriver>(); }
std::unique_ptr<TClockDriver> CreateAmanoDriver() { return std::make_unique<TAmanoDriver>(); }
