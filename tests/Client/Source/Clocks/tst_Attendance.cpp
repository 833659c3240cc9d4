// The attendance list and the clock polling without a server: badges padded
// for the lookup, duplicates by employee, date, time and clock, the "ignore
// before" option, unknown employees, unreadable lines, the filter; a pass
// over clocks read by the stand-in programs where one fails, one hangs and
// one answers; the timer's first and later intervals; the clock photo path.
#include "Client/Source/Clocks/Attendance.h"
#include "Client/Source/Clocks/Finger_Search.h"
#include "Library/K11/K11.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Devices/ClockTestFiles.h"
#include "Platform/Devices/ClockTrans.h"
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/ZkSimulatedClock.h"
#include "Client/Source/Core/ClientSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <utility>
#include <QtTest>

namespace {

// Employees by badge: 00045 is Ann (id 7), 12345678901234567890 (beyond
// 64 bits) is Ben (id 8), "AB-12" is Cy (id 9).
struct TStaff {
    int Calls = 0;
    TEmployeeMatch operator()(const QByteArray &Badge)
    {
        ++Calls;
        TEmployeeMatch M;
        const QHash<QByteArray, QPair<int, QString>> Known = {{"00045", {7, QStringLiteral("Ann")}},
                                                              {"12345678901234567890", {8, QStringLiteral("Ben")}},
                                                              {"AB-12", {9, QStringLiteral("Cy")}}};
        if (Known.contains(Badge)) {
            M.Found = true;
            M.Id = Known[Badge].first;
            M.Name = Known[Badge].second;
        }
        return M;
    }
};

QStringList Describe(const TAttendanceList &L)
{
    QStringList S;
    for (int I : L.Visible()) {
        const TAttendanceRow &R = L.Rows()[I];
        S << QStringLiteral("%1 %2 %3 %4 %5 %6%7 c%8")
                 .arg(R.EmpId.toString(), R.BadgeNo, R.EmpName, R.TransDate, R.TrTime)
                 .arg(R.CheckIn ? QStringLiteral("in") : QString(), R.CheckOut ? QStringLiteral("out") : QString())
                 .arg(R.ClockId);
    }
    return S;
}

} // namespace

class tst_Attendance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void processingRules();
    void ignoreBefore();
    void filterByPredicate();
    void passWithFailingAndHangingClocks();
    void timerIntervalsAndBusyFlag();
    void errorsStayWithTheirClock();
    void clockPhotoStaysInItsFolder();
    void slowClockIsWaitedFor();
    void clockGivenUpOnIsLeftAsItWas();
    void stoppedPassTouchesNoFurtherClock();
    void punchesClearedButNotShownAreTakenUpLater();
    void stoppedWhileClearingKeepsThePunches();
    void keypadLeftLockedIsUnlockedFirst();
    void stopWhileUnlockingALeftClock();

private:
    std::unique_ptr<QTemporaryDir> FTmp;
    QString File(const QByteArray &Data);
};

void tst_Attendance::init()
{
    FTmp = std::make_unique<QTemporaryDir>();
    SetProgramFileName(FTmp->filePath(QStringLiteral("halvero")));
}

void tst_Attendance::cleanup()
{
    SetProgramFileName(QString());
    FTmp.reset();
}

QString tst_Attendance::File(const QByteArray &Data)
{
    static int N = 0;
    const QString Name = FTmp->filePath(QStringLiteral("conv%1.Tmp").arg(++N));
    WriteAll(Name, Data);
    return Name;
}

