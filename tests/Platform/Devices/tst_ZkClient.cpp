/*
 * Runs the clock client against a simulated clock over TCP, UDP and serial lines, and checks both
 * what the client returns and what the clock saw. A fixture describes the clock's log, users, key
 * and faults; the clock starts from it, the client connects and reads, and the clock's state then
 * tells whether the keypad is locked, how often the log was cleared and which requests came in.
 * The order to keep is lock, read, clear, unlock. Other tests cover text log lines and the
 * simulator run as a separate program.
 */
#include "Platform/Devices/ZkClient.h"
#include "Platform/Devices/ZkSimulatedClock.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace ZkProtocol;

// Test data columns and QFETCH carry their values in a QVariant, so the enum has to be known as a
// metatype.
Q_DECLARE_METATYPE(TZkSimulatedClock::TTransport)

namespace {
// Serial numbers run from 1 to 50 and then repeat, and the user id repeats with them, so one
// serial number stands for one user throughout the log. Record 6 and record 56 both have serial 7
// and numeric id 1006.
QList<TAttRecord> Punches(int N, bool NumericIds)
{
  QList<TAttRecord> L;
  for (int i = 0; i < N; ++i) {
    TAttRecord R;
    R.SerialNumber = uint16_t(i % 50 + 1);
    R.UserId = NumericIds ? QString::number(1000 + i % 50) : QStringLiteral("A%1").arg(i % 50, 3, 10, QLatin1Char('0'));
    if (NumericIds)
      R.UserId = QString::number(1000 + i % 50);
    R.State = uint8_t(i % 2);
    R.VerifyType = 1;
    // Days stop at 28 so that the date exists in whichever month comes up. Record 100 is stamped
    // 2025-05-17 04:40:40.
    R.Time = QDateTime(QDate(2025, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, i % 60));
    L << R;
  }
  return L;
}

// Text ids are used with 40-byte records alone, the other sizes getting numeric ones. The user
// list repeats the rule of Punches, serial s belonging to id 1000 + s - 1, because an 8-byte
// record carries a serial number and the client has to look the id up. Change both together.
TZkClockFixture Fixture(int Size, int N)
{
  TZkClockFixture F;
  F.RecordSize = Size;
  F.Records = Punches(N, Size != 40);
  for (int s = 1; s <= 50; ++s)
    F.Users.append({uint16_t(s), QString::number(1000 + s - 1), {}});
  return F;
}

// What a terminal line has to read within a tenth of a second, added to In.
void ReadSome(int Fd, QByteArray &In)
{
  pollfd P{Fd, POLLIN, 0};
  // The wait is bounded, and a timeout or a failed read leaves In as it was, so callers loop
  // against a deadline of their own.
  if (::poll(&P, 1, 100) > 0 && (P.revents & POLLIN)) {
    char B[512];
    const ssize_t N = ::read(Fd, B, sizeof B);
    if (N > 0)
      In.append(B, N);
  }
}

// Sets no comm key; tests that need one add it to the returned connection.
TZkConnection Conn(quint16 Port, TZkSimulatedClock::TTransport T, int TimeoutMs = 3000)
{
  TZkConnection C;
  C.Host = QStringLiteral("127.0.0.1");
  C.Port = Port;
  C.Transport = T == TZkSimulatedClock::Tcp ? TZkTransport::Tcp : TZkTransport::Udp;
  C.TimeoutMs = TimeoutMs;
  return C;
}
} // namespace

