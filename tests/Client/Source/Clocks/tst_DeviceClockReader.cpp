// The transaction reader driving the device-read clock kinds end to end:
// each kind pointed at its simulated device through the clock's settings
// (ZKTeco at a simulated clock speaking its protocol on the loopback
// address), the raw file and its conversion, the clear of the device only
// after a whole copy, failed connections, time-outs and garbage.
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Library/K11/K11.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Devices/Amano.h"
#include "Platform/Devices/DeviceDrivers.h"
#include "Platform/Devices/HandPunch.h"
#include "Platform/Devices/IGuard.h"
#include "Platform/Devices/VpTerminal.h"
#include "Platform/Devices/ZkSimulatedClock.h"
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/ClockTestFiles.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace ZkProtocol;

class tst_DeviceClockReader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endToEnd_data();
    void endToEnd();
    void failures_data();
    void failures();
    void zkEndToEnd();
    void zkTextBadgesSurviveTheClear();
    void zkOverSerialLineAndModem();
    void zkPunchesDuringReadsAreNeverErased();
    void zkSessionGivenUpAtTheDeadline();
    void zkFaults_data();
    void zkFaults();
    void garbageIsSkippedAndKept();
    void zkStoredSettings_data();
    void zkStoredSettings();
    void zkLargeLogOverSlowLinkIsReadToTheEnd();
    void zkKeypadUnlockedAfterACutLine_data();
    void zkKeypadUnlockedAfterACutLine();

private:
    std::unique_ptr<QTemporaryDir> FTmp;
    QString Script(const QByteArray &Text, const QHash<QString, QByteArray> &Beside = {});
    bool Download(TClockTransReadClient &R, int Type, const QString &Settings, int Conn, QString &Raw);
    QByteArray Convert(TClockTransReadClient &R, const QString &Raw);
    // Every file under the temporary folder that is not under the program's own folders.
    QStringList FilesOutside();
};

void tst_DeviceClockReader::init()
{
    FTmp = std::make_unique<QTemporaryDir>();
    QDir(FTmp->path()).mkpath(QStringLiteral("app"));
    SetProgramFileName(FTmp->filePath(QStringLiteral("app/halvero")));
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 5);
    ClientSetup.ClockReset = false;
    ClientSetup.BadgeDigits = 0;
}

void tst_DeviceClockReader::cleanup()
{
    SimulatedDevices::Forget();
    SetProgramFileName(QString());
    FTmp.reset();
}

QString tst_DeviceClockReader::Script(const QByteArray &Text, const QHash<QString, QByteArray> &Beside)
{
    const QString Dir = FTmp->filePath(QStringLiteral("device"));
    QDir().mkpath(Dir);
    WriteAll(Dir + QStringLiteral("/simulator.txt"), Text);
    for (auto It = Beside.begin(); It != Beside.end(); ++It)
        WriteAll(Dir + u'/' + It.key(), It.value());
    return Dir;
}

bool tst_DeviceClockReader::Download(TClockTransReadClient &R, int Type, const QString &Settings, int Conn, QString &Raw)
{
    R.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, false, InternalCodeOfType(Type));
    R.ReadClockSettings(Settings, QStringLiteral("1"), Conn, 3);
    Raw.clear();
    return R.ReadTransactions(Raw, QString());
}

QByteArray tst_DeviceClockReader::Convert(TClockTransReadClient &R, const QString &Raw)
{
    QString Conv = R.NewConvertedFileName();
    if (!R.ReadTransactions(Conv, Raw))
        return "failed: " + R.LastError.toUtf8();
    return ReadAll(Conv);
}

QStringList tst_DeviceClockReader::FilesOutside()
{
    QStringList Out;
    QDirIterator It(FTmp->path(), QDir::Files, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString F = It.next();
        if (!F.startsWith(FTmp->filePath(QStringLiteral("app/"))) && !F.startsWith(FTmp->filePath(QStringLiteral("device/"))))
            Out << F;
    }
    return Out;
}