void tst_Attendance::processingRules()
{
    TAttendanceList L;
    TStaff Staff;
    TEmployeeLookup Lookup = [&Staff](const QByteArray &B) { return Staff(B); };
    TProcessCounters C;
    const QByteArray Data = "20240309,45,485,0,3,\r\n"                    // Ann in
                            "20240309,0045,485,0,3,\r\n"                  // the same badge padded: a duplicate
                            "20240309,00045,485,0,4,\r\n"                 // the same punch on another clock: kept
                            "20240309,00045,1050,1,3,\r\n"                // Ann out
                            "20240309,12345678901234567890,600,2,3,\r\n"  // a badge beyond 64 bits
                            "20240309,AB-12,601,0,3,\r\n"                 // a text badge
                            "20240310,1234567,0,0,3,\r\n"                 // longer than the width: unchanged, unknown
                            "20240310,ZZ,5,1,3,\r\n"                      // unknown text badge: the row number as id
                            "2024031,45,5,1,3,\r\n"                       // impossible date
                            "20240310,45,1x,1,3,\r\n"                     // letters in the time
                            "20240310,45\r\n";                            // short
    QVERIFY(L.ProcessFile(File(Data), 5, Lookup, C));
    const QStringList Want = {QStringLiteral("7 00045 Ann 09-03-2024 08:05 in c3"),
                              QStringLiteral("7 00045 Ann 09-03-2024 08:05 in c4"),
                              QStringLiteral("7 00045 Ann 09-03-2024 17:30 out c3"),
                              QStringLiteral("8 12345678901234567890 Ben 09-03-2024 10:00  c3"),
                              QStringLiteral("9 AB-12 Cy 09-03-2024 10:01 in c3"),
                              QStringLiteral("1234567 1234567 New Employee 10-03-2024 00:00 in c3"),
                              QStringLiteral("6 ZZ New Employee 10-03-2024 00:05 out c3")};
    QCOMPARE(Describe(L), Want);
    QCOMPARE(C.Processed, 8);
    QCOMPARE(C.Duplicates, 1);
    QCOMPARE(C.Skipped, 3);
    QCOMPARE(C.Days, 2);
    QCOMPARE(Staff.Calls, 5); // once per badge

    // The same file downloaded again adds nothing.
    QVERIFY(L.ProcessFile(File(Data), 5, Lookup, C));
    QCOMPARE(L.Rows().size(), Want.size());
    QVERIFY(!L.ProcessFile(FTmp->filePath(QStringLiteral("missing")), 5, Lookup, C));
}

void tst_Attendance::ignoreBefore()
{
    QVERIFY(IgnoreBefore(7 * 60 + 59, true, QStringLiteral("08:00")));
    QVERIFY(!IgnoreBefore(8 * 60, true, QStringLiteral("08:00")));
    QVERIFY(!IgnoreBefore(7 * 60, false, QStringLiteral("08:00")));
    QVERIFY(!IgnoreBefore(7 * 60, true, QStringLiteral("  :  ")));

    TAttendanceList L;
    L.IgnoreEnabled = true;
    L.IgnoreTime = QStringLiteral("08:00");
    TProcessCounters C;
    QVERIFY(L.ProcessFile(File("20240309,45,479,0,3,\r\n20240309,45,480,0,3,\r\n"), 5, TEmployeeLookup(), C));
    QCOMPARE(Describe(L), QStringList{QStringLiteral("45 00045 New Employee 09-03-2024 08:00 in c3")});
    QCOMPARE(C.Ignored, 1);
}

void tst_Attendance::filterByPredicate()
{
    TAttendanceList L;
    TStaff Staff;
    TProcessCounters C;
    QVERIFY(L.ProcessFile(File("20240309,45,485,0,3,\r\n20240309,AB-12,486,0,3,\r\n20240309,77,487,0,3,\r\n"), 5,
                          [&Staff](const QByteArray &B) { return Staff(B); }, C));
    struct {
        const char *Id, *Name;
        int Rows;
        bool Ok;
    } Cases[] = {{"0", "0", 3, true},   {"", "", 3, true},     {"7", "0", 1, true},   {"0", "Cy", 1, true},
                 {"9", "Ann", 0, true}, {"77", "", 1, true}, {"x' or '1'='1", "0", 3, false}, {"0", "Ann' or ''='", 0, true}};
    for (const auto &K : Cases) {
        bool Ok = false;
        TAttendanceFilter F = MakeAttendanceFilter(QLatin1String(K.Id), QLatin1String(K.Name), Ok);
        QCOMPARE(Ok, K.Ok);
        if (!Ok)
            continue;
        L.SetFilter(F);
        QVERIFY2(L.Visible().size() == K.Rows, K.Id);
    }
}