class TestZkClient : public QObject {
  Q_OBJECT
private slots:
  void readsTheLogAndClearsOnlyWhenAsked_data()
  {
    QTest::addColumn<TZkSimulatedClock::TTransport>("Transport");
    QTest::addColumn<int>("Size");
    QTest::addColumn<int>("Count");
    QTest::addColumn<QString>("Mode");
    QTest::addColumn<bool>("WithKey");
    const auto T = TZkSimulatedClock::Tcp, U = TZkSimulatedClock::Udp;
    // Several chunks on TCP (0xFFC0 each) and UDP (16384), with ≤1024-byte frames on UDP.
    QTest::newRow("tcp 40 chunked key") << T << 40 << 2000 << "buffered" << true;
    // 1500 records of 16 bytes and the 4-byte length make 24,004 bytes, so a second UDP chunk is
    // needed.
    QTest::newRow("udp 16 chunked") << U << 16 << 1500 << "buffered" << false;
    QTest::newRow("tcp 8 via users") << T << 8 << 30 << "buffered" << false;
    // The whole dataset is 204 bytes, small enough for the clock to put it straight into one reply
    // instead of announcing a buffer.
    QTest::newRow("udp 40 one reply key") << U << 40 << 5 << "small" << true;
    QTest::newRow("tcp 16 legacy firmware") << T << 16 << 300 << "legacy" << false;
    QTest::newRow("udp 8 legacy firmware") << U << 8 << 20 << "legacy" << false;
    // An empty log is a successful read with no records, not an error.
    QTest::newRow("tcp empty log") << T << 40 << 0 << "buffered" << false;
  }
  void readsTheLogAndClearsOnlyWhenAsked()
  {
    QFETCH(TZkSimulatedClock::TTransport, Transport);
    QFETCH(int, Size);
    QFETCH(int, Count);
    QFETCH(QString, Mode);
    QFETCH(bool, WithKey);
    TZkClockFixture F = Fixture(Size, Count);
    // "buffered" sets neither flag and so takes the fixture's defaults.
    F.LegacyOnly = Mode == QLatin1String("legacy");
    F.SmallInOneReply = Mode == QLatin1String("small");
    F.FrameSize = Transport == TZkSimulatedClock::Udp ? 1024 : 1008;
    if (WithKey)
      F.CommKey = 12345;
    TZkSimulatedClock Clock(F, Transport);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);

    TZkConnection C = Conn(Port, Transport);
    C.HasCommKey = WithKey;
    C.CommKey = 12345;
    TZkClient Client;
    QVERIFY2(Client.Connect(C), qPrintable(Client.LastError()));
    QCOMPARE(Client.SessionId(), F.SessionId);
    TZkAttendance Att;
    QVERIFY2(Client.ReadAttendance(Att), qPrintable(Client.LastError()));
    QCOMPARE(Att.Records.size(), Count);
    QCOMPARE(Att.Skipped, 0);
    for (int i = 0; i < Count; ++i) {
      QCOMPARE(Att.Records[i].UserId, F.Records[i].UserId);
      QCOMPARE(Att.Records[i].Time, F.Records[i].Time);
      QCOMPARE(Att.Records[i].State, F.Records[i].State);
    }
    // An empty log has no ids to judge by, so the kind of id is checked only when there are
    // records.
    if (Count)
      QCOMPARE(Att.TextIds(), Size == 40);
    // Reading alone must leave the log as it was; the clear is a separate call, made once the
    // records are in hand.
    QCOMPARE(Clock.State().ClearCount(), 0);
    QCOMPARE(Clock.State().LogSize(), Count);
    // Nobody can punch between the read and the clear.
    QVERIFY(Clock.State().Locked());