void tst_DeviceClockReader::endToEnd_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<int>("Conn");
    QTest::addColumn<QByteArray>("Converted");
    QTest::addColumn<QString>("ClearCall"); // the call that empties the device's log, when it has one
    // The hand reader reports user numbers of ten digits and no in/out mark.
    QTest::newRow("handpunch tcp") << 2 << 2
                                   << QByteArray("20240309,0000000457,485,2,3,\r\n20240310,0000001234,0,2,3,\r\n") << "";
    QTest::newRow("handpunch serial") << 2 << 0
                                      << QByteArray("20240309,0000000457,485,2,3,\r\n20240310,0000001234,0,2,3,\r\n")
                                      << "";
    QTest::newRow("iguard") << 3 << 2 << QByteArray("20240309,457,485,0,3,\r\n20240310,1234,0,1,3,\r\n")
                            << "iGuard_DatabasePurgeAccessLog";
    // VP-II S cards come behind twelve zeros, whatever their length.
    QTest::newRow("vp") << 5 << 0
                        << QByteArray("20240309,000000000000457,485,2,3,\r\n20240310,0000000000001234,0,2,3,\r\n") << "";
    QTest::newRow("amano") << 7 << 2 << QByteArray("20240309,457,485,2,3,p1\r\n20240310,1234,0,2,3,\r\n") << "DeleteFile";
}

void tst_DeviceClockReader::endToEnd()
{
    QFETCH(int, Type);
    QFETCH(int, Conn);
    QFETCH(QByteArray, Converted);
    QFETCH(QString, ClearCall);
    const QString Dev = Script("punch=457,2024-03-09 08:05:30,0,p1\npunch=1234,2024-03-10 00:00,1\n");
    const QString Settings = QStringLiteral("Simulator=%1\nIP Address=10.0.0.5\nCOM=2").arg(Dev);

    TClockTransReadClient R;
    QString Raw;
    QVERIFY2(Download(R, Type, Settings, Conn, Raw), qPrintable(R.LastError));
    QVERIFY(R.Connected);
    QVERIFY(Raw.startsWith(AppPath() + QStringLiteral("Trans/")));
    QCOMPARE(Convert(R, Raw), Converted);
    QCOMPARE(R.ErrorsCount, 0);
    QVERIFY(QFile::exists(Raw));
    QCOMPARE(QFile::permissions(AppPath() + QStringLiteral("Clock-Data")) & 0x0077, QFileDevice::Permissions());

    if (!ClearCall.isEmpty()) {
        QStringList Calls = Type == 3 ? SimulatedDevices::IGuard(Dev)->Calls : SimulatedDevices::Amano(Dev)->Calls;
        QVERIFY(!Calls.join(u' ').contains(ClearCall)); // no reset asked for: the device keeps its log

        // With the reset the log goes once it is read; the next read finds it empty.
        ClientSetup.ClockReset = true;
        QString Raw2;
        QVERIFY2(Download(R, Type, Settings, Conn, Raw2), qPrintable(R.LastError));
        QVERIFY(R.ResetDone);
        QVERIFY(Raw2 != Raw);
        QCOMPARE(Convert(R, Raw2), Converted);
        Calls = Type == 3 ? SimulatedDevices::IGuard(Dev)->Calls : SimulatedDevices::Amano(Dev)->Calls;
        QVERIFY(Calls.join(u' ').contains(ClearCall));
        QString Raw3;
        const bool Again = Download(R, Type, Settings, Conn, Raw3);
        QVERIFY(!Again || Convert(R, Raw3).isEmpty());
    }
    if (Type == 2) // one channel per line, kept by the reader
        QVERIFY(SimulatedDevices::HandPunchReader(Dev)->ChannelOf({Conn, 2, 9600, {}, "10.0.0.5", 4370}) != 0);
    QVERIFY(FilesOutside().isEmpty());
}