void tst_Attendance::passWithFailingAndHangingClocks()
{
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramFolder"),
                  qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/clock-programs"));
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 3);
    const QString Memory = FTmp->filePath(QStringLiteral("memory.txt"));
    qputenv("HV_CLOCK_MEMORY", Memory.toLocal8Bit());
    WriteAll(Memory, "20240309 805 45 0\n20240309 1730 45 1\n");
    WriteAll(Memory + QStringLiteral(".Acrocomm.exe"), "#exit 3\n");
    WriteAll(Memory + QStringLiteral(".IDTI.EXE"), "#hang\n");

    TClockPoller P;
    P.ClockLimitMs = 700;
    int Loads = 0;
    P.LoadClocks = [&Loads] {
        ++Loads;
        return QList<TPollClock>{{InternalCodeOfType(1), 1, 0, QStringLiteral("COM=2\nBaude=9600"), QStringLiteral("1"), QString()},
                                 {InternalCodeOfType(4), 2, 2, QStringLiteral("COM=1\nIP Address=10.0.0.5"), QStringLiteral("7"), QString()},
                                 {InternalCodeOfType(77), 3, 2, QString(), QStringLiteral("1"), QString()},
                                 {InternalCodeOfType(9), 4, 2, QStringLiteral("IP Address=10.0.0.5\nTCP Port=5005"),
                                  QStringLiteral("9"), QString()}};
    };
    TAttendanceList L;
    TProcessCounters C;
    P.ClockDone = [&](const TClockOutcome &O) {
        if (O.Ok)
            L.ProcessFile(O.ConvertedFile, 5, TEmployeeLookup(), C);
    };
    QElapsedTimer T;
    T.start();
    QVERIFY(P.PollPass());
    QVERIFY2(T.elapsed() < 2900, "the hanging clock held the pass"); // before its program is killed
    QVERIFY(!P.Busy());
    QCOMPARE(P.LastPass.size(), 4);
    QVERIFY(!P.LastPass[0].Ok && !P.LastPass[0].TimedOut);
    QVERIFY(P.LastPass[1].TimedOut); // given up on by the pass, not ended by the program's limit
    QVERIFY(!P.LastPass[2].Ok && !P.LastPass[2].Error.isEmpty());
    QVERIFY2(P.LastPass[3].Ok, qPrintable(P.LastPass[3].Error));
    QCOMPARE(Describe(L), (QStringList{QStringLiteral("45 00045 New Employee 09-03-2024 08:05  c4"),
                                       QStringLiteral("45 00045 New Employee 09-03-2024 17:30  c4")}));
    QVERIFY(P.LastPass[3].ConvertedFile.startsWith(AppPath() + QStringLiteral("ProgTrans/")));

    // The hanging program is killed at its own limit; the next pass reads
    // the clocks again (the list is kept) and adds no duplicates.
    QTest::qWait(3300); // the abandoned worker ends
    QFile::remove(Memory + QStringLiteral(".IDTI.EXE"));
    P.ClockLimitMs = 10000;
    QVERIFY(P.PollPass());
    QCOMPARE(Loads, 1);
    QVERIFY(!P.LastPass[0].Ok);
    QVERIFY2(P.LastPass[1].Ok, qPrintable(P.LastPass[1].Error));
    // IDTI's punches are new (another clock); DuoPass's are seen again.
    QCOMPARE(L.Rows().size(), 4);
    QCOMPARE(C.Duplicates, 2);
}

void tst_Attendance::timerIntervalsAndBusyFlag()
{
    TClockPoller P;
    P.FirstMs = 40;
    P.NextMs = 150;
    int Passes = 0;
    bool Reentered = true;
    P.LoadClocks = [] { return QList<TPollClock>{{-1, 1, 0, QString(), QString(), QString()}}; };
    P.ClockDone = [&](const TClockOutcome &) {
        ++Passes;
        Reentered = P.PollPass(); // a tick during a pass returns at once
    };
    P.SetPolling(true);
    QCOMPARE(P.Timer()->interval(), 40);
    QTRY_COMPARE_WITH_TIMEOUT(Passes, 1, 2000);
    QCOMPARE(P.Timer()->interval(), 150);
    QVERIFY(!Reentered);
    QTRY_COMPARE_WITH_TIMEOUT(Passes, 2, 2000);
    P.SetPolling(false);
    QVERIFY(!P.Timer()->isActive());
}

