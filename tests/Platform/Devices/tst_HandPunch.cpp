/*
 * Tests the hand reader download against a simulated library, so no clock is needed. A script of
 * punches becomes the log elements of TSimulatedHandPunch, THandPunchReader fetches and decodes
 * them, and the tests compare the resulting punches, the skipped count and the library calls
 * recorded on the way. The simulator can also be told to fail or delay a named call, which drives
 * the error and timeout cases.
 */
#include "Platform/Devices/HandPunch.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// State and photo keep the defaults of TDevicePunch; the download test expects that state to come
// back as 2.
TDevicePunch Punch(const char *Badge, QDate D, QTime T)
{
  TDevicePunch P;
  P.Badge = QString::fromLatin1(Badge);
  P.Date = D;
  P.Time = T;
  return P;
}

// Each punch gets its own day and minute, from 1 February 2025 at 08:00 onwards, so a lost or
// swapped one shows. February 2025 limits N to 28.
TSimulatorScript Script(int N)
{
  TSimulatorScript S;
  for (int i = 0; i < N; ++i)
    S.Punches << Punch("45678", QDate(2025, 2, 1 + i), QTime(8, i));
  return S;
}
} // namespace

class TestHandPunch : public QObject {
  Q_OBJECT
private slots:
  void elementDecodes()
  {
    QByteArray E(HandPunchElement::Size, '\0');
    // The badge takes five bytes from offset 12, two decimal digits per byte. 45678 is padded to
    // ten digits, 0000045678, and so packs as 00 00 04 56 78. Reading keeps the leading zeros.
    const char User[5] = {0x00, 0x00, 0x04, 0x56, 0x78};
    for (int i = 0; i < 5; ++i)
      E[12 + i] = User[i];
    QCOMPARE(HandPunchElement::Badge(E), QStringLiteral("0000045678"));
    QCOMPARE(HandPunchElement::Make(Punch("45678", QDate(2025, 3, 4), QTime(9, 7))).mid(12, 5), QByteArray(User, 5));
  }

  void downloadsOverEachLine_data()
  {
    QTest::addColumn<int>("Type");
    QTest::addColumn<QString>("Open");
    QTest::newRow("serial") << 0 << "rsiOpenDirectChannel";
    QTest::newRow("modem") << 1 << "rsiOpenModemChannel";
    QTest::newRow("tcp") << 2 << "rsiInitWsock";
  }
  void downloadsOverEachLine()
  {
    QFETCH(int, Type);
    QFETCH(QString, Open);
    TSimulatedHandPunch Lib(Script(3));
    // An enrolment element in the middle is passed over; a bad date is counted.
    Lib.Elements.insert(1, HandPunchElement::Make(Punch("1", QDate(2025, 1, 1), QTime(1, 1)), 3));
    QByteArray Bad = HandPunchElement::Make(Punch("2", QDate(2025, 1, 1), QTime(1, 1)));
    // Day 31 with month 2 gives a date that does not exist.
    Bad[4] = char(31);
    Bad[5] = char(2);
    Lib.Elements.insert(2, Bad);
    Lib.FlakyFetches = 3;   // each fetch fails three times before it succeeds
    THandPunchReader Reader(Lib);
    THandPunchSettings S;
    S.ConnectionType = Type;
    S.ComPort = 3;
    S.IpAddress = QStringLiteral("10.0.0.5");
    const TDeviceRead R = Reader.Download(S);
    QVERIFY2(R.Ok(), qPrintable(R.Error));
    QCOMPARE(R.Punches.size(), 3);
    QCOMPARE(R.Skipped, 1);
    // The last scripted punch, index 2, has the date 1 + 2 = 3 February and the time 08:02.
    // Finding it here proves that reading went on past both odd elements.
    QCOMPARE(R.Punches[2], (TDevicePunch{QStringLiteral("0000045678"), QDate(2025, 2, 3), QTime(8, 2), 2, {}}));
    QVERIFY(Lib.Calls.filter(Open).size() == 1);
    // Serial and modem channels are closed after the download, while a network one must not get
    // this call.
    QCOMPARE(Lib.Calls.contains(QStringLiteral("rsiCloseChannel(%1)").arg(Reader.ChannelOf(S))), Type != 2);
    // The library counts ports from 0, so COM 3 is installed as 2.
    if (Type == 0)
      QVERIFY(Lib.Calls.contains(QStringLiteral("rsiInstallChannel(2)")));
  }