void tst_DeviceClockReader::failures_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<QByteArray>("Fault");
    QTest::addColumn<QString>("Error");
    QTest::newRow("handpunch no connect") << 2 << QByteArray("fail=rsiInitWsock") << "cannot be reached";
    QTest::newRow("handpunch silent") << 2 << QByteArray("hang=rsiSetHandReader") << "does not answer";
    QTest::newRow("iguard no answer") << 3 << QByteArray("fail=iGuard_GetVersion") << "does not answer";
    QTest::newRow("iguard export") << 3 << QByteArray("fail=iGuard_Export") << "did not export";
    QTest::newRow("vp no port") << 5 << QByteArray("fail=OpenComPort") << "cannot be opened";
    QTest::newRow("vp never ends") << 5 << QByteArray("hang=TransferEnded") << "did not finish";
    QTest::newRow("amano refused") << 7 << QByteArray("fail=Open") << "There is no data in the amano machine.";
    QTest::newRow("amano silent") << 7 << QByteArray("hang=GetFile") << "did not answer";
    QTest::newRow("no simulator") << 7 << QByteArray() << "Simulator";
}

void tst_DeviceClockReader::failures()
{
    QFETCH(int, Type);
    QFETCH(QByteArray, Fault);
    QFETCH(QString, Error);
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 1);
    ClientSetup.ClockReset = true;
    const QString Dev = Script("punch=457,2024-03-09 08:05,0\n" + Fault + "\n");
    const QString Settings =
        Fault.isEmpty() ? QStringLiteral("IP Address=10.0.0.5") : QStringLiteral("Simulator=%1\nIP Address=10.0.0.5").arg(Dev);
    TClockTransReadClient R;
    QString Raw;
    QElapsedTimer T;
    T.start();
    QVERIFY(!Download(R, Type, Settings, 2, Raw));
    QVERIFY2(T.elapsed() < 4000, "a time-out must end the download within its limit");
    QVERIFY2(R.LastError.startsWith(QStringLiteral("Clock 3: ")) && R.LastError.contains(Error), qPrintable(R.LastError));
    QVERIFY(!R.Connected && !R.ResetDone);
    if (Fault.isEmpty())
        return;
    // Nothing was cleared on the device.
    if (Type == 3)
        QVERIFY(!SimulatedDevices::IGuard(Dev)->Calls.join(u' ').contains(QStringLiteral("Purge")));
    if (Type == 7)
        QVERIFY(SimulatedDevices::Amano(Dev)->Files.contains(AmanoFiles::Transactions));
    QVERIFY(FilesOutside().isEmpty());
}

namespace {
TAttRecord Att(const QString &Id, const QDateTime &At, int State)
{
    TAttRecord A;
    A.UserId = Id;
    A.Time = At;
    A.State = uint8_t(State);
    return A;
}
TZkClockFixture ZkFixture()
{
    TZkClockFixture F;
    F.CommKey = 12345;
    F.Records << Att(QStringLiteral("457"), QDateTime(QDate(2024, 3, 9), QTime(8, 5, 30)), 0)
              << Att(QStringLiteral("1234"), QDateTime(QDate(2024, 3, 10), QTime(17, 30)), 1)
              << Att(QStringLiteral("88"), QDateTime(QDate(2024, 3, 10), QTime(23, 59)), 4);
    return F;
}
QString ZkSettings(quint16 Port, const QString &Key = QStringLiteral("12345"))
{
    return QStringLiteral("IP Address=127.0.0.1\nTCP Port=%1\nPassword=%2").arg(Port).arg(Key);
}
} // namespace

void tst_DeviceClockReader::zkEndToEnd()
{
    for (int Size : {40, 16}) { // enrolment numbers as text, and as numbers
        TZkClockFixture F = ZkFixture();
        F.RecordSize = Size;
        TZkSimulatedClock Clock(F);
        const quint16 Port = Clock.Start();
        QVERIFY(Port);
        ClientSetup.ClockReset = false;
        ClientSetup.BadgeDigits = 5;
        TClockTransReadClient R;
        QString Raw;
        QVERIFY2(Download(R, 6, ZkSettings(Port), 2, Raw), qPrintable(R.LastError));
        QCOMPARE(Clock.State().ClearCount(), 0);
        // In/out mode 4 is "other"; badges padded to the badge digits.
        QCOMPARE(Convert(R, Raw), QByteArray("20240309,00457,485,0,3,\r\n20240310,01234,1050,1,3,\r\n"
                                             "20240310,00088,1439,2,3,\r\n"));

        ClientSetup.ClockReset = true;
        QString Raw2;
        QVERIFY2(Download(R, 6, ZkSettings(Port), 2, Raw2), qPrintable(R.LastError));
        QVERIFY(R.ResetDone);
        QCOMPARE(Clock.State().ClearCount(), 1);
        QCOMPARE(CountFileLines(Raw2), 3); // the copy was on the disk before the clear
        // The clear is the last thing asked before goodbye, after the log's read.
        const QList<uint16_t> Req = Clock.State().Requests();
        QVERIFY(Req.lastIndexOf(CMD_CLEAR_ATTLOG) > Req.lastIndexOf(CMD_ATTLOG_RRQ));
        QCOMPARE(Clock.State().LogSize(), 0);
    }
}