void tst_Attendance::errorsStayWithTheirClock()
{
    TClockPoller P;
    int Loads = 0, Handled = 0;
    P.LoadClocks = [&Loads]() -> QList<TPollClock> {
        if (++Loads == 1)
            throw std::runtime_error("server gone");
        return {{-1, 1, 0, QString(), QString(), QString()}, {-1, 2, 0, QString(), QString(), QString()}};
    };
    P.ClockDone = [&Handled](const TClockOutcome &O) {
        ++Handled;
        if (O.ClockId == 1)
            throw std::runtime_error("lookup failed");
    };
    QVERIFY(P.PollPass());
    QVERIFY(P.LastPass.isEmpty());
    QVERIFY(P.PollPass()); // the list is read again
    QCOMPARE(Loads, 2);
    QCOMPARE(Handled, 2);
    QCOMPARE(P.LastPass[0].Error, QStringLiteral("lookup failed"));
    QVERIFY(!P.Busy());
}

void tst_Attendance::clockPhotoStaysInItsFolder()
{
    QDir().mkpath(AppPath() + QStringLiteral("Photo"));
    WriteAll(AppPath() + QStringLiteral("Photo/p1.jpg"), "x");
    WriteAll(AppPath() + QStringLiteral("secret.jpg"), "x");
    QCOMPARE(TFullAutoPullForm::ClockPhotoPath(QStringLiteral("p1")),
             QFileInfo(AppPath() + QStringLiteral("Photo/p1.jpg")).canonicalFilePath());
    for (const char *Bad : {"../secret", "..\\secret", "/etc/passwd", "sub/../../secret", "", "missing"})
        QVERIFY2(TFullAutoPullForm::ClockPhotoPath(QLatin1String(Bad)).isEmpty(), Bad);
    // A link in the folder that leads out of it.
    QVERIFY(QFile::link(AppPath() + QStringLiteral("secret.jpg"), AppPath() + QStringLiteral("Photo/out.jpg")));
    QVERIFY(TFullAutoPullForm::ClockPhotoPath(QStringLiteral("out")).isEmpty());
}

namespace {

// A ZKTeco clock of 20 punches on the loopback address, answering every
// request after Delay ms; the pass reads it with "reset after reading" on.
TZkClockFixture SlowClock(int Delay)
{
    TZkClockFixture F;
    F.CommKey = 12345;
    for (int I = 0; I < 20; ++I) {
        ZkProtocol::TAttRecord A;
        A.UserId = QString::number(500 + I);
        A.Time = QDateTime(QDate(2026, 11, 20), QTime(8, I));
        A.State = uint8_t(I % 2);
        F.Records << A;
    }
    F.ReplyDelayMs = Delay;
    return F;
}

TPollClock ZkClock(quint16 Port)
{
    return {InternalCodeOfType(6), 3, 2, QStringLiteral("IP Address=127.0.0.1\nTCP Port=%1\nPassword=12345").arg(Port),
            QStringLiteral("1"), QStringLiteral("Gate")};
}

// Each exchange may take Seconds; clocks are cleared after reading.
void ResetAfterReading(int Seconds)
{
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), Seconds);
    ClientSetup.ClockReset = true;
    ClientSetup.BadgeDigits = 0;
}

// A pass over one such clock, the list it fills, and what each clock
// handed on said (with how often the clock had been cleared by then).
struct TSlowPass {
    explicit TSlowPass(int Delay) : Clock(SlowClock(Delay))
    {
        Port = Clock.Start();
        P.LoadClocks = [this] { return QList<TPollClock>{ZkClock(Port)}; };
        P.ClockDone = [this](const TClockOutcome &O) {
            Handed << QStringLiteral("%1%2, cleared %3")
                          .arg(O.Recovered ? QStringLiteral("left ") : QString(), O.Ok ? QStringLiteral("ok") : O.Error)
                          .arg(Clock.State().ClearCount());
            if (O.Ok && !O.ConvertedFile.isEmpty())
                L.ProcessFile(O.ConvertedFile, 0, TEmployeeLookup(), C);
        };
    }
    TZkSimulatedClock Clock;
    quint16 Port = 0;
    TClockPoller P;
    TAttendanceList L;
    TProcessCounters C;
    QStringList Handed;
};

QStringList Markers() { return QDir(AppPath() + QStringLiteral("Trans")).entryList({QStringLiteral("*.pending")}); }

// Every file the passes left in Trans and ProgTrans.
QStringList Files()
{
    QStringList L;
    for (const char *Dir : {"Trans", "ProgTrans"})
        for (const QString &F : QDir(AppPath() + QLatin1String(Dir)).entryList(QDir::Files))
            L << QLatin1String(Dir) + u'/' + F;
    return L;
}

} // namespace