  void oneChannelPerClock()
  {
    TSimulatedHandPunch Lib(Script(1));
    THandPunchReader Reader(Lib);
    THandPunchSettings A, B;
    A.ComPort = 1;
    B.ComPort = 2;
    // The same reader serves all these downloads, because it remembers which channel belongs to
    // which clock. A is read again after B to show that its channel is neither lost nor installed
    // twice.
    QVERIFY(Reader.Download(A).Ok());
    QVERIFY(Reader.Download(B).Ok());
    QVERIFY(Reader.Download(A).Ok());
    QVERIFY(Reader.ChannelOf(A) != 0);
    QVERIFY(Reader.ChannelOf(A) != Reader.ChannelOf(B));
    QCOMPARE(Lib.Calls.filter(QStringLiteral("rsiInstallChannel")).size(), 2);   // A's channel reused
    THandPunchSettings C, D;
    C.ConnectionType = D.ConnectionType = 2;
    C.IpAddress = QStringLiteral("10.0.0.1");
    D.IpAddress = QStringLiteral("10.0.0.2");
    QVERIFY(Reader.Download(C).Ok());
    QVERIFY(Reader.Download(D).Ok());
    QVERIFY(Reader.ChannelOf(C) != Reader.ChannelOf(D));
    // Network support is started once per reader, not once per address.
    QCOMPARE(Lib.Calls.filter(QStringLiteral("rsiStartupWsock")).size(), 1);
  }

  void failuresAndTimeouts_data()
  {
    // Fail names a library call that reports failure, Hang one that is slow, and Words is the part
    // of the message that tells the user which stage went wrong.
    QTest::addColumn<int>("Type");
    QTest::addColumn<QString>("Fail");
    QTest::addColumn<QString>("Hang");
    QTest::addColumn<QString>("Words");
    QTest::newRow("no port") << 0 << "rsiInstallChannel" << "" << "cannot be opened";
    QTest::newRow("no address") << 2 << "rsiInitWsock" << "" << "cannot be reached";
    QTest::newRow("reader silent") << 0 << "rsiSetHandReader" << "" << "does not answer";
    QTest::newRow("log breaks off") << 2 << "rsiGetDataLogElement" << "" << "stopped answering";
    QTest::newRow("slow reader") << 0 << "" << "rsiGetDataLogElement" << "did not finish";
  }
  void failuresAndTimeouts()
  {
    QFETCH(int, Type);
    QFETCH(QString, Fail);
    QFETCH(QString, Hang);
    QFETCH(QString, Words);
    TSimulatedHandPunch Lib(Script(2));
    if (!Fail.isEmpty())
      Lib.Fail << Fail;
    if (!Hang.isEmpty())
      Lib.Hang << Hang;
    Lib.HangMs = 150;
    THandPunchReader Reader(Lib);
    THandPunchSettings S;
    S.ConnectionType = Type;
    S.IpAddress = QStringLiteral("10.0.0.5");
    // One delay of 150 ms stays below the limit of 400 ms, so the slow row times out only because
    // the waits are added up over the download.
    S.TimeoutMs = 400;
    QElapsedTimer T;
    T.start();
    const TDeviceRead R = Reader.Download(S);
    QVERIFY2(R.Error.contains(Words), qPrintable(R.Error));
    // A log that breaks off hands over no punches, so a partial read cannot be taken for a
    // complete one.
    QVERIFY(R.Punches.isEmpty());
    QVERIFY(T.elapsed() < 2000);
  }

  void pointedAtThroughAFolder()
  {
    QTemporaryDir Dir;
    QFile F(Dir.filePath(QStringLiteral("simulator.txt")));
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write("# two punches\npunch=123,2025-06-01 07:59,0\npunch=77,2025-06-01 17:01:30,1\nfail=rsiInitWsock\n");
    // Closing flushes the script to disk before the simulator opens it.
    F.close();
    QString Error;
    auto Lib = TSimulatedHandPunch::FromSetting(Dir.path(), &Error);
    QVERIFY2(Lib, qPrintable(Error));
    THandPunchReader Reader(*Lib);
    // Default settings do not use the network, so the scripted failure of rsiInitWsock leaves this
    // download alone and hits only the TCP one below.
    const TDeviceRead R = Reader.Download({});
    QCOMPARE(R.Punches.size(), 2);
    QCOMPARE(R.Punches[1].Badge, QStringLiteral("0000000077"));
    // Seconds are lost on the way: 17:01:30 comes back as 17:01.
    QCOMPARE(R.Punches[1].Time, QTime(17, 1));
    THandPunchSettings Tcp;
    Tcp.ConnectionType = 2;
    QVERIFY(!Reader.Download(Tcp).Ok());
    QVERIFY(!TSimulatedHandPunch::FromSetting(Dir.filePath(QStringLiteral("missing.txt")), &Error));
    QVERIFY(!Error.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestHandPunch)
#include "tst_HandPunch.moc"