void tst_DeviceClockReader::zkTextBadgesSurviveTheClear()
{
    // Enrolment numbers that are not all digits: once the clock is cleared,
    // the converted lines are the only copy and must hold every record.
    TZkClockFixture F = ZkFixture();
    F.Records.clear();
    for (int I = 0; I < 12; ++I)
        F.Records << Att(I == 4 ? QStringLiteral("E456") : I == 9 ? QStringLiteral("AB-7") : QString::number(100 + I),
                         QDateTime(QDate(2024, 3, 9), QTime(8, I)), I % 2);
    TZkSimulatedClock Clock(F);
    const quint16 Port = Clock.Start();
    ClientSetup.ClockReset = true;
    ClientSetup.BadgeDigits = 5;
    TClockTransReadClient R;
    QString Raw;
    QVERIFY2(Download(R, 6, ZkSettings(Port), 2, Raw), qPrintable(R.LastError));
    QCOMPARE(Clock.State().ClearCount(), 1);
    const QByteArray Lines = Convert(R, Raw);
    QCOMPARE(Lines.count("\r\n"), 12);
    QVERIFY2(Lines.contains("20240309,E456,484,0,3,\r\n"), Lines.constData());
    QVERIFY2(Lines.contains("20240309,AB-7,489,1,3,\r\n"), Lines.constData());
    QVERIFY(Lines.contains("20240309,00100,480,0,3,\r\n"));
    QCOMPARE(R.ErrorsCount, 0);
    QVERIFY(R.RejectsFile.isEmpty());
}

void tst_DeviceClockReader::zkOverSerialLineAndModem()
{
    // The clock on the far side of a pseudo-terminal pair: the reader opens
    // the device the INI gives for the clock's COM port, on a thread whose
    // event notifiers work (Qt warns on any other).
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QSocketNotifier")));
    for (const int Conn : {0, 1}) {
        for (const QByteArray Answer : {QByteArray("CONNECT 9600"), QByteArray("BUSY")}) {
            if (Conn == 0 && Answer != "CONNECT 9600")
                continue;
            int Master = -1, Slave = -1;
            char Name[256] = {};
            termios Line{};
            ::cfmakeraw(&Line);
            QVERIFY(::openpty(&Master, &Slave, Name, &Line, nullptr) == 0);
            ::close(Slave);
            WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("COM7"), QString::fromLatin1(Name));
            TZkClockFixture F = ZkFixture();
            F.CommKey.reset();
            F.ModemAnswer = Answer;
            TZkSimulatedClock Clock(F);
            QVERIFY(Clock.StartSerial(Master, Conn == 1));
            ClientSetup.ClockReset = true;
            ClientSetup.BadgeDigits = 0;
            TClockTransReadClient R;
            QString Raw;
            const bool Ok = Download(R, 6, QStringLiteral("COM=7\nBaude=9600\nPhone No=555 0101\nDial Mode=1"), Conn, Raw);
            Clock.Stop();
            ::close(Master);
            if (Answer == "BUSY") {
                QVERIFY(!Ok);
                QVERIFY2(R.LastError.contains(QStringLiteral("BUSY")), qPrintable(R.LastError));
                QCOMPARE(Clock.State().ClearCount(), 0);
                continue;
            }
            QVERIFY2(Ok, qPrintable(R.LastError));
            QCOMPARE(Clock.Dialled(), Conn == 1 ? QStringLiteral("555 0101") : QString());
            QVERIFY(R.ResetDone);
            QCOMPARE(Clock.State().ClearCount(), 1);
            QCOMPARE(Convert(R, Raw), QByteArray("20240309,457,485,0,3,\r\n20240310,1234,1050,1,3,\r\n"
                                                 "20240310,88,1439,2,3,\r\n"));
        }
    }
}