void tst_Attendance::slowClockIsWaitedFor()
{
    // Each answer comes inside the exchange's limit, but the whole session
    // lasts longer than the limit and ten seconds: the pass still waits for
    // it, takes its punches and only then is the clock cleared.
    ResetAfterReading(3);
    TSlowPass S(2500);
    QVERIFY(S.Port);
    QElapsedTimer T;
    T.start();
    QVERIFY(S.P.PollPass());
    QVERIFY2(T.elapsed() > 13000, "the session was not slow enough to show the fault");
    QCOMPARE(S.P.LastPass.size(), 1);
    QVERIFY2(S.P.LastPass[0].Ok, qPrintable(S.P.LastPass[0].Error));
    QCOMPARE(S.L.Rows().size(), 20);
    QCOMPARE(S.Handed, QStringList{QStringLiteral("ok, cleared 1")});
    QCOMPARE(S.Clock.State().LogSize(), 0);
    QVERIFY(Markers().isEmpty());
    ClientSetup.ClockReset = false;
}

void tst_Attendance::clockGivenUpOnIsLeftAsItWas()
{
    ResetAfterReading(1);
    TSlowPass S(800);
    QVERIFY(S.Port);
    S.P.ClockLimitMs = 1500; // gives up long before the session ends
    QVERIFY(S.P.PollPass());
    QVERIFY(S.P.LastPass.value(0).TimedOut);
    // The reason says what to change.
    QVERIFY2(S.P.LastPass.value(0).Error.contains(
                 QStringLiteral("within 1.5 s; raise TimeLimit in the [Clocks] section of halvero.ini (now 1 s)")),
             qPrintable(S.P.LastPass.value(0).Error));
    // The session given up on stops where it stands (here before it read
    // anything): the clock is unlocked and keeps its log, and no file is
    // left behind.
    QTRY_VERIFY_WITH_TIMEOUT(!S.Clock.State().Locked(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ClockSessionsRunning(), 0, 20000);
    QVERIFY(!S.Clock.State().Requests().contains(ZkProtocol::CMD_PREPARE_BUFFER));
    QCOMPARE(S.Clock.State().ClearCount(), 0);
    QCOMPARE(S.Clock.State().LogSize(), 20);
    // The pass's own worker removes the files once the session has ended.
    QTRY_COMPARE_WITH_TIMEOUT(Files(), QStringList(), 20000);

    // The next pass reads the clock and clears it; a third finds it empty
    // and keeps no empty file.
    S.Clock.State().Change([](TZkClockFixture &F) { F.ReplyDelayMs = 0; });
    S.P.ClockLimitMs = 0;
    S.Handed.clear();
    QVERIFY(S.P.PollPass());
    QCOMPARE(S.Handed, QStringList{QStringLiteral("ok, cleared 1")});
    QCOMPARE(S.L.Rows().size(), 20);
    QCOMPARE(Files().size(), 2); // the raw file and its conversion
    S.Handed.clear();
    QVERIFY(S.P.PollPass());
    QCOMPARE(S.Handed, QStringList{QStringLiteral("ok, cleared 2")});
    QCOMPARE(Files().size(), 2);
    QVERIFY(Markers().isEmpty());
    ClientSetup.ClockReset = false;
}

void tst_Attendance::stoppedPassTouchesNoFurtherClock()
{
    // Two clocks taking punches throughout, the first answering late; the
    // pass is stopped while it reads the first. The second is not touched,
    // the first is left unlocked, and once the clocks have been read again
    // every punch made is shown or still on its clock, none twice.
    ResetAfterReading(2);
    TZkClockFixture A = SlowClock(250), B = SlowClock(0);
    for (TZkClockFixture *F : {&A, &B}) {
        F->Records.clear();
        F->PunchEveryMs = 50;
    }
    B.CommKey.reset();
    TZkSimulatedClock ClockA(A), ClockB(B);
    const quint16 PortA = ClockA.Start(), PortB = ClockB.Start();
    QVERIFY(PortA && PortB);
    TClockPoller P;
    P.LoadClocks = [&] {
        TPollClock Second = ZkClock(PortB);
        Second.ClockId = 4;
        Second.Settings = QStringLiteral("IP Address=127.0.0.1\nTCP Port=%1").arg(PortB);
        return QList<TPollClock>{ZkClock(PortA), Second};
    };
    QStringList Started;
    P.ClockStarted = [&](const TPollClock &C) {
        Started << QString::number(C.ClockId);
        if (Started.size() == 1)
            QTimer::singleShot(600, &P, [&P] { P.Stop(); });
    };
    TAttendanceList L;
    TProcessCounters C;
    P.ClockDone = [&](const TClockOutcome &O) {
        if (!O.ConvertedFile.isEmpty())
            L.ProcessFile(O.ConvertedFile, 0, TEmployeeLookup(), C);
    };
    QVERIFY(P.PollPass());
    QCOMPARE(Started, QStringList{QStringLiteral("3")});
    QCOMPARE(P.LastPass.size(), 1);
    QVERIFY(!P.LastPass[0].Ok);
    QCOMPARE(P.LastPass[0].Error, QStringLiteral("Clock 3: The reading was stopped."));
    QVERIFY(ClockB.State().Requests().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!ClockA.State().Locked() && ClockA.State().Requests().contains(ZkProtocol::CMD_EXIT), 5000);
    QCOMPARE(ClockA.State().ClearCount(), 0);

    // Two full passes.
    for (int I = 0; I < 2; ++I) {
        QVERIFY(P.PollPass());
        QCOMPARE(P.LastPass.size(), 2);
        QVERIFY2(P.LastPass[0].Ok && P.LastPass[1].Ok, qPrintable(P.LastPass[0].Error + P.LastPass[1].Error));
    }
    for (TZkSimulatedClock *K : {&ClockA, &ClockB})
        K->StopPunching();
    const int Made = ClockA.State().PunchesMade() + ClockB.State().PunchesMade();
    QVERIFY2(Made > 20, "too few punches to show anything");
    QCOMPARE(ClockA.State().ErasedUnread() + ClockB.State().ErasedUnread(), 0);
    QCOMPARE(C.Duplicates, 0);
    QCOMPARE(int(L.Rows().size()) + ClockA.State().LogSize() + ClockB.State().LogSize(), Made);
    ClientSetup.ClockReset = false;
}

void tst_Attendance::punchesClearedButNotShownAreTakenUpLater()
{
    // The clock is cleared, then the window fails while it handles the
    // punches (as a program killed then would): the raw file stays marked
    // and the next pass shows its punches.
    ResetAfterReading(2);
    TSlowPass S(0);
    QVERIFY(S.Port);
    bool Fail = true;
    const auto Show = S.P.ClockDone;
    S.P.ClockDone = [&](const TClockOutcome &O) {
        if (std::exchange(Fail, false))
            throw std::runtime_error("the window went away");
        Show(O);
    };
    QVERIFY(S.P.PollPass());
    QCOMPARE(S.Clock.State().ClearCount(), 1);
    QVERIFY(S.L.Rows().isEmpty());
    QCOMPARE(Markers().size(), 1);
    QVERIFY(S.P.PollPass());
    QCOMPARE(S.Handed, (QStringList{QStringLiteral("left ok, cleared 1"), QStringLiteral("ok, cleared 2")}));
    QCOMPARE(S.L.Rows().size(), 20);
    QVERIFY(Markers().isEmpty());
    ClientSetup.ClockReset = false;
}

void tst_Attendance::stoppedWhileClearingKeepsThePunches()
{
    // The pass is stopped while the clock is being cleared (its copy is on
    // the disk then): the session is waited for, but its punches are not
    // handed to the stopped pass; they are kept for the next one.
    ResetAfterReading(3);
    TSlowPass S(500);
    QVERIFY(S.Port);
    // Stopped as soon as the clock took the clear, while its answer (held
    // 500 ms) is still on its way: on any machine's timing.
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, &S.P, [&] {
        if (S.Clock.State().ClearCount() == 1) {
            Watch.stop();
            S.P.Stop();
        }
    });
    S.P.ClockStarted = [&Watch](const TPollClock &) { Watch.start(2); };
    QVERIFY(S.P.PollPass());
    QVERIFY(S.Handed.isEmpty());
    QCOMPARE(S.P.LastPass.size(), 1);
    QCOMPARE(S.P.LastPass[0].Error, QStringLiteral("Clock 3: The reading was stopped."));
    QCOMPARE(S.Clock.State().ClearCount(), 1);
    QCOMPARE(Markers().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!S.Clock.State().Locked(), 5000);
    S.Clock.State().Change([](TZkClockFixture &F) { F.ReplyDelayMs = 0; });
    S.P.ClockStarted = nullptr;
    QVERIFY(S.P.PollPass());
    QCOMPARE(S.Handed, (QStringList{QStringLiteral("left ok, cleared 1"), QStringLiteral("ok, cleared 2")}));
    QCOMPARE(S.L.Rows().size(), 20);
    QVERIFY(Markers().isEmpty());
    ClientSetup.ClockReset = false;
}