    QVERIFY(Client.ClearAttendance());
    // The clear does not unlock the keypad; Disconnect does. The state is read straight afterwards
    // without a retry, so the unlock has to have reached the clock by the time Disconnect returns.
    QVERIFY(Clock.State().Locked());
    Client.Disconnect();
    QVERIFY(!Clock.State().Locked());
    QCOMPARE(Clock.State().ClearCount(), 1);
    QCOMPARE(Clock.State().LogSize(), 0);
    const QList<uint16_t> R = Clock.State().Requests();
    QCOMPARE(R.first(), uint16_t(CMD_CONNECT));
    QCOMPARE(R.last(), uint16_t(CMD_EXIT));
    // The clock's own list of requests shows the clear lying between the lock and the unlock. A
    // punch made outside that span is either in the log that was read or stays on the clock for
    // the next read.
    QVERIFY(R.indexOf(CMD_DISABLEDEVICE) < R.indexOf(CMD_CLEAR_ATTLOG));
    QVERIFY(R.indexOf(CMD_CLEAR_ATTLOG) < R.indexOf(CMD_ENABLEDEVICE));
  }

  // ConnectFails tells at which step the fault shows: in Connect, or later in ReadAttendance.
  // Words is a part of the error text that sets this failure apart from the others.
  void failuresEndWithAnErrorAndNothingCleared_data()
  {
    QTest::addColumn<TZkSimulatedClock::TTransport>("Transport");
    QTest::addColumn<QString>("Fault");
    QTest::addColumn<bool>("ConnectFails");
    QTest::addColumn<QString>("Words");
    const auto T = TZkSimulatedClock::Tcp, U = TZkSimulatedClock::Udp;
    QTest::newRow("wrong key") << T << "wrong key" << true << "refused the comm key";
    QTest::newRow("key asked, none set") << U << "no key" << true << "comm key";
    QTest::newRow("garbage tcp") << T << "garbage" << false << "not a protocol frame";
    QTest::newRow("garbage udp") << U << "garbage" << false << "damaged";
    QTest::newRow("drop mid-transfer tcp") << T << "drop" << false << "closed the connection";
    // UDP has no connection to close, so the same fault that TCP reports as a closed connection
    // can show here only as silence.
    QTest::newRow("drop mid-transfer udp") << U << "drop" << false << "did not answer";
    QTest::newRow("silent clock") << T << "silent" << false << "did not answer";
    QTest::newRow("slow clock") << U << "slow" << true << "did not answer";
    QTest::newRow("refused read") << T << "refuse" << false << "refused";
  }
  void failuresEndWithAnErrorAndNothingCleared()
  {
    QFETCH(TZkSimulatedClock::TTransport, Transport);
    QFETCH(QString, Fault);
    QFETCH(bool, ConnectFails);
    QFETCH(QString, Words);
    TZkClockFixture F = Fixture(40, 200);
    F.FrameSize = 1000;
    TZkConnection C;
    if (Fault == QLatin1String("wrong key")) {
      F.CommKey = 7;
      C.HasCommKey = true;
      C.CommKey = 8;
    } else if (Fault == QLatin1String("no key")) {
      F.CommKey = 7;
    } else if (Fault == QLatin1String("garbage")) {
      // The fault is tied to the command that fetches a chunk, so connecting and preparing the
      // buffer still succeed and the failure falls in the middle of the read.
      F.GarbageAt = CMD_READ_BUFFER;
    } else if (Fault == QLatin1String("drop")) {
      // The log is 200 × 40 + 4 = 8004 bytes, which cannot fit into three frames of 1000, so
      // stopping after three leaves the UDP transfer incomplete.
      F.DropAfterFrames = Transport == TZkSimulatedClock::Tcp ? 0 : 3;   // TCP: a chunk is one frame
    } else if (Fault == QLatin1String("silent")) {
      F.SilentAt = CMD_PREPARE_BUFFER;
    } else if (Fault == QLatin1String("slow")) {
      // Longer than the client's 400 ms limit, so already the reply to the connect request comes
      // too late.
      F.ReplyDelayMs = 1500;
    } else if (Fault == QLatin1String("refuse")) {
      F.RefuseAt = CMD_READ_BUFFER;
    }
    TZkSimulatedClock Clock(F, Transport);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);
    // C may hold key settings by now, so the address, transport and timeout are copied in one by
    // one instead of replacing C as a whole.
    const TZkConnection Base = Conn(Port, Transport, 400);
    C.Host = Base.Host;
    C.Port = Base.Port;
    C.Transport = Base.Transport;
    C.TimeoutMs = Base.TimeoutMs;

    QElapsedTimer Timer;
    Timer.start();
    TZkClient Client;
    bool Ok = Client.Connect(C);
    QCOMPARE(Ok, !ConnectFails);
    QString Error = Client.LastError();
    if (Ok) {
      TZkAttendance Att;
      QVERIFY(!Client.ReadAttendance(Att));
      // Taken before ClearAttendance is tried, so the words checked below come from the failed
      // read.
      Error = Client.LastError();
      // Part of the log may have arrived before the fault. It must not be handed out, or a caller
      // could take it for the full log.
      QVERIFY(Att.Records.isEmpty());
      QVERIFY(!Client.IsConnected());
      QVERIFY(!Client.ClearAttendance());   // the session is gone: no way to clear by accident
    }
    QVERIFY2(Error.contains(Words), qPrintable(Error));
    // With a 400 ms limit per wait, the whole run has to stay under three seconds, so retries and
    // the farewell after a failure cannot pile up without bound.
    QVERIFY(Timer.elapsed() < 3000);
    // A failed read leaves the keypad unlocked wherever a line to the clock
    // is left: only a connection the clock itself dropped cannot say so.
    Client.Disconnect();
    if (Fault == QLatin1String("drop") && Transport == TZkSimulatedClock::Tcp)
      QVERIFY(Clock.State().Locked());
    else
      QTRY_VERIFY_WITH_TIMEOUT(!Clock.State().Locked(), 3000);
    QCOMPARE(Clock.State().ClearCount(), 0);
    QCOMPARE(Clock.State().LogSize(), 200);
    QVERIFY(!Clock.State().Requests().contains(CMD_CLEAR_ATTLOG));
  }

  void unreachableClock()
  {
    // Port 0 lets the system choose a free port.
    QTcpServer Probe;   // a port that was free a moment ago, now closed
    QVERIFY(Probe.listen(QHostAddress::LocalHost, 0));
    const quint16 Port = Probe.serverPort();
    Probe.close();
    TZkClient Client;
    QVERIFY(!Client.Connect(Conn(Port, TZkSimulatedClock::Tcp, 1000)));
    QVERIFY2(Client.LastError().contains(QStringLiteral("cannot be reached")), qPrintable(Client.LastError()));
    // Without a connection an unused UDP port may show as silence or as a refused datagram, so the
    // test asks for some error text and not for particular words.
    QVERIFY(!Client.Connect(Conn(Port, TZkSimulatedClock::Udp, 300)));
    QVERIFY(!Client.LastError().isEmpty());
  }

  void textLogLines_data()
  {
    QTest::addColumn<QString>("Line");
    QTest::addColumn<QString>("Expected");   // badge|yyyy-MM-dd|HH:mm|state, or empty: skipped
    QTest::newRow("tab, slashes") << "45\t2025/03/15\t830\t0\t1" << "000045|2025-03-15|08:30|1";
    // The time is hours and minutes run together, 1705 being 17:05. States other than 0 and 1
    // become 2, as the 4 does here.
    QTest::newRow("tab, number date") << "45\t20250315\t1705\t0\t4" << "000045|2025-03-15|17:05|2";
    QTest::newRow("date and time together") << "45\t2025/03/15 08:30:00\t830\t0\t0" << "000045|2025-03-15|08:30|0";
    // In this layout the time counts minutes from midnight: 510 = 8 × 60 + 30, which is 08:30.
    QTest::newRow("converted layout again") << "20250315,000045,510,1,3" << "000045|2025-03-15|08:30|1";
    // Without a leading zero the month and day cannot be told apart reliably, so the line is
    // skipped and not guessed at.
    QTest::newRow("seven-character date") << "45\t2025315\t830\t0\t1" << "";
    QTest::newRow("text badge kept as it is") << "E456\t20250315\t830\t0\t1" << "E456|2025-03-15|08:30|1";
    QTest::newRow("text badge, converted layout") << "20250315,AB-7,510,0,3" << "AB-7|2025-03-15|08:30|0";
    QTest::newRow("no such day") << "45\t20250231\t830\t0\t1" << "";
    // 2561 would be hour 25, minute 61.
    QTest::newRow("no such time") << "45\t20250315\t2561\t0\t1" << "";
    QTest::newRow("garbage") << "\x01\x02zz" << "";
  }
  void textLogLines()
  {
    QFETCH(QString, Line);
    QFETCH(QString, Expected);
    // 6 is the width numeric badges are filled to with zeros, 45 becoming 000045; text badges such
    // as E456 keep their length.
    const auto P = ParseZkLogLine(Line, 6);
    if (Expected.isEmpty()) {
      QVERIFY(!P);
      return;
    }
    QVERIFY(P);
    // The arg() that takes several values accepts strings only, so it fills %1 to %3 and a second
    // call puts the number into %4.
    QCOMPARE(QStringLiteral("%1|%2|%3|%4").arg(P->Badge, P->Date.toString(Qt::ISODate), P->Time.toString(QStringLiteral("HH:mm"))).arg(P->State),
             Expected);
  }

  void standaloneSimulatorProgram()
  {
    QTemporaryDir Dir;
    QFile Fixture(Dir.filePath(QStringLiteral("punches.txt")));
    QVERIFY(Fixture.open(QIODevice::WriteOnly));
    // Four lines of which three are punches: the last has to be passed over without stopping the
    // program, and the banner's count below confirms it.
    Fixture.write("17,2025-03-15 08:30:05,0\n18,2025-03-15 17:02:00,1,15\n19,2025-03-15 18:00:00,4\nnot a punch\n");
    Fixture.close();
    QProcess Sim;
    // Port 0 lets the system choose, so parallel runs do not collide; the port actually taken is
    // read from the banner. HV_BIN_DIR has to name the folder that holds the program.
    Sim.start(qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/zk-clock-sim"),
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--key"), QStringLiteral("99"),
               QStringLiteral("--fixture"), Fixture.fileName()});
    QVERIFY(Sim.waitForStarted(5000));
    QVERIFY(Sim.waitForReadyRead(5000));
    const QByteArray Banner = Sim.readLine();
    const QRegularExpressionMatch M = QRegularExpression(QStringLiteral(":(\\d+) \\(tcp\\), 3 punches")).match(QString::fromLatin1(Banner));
    QVERIFY2(M.hasMatch(), Banner.constData());
    TZkConnection C = Conn(quint16(M.captured(1).toUInt()), TZkSimulatedClock::Tcp);
    C.HasCommKey = true;
    C.CommKey = 99;
    TZkClient Client;
    QVERIFY2(Client.Connect(C), qPrintable(Client.LastError()));
    TZkAttendance Att;
    QVERIFY2(Client.ReadAttendance(Att), qPrintable(Client.LastError()));
    Client.Disconnect();
    Sim.kill();
    Sim.waitForFinished(3000);
    const TDeviceRead R = ZkPunches(Att);
    QCOMPARE(R.Punches.size(), 3);
    QCOMPARE(R.Punches[0], (TDevicePunch{"17", QDate(2025, 3, 15), QTime(8, 30, 5), 0, {}}));
    QCOMPARE(R.Punches[1].State, 1);
    QCOMPARE(R.Punches[2].State, 2);   // overtime-in and the like are "other"
  }

  // A client that opens a probe connection first (and one that keeps it open
  // while it talks on a second) is answered on the second.
  void simulatorAnswersASecondConnection()
  {
    TZkSimulatedClock Clock(Fixture(40, 5));
    const quint16 Port = Clock.Start();
    // The first round leaves the probe open while the client talks; the second closes it
    // beforehand. Both rounds use the same clock, so it also has to be ready again after a session
    // ends.
    for (bool CloseProbe : {false, true}) {
      QTcpSocket Probe;
      Probe.connectToHost(QHostAddress::LocalHost, Port);
      QVERIFY(Probe.waitForConnected(2000));
      if (CloseProbe)
        Probe.disconnectFromHost();
      TZkClient Client;
      QVERIFY2(Client.Connect(Conn(Port, TZkSimulatedClock::Tcp, 1500)), qPrintable(Client.LastError()));
      TZkAttendance Att;
      QVERIFY2(Client.ReadAttendance(Att), qPrintable(Client.LastError()));
      QCOMPARE(Att.Records.size(), 5);
      Client.Disconnect();
    }
  }

  // Over TCP a buffered-read chunk comes as one data frame, as devices send it.
  void simulatorSendsAChunkInOneTcpFrame()
  {
    TZkSimulatedClock Clock(Fixture(40, 2000));   // 80,004 bytes: two chunks
    const quint16 Port = Clock.Start();
    QTcpSocket S;
    S.connectToHost(QHostAddress::LocalHost, Port);
    QVERIFY(S.waitForConnected(2000));
    QByteArray In;
    uint16_t Reply = 0;
    // Sends one request and gathers up to Frames packets within five seconds. On a timeout it
    // returns fewer, and value(0) then yields an empty packet that fails the comparison instead of
    // reading past the list. In outlives the call, so bytes that arrive early are kept for the
    // next one.
    auto Ask = [&](uint16_t Command, const QByteArray &Payload, int Frames) {
      S.write(WrapTcp(BuildPacket(Command, 0x1234, Reply++, Payload)));
      QList<TPacket> Got;
      QElapsedTimer T;
      T.start();
      while (Got.size() < Frames && T.elapsed() < 5000) {
        QByteArray Frame;
        // Buffered bytes are tried before the socket is waited on, because one read can bring
        // several frames.
        if (TakeTcpFrame(In, Frame) == TFrameResult::Frame)
          Got << *ParsePacket(Frame);
        else if (S.waitForReadyRead(100))
          In += S.readAll();
      }
      return Got;
    };
    QCOMPARE(Ask(CMD_CONNECT, {}, 1).value(0).Command, uint16_t(CMD_ACK_OK));
    // The length is given because the zero bytes would otherwise end the string after two.
    const TPacket Ready = Ask(CMD_PREPARE_BUFFER, QByteArray("\x01\x0D\x00\x00\x00\x00\x00\x00\x00\x00\x00", 11), 1).value(0);
    QCOMPARE(Ready.Command, uint16_t(CMD_ACK_OK));
    // The dataset's size sits behind one leading byte: 2000 × 40 bytes of records and the 4-byte
    // length.
    QCOMPARE(GetU32(Ready.Payload, 1), 80004u);
    QByteArray Req(8, '\0');
    // A request names the offset first and the number of bytes second. Here it is the first chunk;
    // the rest of the dataset is not fetched.
    PutU32(Req, 0, 0);
    PutU32(Req, 4, TcpChunkSize);
    const QList<TPacket> Chunk = Ask(CMD_READ_BUFFER, Req, 3);
    QCOMPARE(Chunk.size(), 3);
    QCOMPARE(Chunk[0].Command, uint16_t(CMD_PREPARE_DATA));
    QCOMPARE(Chunk[1].Command, uint16_t(CMD_DATA));
    QCOMPARE(Chunk[1].Payload.size(), TcpChunkSize);
    QCOMPARE(Chunk[2].Command, uint16_t(CMD_ACK_OK));
  }

  // The program on a serial line behind a modem: the far end of a
  // pseudo-terminal dials, then speaks the protocol.
  void standaloneSimulatorOnASerialLine()
  {
    int Master = -1, Slave = -1;
    char Name[256] = {};
    QVERIFY(::openpty(&Master, &Slave, Name, nullptr, nullptr) == 0);
    ::close(Slave);
    QProcess Sim;
    Sim.start(qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/zk-clock-sim"),
              {QStringLiteral("--serial"), QString::fromLatin1(Name), QStringLiteral("--modem")});
    QVERIFY(Sim.waitForStarted(5000));
    QVERIFY(Sim.waitForReadyRead(5000));
    QVERIFY2(Sim.readLine().startsWith("serving "), "no banner");
    // Returns whatever arrived, even if Until never came within five seconds or the write fell
    // short, so callers check the content themselves.
    auto Exchange = [&](const QByteArray &Out, const QByteArray &Until) {
      QByteArray In;
      if (::write(Master, Out.constData(), size_t(Out.size())) != Out.size())
        return In;
      QElapsedTimer T;
      T.start();
      while (!In.contains(Until) && T.elapsed() < 5000)
        ReadSome(Master, In);
      return In;
    };
    // Raw mode turns off echo, line editing and the translation of line ends, which would alter
    // the binary frames.
    termios Line{};
    ::tcgetattr(Master, &Line);
    ::cfmakeraw(&Line);
    ::tcsetattr(Master, TCSANOW, &Line);
    QVERIFY(Exchange("ATDT 555\r", "CONNECT").contains("CONNECT"));
    // The bytes awaited are the acknowledgement's command, 0x07D0 with its low byte first, which
    // opens the packet behind the TCP wrapper.
    QByteArray Reply = Exchange(WrapTcp(BuildPacket(CMD_CONNECT, 0, 0)), QByteArray("\xD0\x07", 2));
    // Bytes left over from the modem's answer may come before the frame, so the reply is cut at
    // the frame's marker before it is parsed.
    const int At = int(Reply.indexOf("\x50\x50\x82\x7D"));
    QVERIFY2(At >= 0, Reply.toHex().constData());
    Reply.remove(0, At);
    QByteArray Packet;
    QCOMPARE(TakeTcpFrame(Reply, Packet), TFrameResult::Frame);
    QCOMPARE(ParsePacket(Packet)->Command, uint16_t(CMD_ACK_OK));
    Sim.kill();
    Sim.waitForFinished(3000);
    ::close(Master);
  }

  // Line noise on a serial line is passed over up to the next frame, by the
  // clock and by the client alike: a request after noise in the same read is
  // answered, and a modem's leftovers after CONNECT do not end the session.
  void serialLineNoiseIsPassedOver()
  {
    termios Raw{};
    ::cfmakeraw(&Raw);
    {
      // Here the clock holds the master end and the test plays the client on the slave end.
      int Master = -1, Slave = -1;
      QVERIFY(::openpty(&Master, &Slave, nullptr, &Raw, nullptr) == 0);
      TZkSimulatedClock Clock(Fixture(40, 3));
      QVERIFY(Clock.StartSerial(Master, false));
      // The noise holds a 0x50, the byte a frame's marker starts with, so a false start must not
      // swallow the real frame behind it.
      const QByteArray Out = QByteArray("\x01\x50zz", 4) + WrapTcp(BuildPacket(CMD_CONNECT, 0, 0));
      QCOMPARE(::write(Slave, Out.constData(), size_t(Out.size())), ssize_t(Out.size()));
      QByteArray In, Packet;
      QElapsedTimer T;
      T.start();
      while (TakeTcpFrame(In, Packet) != TFrameResult::Frame && T.elapsed() < 3000)
        ReadSome(Slave, In);
      // The clock works on a descriptor the test opened, so it is stopped before the descriptor is
      // closed.
      Clock.Stop();
      ::close(Slave);
      ::close(Master);
      QVERIFY2(!Packet.isEmpty(), "no answer after the noise");
      QCOMPARE(ParsePacket(Packet)->Command, uint16_t(CMD_ACK_OK));
    }
    {
      int Master = -1, Slave = -1;
      char Name[256] = {};
      QVERIFY(::openpty(&Master, &Slave, Name, &Raw, nullptr) == 0);
      ::close(Slave);
      TZkClockFixture F = Fixture(40, 3);
      // Behind the CONNECT line come two 0x50 bytes, the first half of a frame's marker, and then
      // letters that do not complete it. The client has to search on to the true marker.
      F.ModemAnswer = QByteArray("CONNECT 9600\r\n\x50\x50junk", 18);
      TZkSimulatedClock Clock(F);
      QVERIFY(Clock.StartSerial(Master, true));
      TZkConnection C;
      C.Transport = TZkTransport::Serial;
      C.SerialDevice = QString::fromLatin1(Name);
      C.BaudRate = 9600;
      C.PhoneNumber = QStringLiteral("555");
      C.TimeoutMs = 3000;
      TZkClient Client;
      // The outcomes are kept and checked after the cleanup, because a failing QVERIFY returns at
      // once and would leave the clock running and the descriptor open.
      const bool Connected = Client.Connect(C);
      TZkAttendance Att;
      const bool Read = Connected && Client.ReadAttendance(Att);
      Client.Disconnect();
      Clock.Stop();
      ::close(Master);
      QVERIFY2(Connected && Read, qPrintable(Client.LastError()));
      QCOMPARE(Att.Records.size(), 3);
    }
  }

  void badRecordsSkippedAndCounted()
  {
    TZkClockFixture F = Fixture(40, 3);
    TAttRecord Bad = F.Records[0];
    QByteArray B = EncodeRecord(Bad, 40);
    // The clock counts twelve months of 31 days, 372 days a year from 2000, with month and day
    // from zero: 25 × 372 + 31 + 30 = 9361 days, times 86400 seconds. Offset 27 is where a 40-byte
    // record keeps its time.
    PutU32(B, 27, (25u * 372u + 1u * 31u + 30u) * 86400u);   // 31 February
    F.ExtraRecordBytes = B;
    TZkSimulatedClock Clock(F);
    const quint16 Port = Clock.Start();
    TZkClient Client;
    QVERIFY(Client.Connect(Conn(Port, TZkSimulatedClock::Tcp)));
    TZkAttendance Att;
    QVERIFY2(Client.ReadAttendance(Att), qPrintable(Client.LastError()));
    QCOMPARE(Att.Records.size(), 3);
    // The bad record neither fails the read nor vanishes silently; the count lets a caller report
    // it.
    QCOMPARE(Att.Skipped, 1);
    Client.Disconnect();
    QCOMPARE(Clock.State().ClearCount(), 0);
  }
};

QTEST_GUILESS_MAIN(TestZkClient)
#include "tst_ZkClient.moc"