void tst_DeviceClockReader::zkPunchesDuringReadsAreNeverErased()
{
    // People punch all the time (every 40 ms) while the clock answers late
    // (60-250 ms) over a slow link: after each read and clear every punch
    // made is in a raw file or still on the clock, none twice, and the
    // keypad is free again.
    ClientSetup.ClockReset = true;
    TZkClockFixture F = ZkFixture();
    F.Records.clear();
    F.PunchEveryMs = 40;
    F.ReplyDelayMs = 60;
    F.ReplyDelayMaxMs = 250;
    F.BytesPerSecond = 20000;
    TZkSimulatedClock Clock(F);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);
    QSet<QByteArray> Seen;
    int Lines = 0;
    for (int Pass = 0; Pass < 3; ++Pass) {
        TClockTransReadClient R;
        QString Raw;
        QVERIFY2(Download(R, 6, ZkSettings(Port), 2, Raw), qPrintable(R.LastError));
        QVERIFY(R.ResetDone);
        QVERIFY(!Clock.State().Locked());
        for (const QByteArray &L : ReadAll(Raw).split('\n'))
            if (!L.trimmed().isEmpty()) {
                ++Lines;
                Seen.insert(L.trimmed());
            }
    }
    Clock.StopPunching();
    QCOMPARE(Clock.State().ClearCount(), 3);
    QCOMPARE(Clock.State().ErasedUnread(), 0);
    QVERIFY2(Clock.State().PunchesMade() > 20, "too few punches to show anything");
    QCOMPARE(Lines, int(Seen.size()));
    QCOMPARE(Lines + Clock.State().LogSize(), Clock.State().PunchesMade());
}

void tst_DeviceClockReader::zkSessionGivenUpAtTheDeadline()
{
    // The clock keeps sending, never silent for the one-second limit, but
    // slower than the slowest line a clock is read over: the session is
    // given up at its bound (eight limits and the time the 2,000 bytes it
    // announced need on that line).
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 1);
    ClientSetup.ClockReset = true;
    TZkClockFixture F = ZkFixture();
    for (int I = 0; I < 47; ++I)
        F.Records << Att(QString::number(10000 + I), QDateTime(QDate(2024, 3, 11), QTime(9, 0)), 0);
    F.BytesPerSecond = 100;
    TZkSimulatedClock Clock(F);
    const quint16 Port = Clock.Start();
    TClockTransReadClient R;
    QString Raw;
    QElapsedTimer T;
    T.start();
    QVERIFY(!Download(R, 6, ZkSettings(Port), 2, Raw));
    QVERIFY2(T.elapsed() >= 8000 + SizeAllowanceMs(50 * 40), qPrintable(QString::number(T.elapsed())));
    QVERIFY2(R.LastError.contains(QStringLiteral("; raise TimeLimit in the [Clocks] section of halvero.ini (now 1 s)")),
             qPrintable(R.LastError));
    QVERIFY(!R.ResetDone);
    // Given up on, the session stops where it stands, unlocks the clock,
    // says goodbye, and writes nothing afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(!Clock.State().Locked(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(Clock.State().Requests().contains(CMD_EXIT), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ClockSessionsRunning(), 0, 20000);
    QCOMPARE(QFileInfo(Raw).size(), 0);
    QCOMPARE(Clock.State().ClearCount(), 0);
    QCOMPARE(Clock.State().LogSize(), 50);
}

void tst_DeviceClockReader::zkFaults_data()
{
    QTest::addColumn<int>("Fault");
    QTest::addColumn<QString>("Key");
    QTest::newRow("wrong comm key") << 0 << "999";
    QTest::newRow("nothing listening") << 1 << "12345";
    QTest::newRow("silent") << 2 << "12345";
    QTest::newRow("garbage") << 3 << "12345";
    QTest::newRow("dropped mid-transfer") << 4 << "12345";
}