void tst_Attendance::keypadLeftLockedIsUnlockedFirst()
{
    // A program killed while it read the clock left its keypad locked and
    // its marker beside the raw files. The next start of polling unlocks
    // it before anything else, then reads the clock as usual.
    ResetAfterReading(2);
    TSlowPass S(0);
    QVERIFY(S.Port);
    const ZkProtocol::TPacket Hello = *ZkProtocol::ParsePacket(
        S.Clock.State().Handle(ZkProtocol::BuildPacket(ZkProtocol::CMD_CONNECT, 0, 0, {})).Packets.value(0));
    QByteArray Auth = ZkProtocol::MakeKey(12345, Hello.Session);
    S.Clock.State().Handle(ZkProtocol::BuildPacket(ZkProtocol::CMD_AUTH, Hello.Session, 1, Auth));
    S.Clock.State().Handle(ZkProtocol::BuildPacket(ZkProtocol::CMD_DISABLEDEVICE, Hello.Session, 2, {}));
    QVERIFY(S.Clock.State().Locked());
    QDir().mkpath(AppPath() + QStringLiteral("Trans"));
    const QString Marker = AppPath() + QStringLiteral("Trans/clock-%1-3.locked").arg(InternalCodeOfType(6));
    WriteAll(Marker, "3\n");
    const int Before = int(S.Clock.State().Requests().size());

    S.P.SetPolling(true);
    S.P.Timer()->stop();
    QVERIFY(S.P.PollPass());
    const QList<uint16_t> Req = S.Clock.State().Requests().mid(Before);
    QVERIFY(Req.contains(ZkProtocol::CMD_ENABLEDEVICE));
    QVERIFY2(Req.indexOf(ZkProtocol::CMD_ENABLEDEVICE) < Req.indexOf(ZkProtocol::CMD_DISABLEDEVICE),
             "the keypad was not unlocked before the read");
    QVERIFY(!QFile::exists(Marker));
    QVERIFY(S.P.UnlockFailures.isEmpty());
    QCOMPARE(S.Handed, QStringList{QStringLiteral("ok, cleared 1")});
    QCOMPARE(S.L.Rows().size(), 20);
    QVERIFY(!S.Clock.State().Locked());
    ClientSetup.ClockReset = false;
}