void tst_DeviceClockReader::zkFaults()
{
    QFETCH(int, Fault);
    QFETCH(QString, Key);
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 1);
    ClientSetup.ClockReset = true;
    TZkClockFixture F = ZkFixture();
    for (int i = 0; i < 200; ++i) // enough for several data frames
        F.Records << Att(QString::number(1000 + i), QDateTime(QDate(2024, 3, 11), QTime(9, 0)), 0);
    F.FrameSize = 512;
    if (Fault == 2)
        F.SilentAt = CMD_PREPARE_BUFFER;
    if (Fault == 3)
        F.GarbageAt = CMD_PREPARE_BUFFER;
    if (Fault == 4)
        F.DropAfterFrames = 1;
    TZkSimulatedClock Clock(F);
    quint16 Port = Clock.Start();
    if (Fault == 1)
        Clock.Stop();
    TClockTransReadClient R;
    QString Raw;
    QElapsedTimer T;
    T.start();
    QVERIFY(!Download(R, 6, ZkSettings(Port, Key), 2, Raw));
    QVERIFY(T.elapsed() < 5000);
    QVERIFY2(R.LastError.startsWith(QStringLiteral("Clock 3: ")), qPrintable(R.LastError));
    QVERIFY(!R.ResetDone);
    QCOMPARE(Clock.State().ClearCount(), 0);
    QVERIFY(!Clock.State().Requests().contains(CMD_CLEAR_ATTLOG));
    QCOMPARE(QFileInfo(Raw).size(), 0); // nothing half-read stands as a download
}

void tst_DeviceClockReader::garbageIsSkippedAndKept()
{
    ClientSetup.ClockReset = true;
    // ZKTeco: a record whose time is no calendar date is skipped and counted,
    // and the log is kept because its copy is not whole.
    {
        TZkClockFixture F = ZkFixture();
        QByteArray Bad = EncodeRecord(F.Records[0], 40);
        PutU32(Bad, 27, (25u * 372u + 1u * 31u + 30u) * 86400u); // 31 February
        F.ExtraRecordBytes = Bad;
        TZkSimulatedClock Clock(F);
        const quint16 Port = Clock.Start();
        TClockTransReadClient R;
        QString Raw;
        QVERIFY2(Download(R, 6, ZkSettings(Port), 2, Raw), qPrintable(R.LastError));
        QCOMPARE(R.ErrorsCount, 1);
        QVERIFY(!R.ResetDone);
        QCOMPARE(Clock.State().ClearCount(), 0);
        QCOMPARE(CountFileLines(Raw), 3);
    }
    // A ZKTeco export line with a date of seven characters, and lines that are
    // no transactions at all, are skipped and counted.
    {
        TClockTransReadClient R;
        R.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, false, InternalCodeOfType(6));
        R.ReadClockSettings(QString(), QString(), 2, 3);
        const QString Src = FTmp->filePath(QStringLiteral("app/export.txt"));
        WriteAll(Src, "2024039,00457,485,0,3,\r\n\x01\x02garbage\r\n00457\t2024/03/09\t805\t1\t0\r\n");
        QString Conv = R.NewConvertedFileName();
        QVERIFY(R.ReadTransactions(Conv, Src));
        QCOMPARE(ReadAll(Conv), QByteArray("20240309,00457,485,0,3,\r\n"));
        QCOMPARE(R.ErrorsCount, 2);
        // The lines that could not be read are kept beside the conversion, as they were.
        QCOMPARE(R.RejectsFile, QFileInfo(Conv).absolutePath() + u'/' + QFileInfo(Conv).completeBaseName() + QStringLiteral(".rejects"));
        QCOMPARE(ReadAll(R.RejectsFile), QByteArray("2024039,00457,485,0,3,\r\n\x01\x02garbage\r\n"));
        // A conversion without such lines leaves no rejects file.
        WriteAll(Src, "00457\t2024/03/09\t805\t1\t0\r\n");
        Conv = R.NewConvertedFileName();
        QVERIFY(R.ReadTransactions(Conv, Src));
        QVERIFY(R.RejectsFile.isEmpty());
        QVERIFY(!QFile::exists(QFileInfo(Conv).absolutePath() + u'/' + QFileInfo(Conv).completeBaseName() + QStringLiteral(".rejects")));
    }
    // iGuard: an export holding garbage and a record with a bad date; the
    // good record is read, the others counted, and the terminal not purged.
    {
        const QString Dev = Script("file=export=export.csv\n",
                                   {{QStringLiteral("export.csv"),
                                     "\"1\",\"457\",\"A, B\",\"\",\"\",\"03/09/2024\",\"08:05\",\"\",\"In\"\r\n"
                                     "\"2\",\"458\",\"C\",\"\",\"\",\"13/45/2024\",\"08:05\",\"\",\"In\"\r\n"
                                     "\xff\xfe garbage\r\n"}});
        TClockTransReadClient R;
        QString Raw;
        QVERIFY2(Download(R, 3, QStringLiteral("Simulator=%1\nIP Address=10.0.0.5").arg(Dev), 2, Raw),
                 qPrintable(R.LastError));
        QVERIFY(!R.ResetDone);
        QVERIFY(!SimulatedDevices::IGuard(Dev)->Calls.join(u' ').contains(QStringLiteral("Purge")));
        QCOMPARE(Convert(R, Raw), QByteArray("20240309,457,485,0,3,\r\n"));
        QVERIFY(R.ErrorsCount >= 2);
    }
    QVERIFY(FilesOutside().isEmpty());
}

namespace {
QString ArabicIndic(const QString &Digits)
{
    QString S = Digits;
    for (QChar &C : S)
        if (C.isDigit())
            C = QChar(0x0660 + C.digitValue());
    return S;
}
} // namespace

void tst_DeviceClockReader::zkStoredSettings_data()
{
    // Settings as stored: the port and the key as the clock setup shows
    // them ("%p" stands for the clock's port, "%a" for it in Arabic-Indic
    // digits), and the clock's own key (-1: none).
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<int>("ClockKey");
    QTest::addColumn<QString>("Refusal"); // empty: read
    QTest::newRow("port of letters") << "TCP Port=abc\nPassword=12345" << 12345
                                     << "Clock 3: The setting \"TCP Port\" is not a whole number.";
    QTest::newRow("port in Arabic-Indic digits") << "TCP Port=%a\nPassword=12345" << 12345 << "";
    QTest::newRow("key in Arabic-Indic digits") << QStringLiteral("TCP Port=%p\nPassword=\u0664\u0662\u0664\u0662") << 4242 << "";
    QTest::newRow("key with a letter is no key") << "TCP Port=%p\nPassword=admin1" << -1 << "";
    QTest::newRow("key past 999999") << "TCP Port=%p\nPassword=1234567" << 12345
                                     << "Clock 3: The setting \"Password\" holds a comm key outside 0 to 999999.";
}

void tst_DeviceClockReader::zkStoredSettings()
{
    QFETCH(QString, Stored);
    QFETCH(int, ClockKey);
    QFETCH(QString, Refusal);
    TZkClockFixture F = ZkFixture();
    F.CommKey = ClockKey < 0 ? std::nullopt : std::optional<uint32_t>(uint32_t(ClockKey));
    TZkSimulatedClock Clock(F);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);
    const QString Settings = QStringLiteral("IP Address=127.0.0.1\n") +
                             QString(Stored)
                                 .replace(QStringLiteral("%p"), QString::number(Port))
                                 .replace(QStringLiteral("%a"), ArabicIndic(QString::number(Port)));
    for (int Pass = 0; Pass < 2; ++Pass) {
        TClockTransReadClient R;
        QString Raw;
        const bool Read = Download(R, 6, Settings, 2, Raw);
        if (Refusal.isEmpty()) {
            QVERIFY2(Read, qPrintable(R.LastError));
            QCOMPARE(CountFileLines(Raw), 3);
        } else {
            QVERIFY(!Read);
            QCOMPARE(R.LastError, Refusal);
            // Never read at a default in its place.
            QCOMPARE(Clock.State().Requests().size(), 0);
        }
    }
}