void tst_Attendance::stopWhileUnlockingALeftClock()
{
    // A clock a killed program left locked that does not answer now: Esc
    // while the start of polling unlocks it stops the pass at once, as it
    // does during a read; the clock's marker stays for the next start.
    ResetAfterReading(20);
    TSlowPass S(30000);
    QVERIFY(S.Port);
    QDir().mkpath(AppPath() + QStringLiteral("Trans"));
    const QString Marker = AppPath() + QStringLiteral("Trans/clock-%1-3.locked").arg(InternalCodeOfType(6));
    WriteAll(Marker, "3\n");
    int Started = 0;
    S.P.ClockStarted = [&](const TPollClock &) {
        if (++Started == 1)
            QTimer::singleShot(0, &S.P, [&S] { S.P.Stop(); }); // Esc, as soon as the window shows the clock
    };
    S.P.SetPolling(true);
    S.P.Timer()->stop();
    QElapsedTimer T;
    T.start();
    QVERIFY(S.P.PollPass());
    QVERIFY2(T.elapsed() < 10000, qPrintable(QStringLiteral("the pass stopped after %1 ms").arg(T.elapsed())));
    QCOMPARE(Started, 1);
    QVERIFY(S.P.LastPass.isEmpty());
    QVERIFY(S.Handed.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(ClockSessionsRunning(), 0, 20000);
    QVERIFY(QFile::exists(Marker));
    QCOMPARE(S.Clock.State().ClearCount(), 0);
    QFile::remove(Marker);
    ClientSetup.ClockReset = false;
}

QTEST_MAIN(tst_Attendance)
#include "tst_Attendance.moc"