void tst_DeviceClockReader::zkLargeLogOverSlowLinkIsReadToTheEnd()
{
    // 5,000 punches (200,000 bytes) over a link of 20,000 bytes a second
    // with a one-second limit: each 64 KB chunk takes three seconds and the
    // whole log longer than eight limits, yet the clock never falls silent.
    // People punch at it meanwhile. It is read to the end and cleared,
    // nothing lost, and the reader is told how far the log has come.
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 1);
    ClientSetup.ClockReset = true;
    TZkClockFixture F = ZkFixture();
    F.Records.clear();
    for (int I = 0; I < 5000; ++I)
        F.Records << Att(QString::number(20000 + I), QDateTime(QDate(2024, 3, 12), QTime(7, 0).addSecs(I * 60)), I % 2);
    F.BytesPerSecond = 20000;
    F.PunchEveryMs = 300;
    TZkSimulatedClock Clock(F);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);
    TClockTransReadClient R;
    R.Gate = std::make_shared<TDownloadGate>();
    QString Raw;
    QElapsedTimer T;
    T.start();
    QVERIFY2(Download(R, 6, ZkSettings(Port), 2, Raw), qPrintable(R.LastError));
    QVERIFY2(T.elapsed() > 9000, "the log came too fast to show the fault");
    QVERIFY(R.ResetDone);
    QVERIFY(R.Gate->Announced() >= qint64(5000 * 40));
    QCOMPARE(R.Gate->Received(), R.Gate->Announced());
    Clock.StopPunching();
    QTRY_VERIFY_WITH_TIMEOUT(!Clock.State().Locked(), 10000);
    const qint64 Copied = CountFileLines(Raw);
    QVERIFY(Copied >= 5000);
    QCOMPARE(Clock.State().ClearCount(), 1);
    QCOMPARE(Clock.State().ErasedUnread(), 0);
    QCOMPARE(Copied - 5000 + Clock.State().LogSize(), qint64(Clock.State().PunchesMade()));
}

void tst_DeviceClockReader::zkKeypadUnlockedAfterACutLine_data()
{
    QTest::addColumn<bool>("UnlockRefused");
    QTest::newRow("line cut mid-transfer") << false;
    QTest::newRow("clock drops every unlock") << true;
}

void tst_DeviceClockReader::zkKeypadUnlockedAfterACutLine()
{
    // The line goes while the log is read with the keypad locked: the
    // session reconnects at once to unlock it, and says when it could not.
    QFETCH(bool, UnlockRefused);
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 1);
    ClientSetup.ClockReset = true;
    TZkClockFixture F = ZkFixture();
    for (int I = 0; I < 200; ++I)
        F.Records << Att(QString::number(1000 + I), QDateTime(QDate(2024, 3, 11), QTime(9, 0)), 0);
    F.DropAfterFrames = 1;
    if (UnlockRefused)
        F.DropAt = CMD_ENABLEDEVICE;
    TZkSimulatedClock Clock(F);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);
    TClockTransReadClient R;
    QString Raw;
    QVERIFY(!Download(R, 6, ZkSettings(Port), 2, Raw));
    QVERIFY(!R.ResetDone);
    QCOMPARE(Clock.State().ClearCount(), 0);
    QCOMPARE(Clock.State().LogSize(), 203);
    const QString Marker = R.LockMarker();
    if (UnlockRefused) {
        QVERIFY(Clock.State().Locked());
        QVERIFY2(R.LastError.contains(QStringLiteral("The keypad stays locked until the next read: ")), qPrintable(R.LastError));
        QVERIFY(QFile::exists(Marker)); // the next start of polling tries again
    } else {
        QVERIFY(!Clock.State().Locked()); // at once, not at the next read
        QVERIFY2(!R.LastError.contains(QStringLiteral("locked")), qPrintable(R.LastError));
        QVERIFY(!QFile::exists(Marker));
    }
}

QTEST_GUILESS_MAIN(tst_DeviceClockReader)
#include "tst_DeviceClockReader.moc"
