// The simulated clock read by a client nobody on this project wrote: the
// node-zklib package at the version pinned in zk-js/package.json, over TCP
// and UDP, with a log that fits one chunk and one that takes several.

#include "Platform/Devices/ZkSimulatedClock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace ZkProtocol;

Q_DECLARE_METATYPE(TZkSimulatedClock::TTransport)

namespace {
// Runs a program; its output, or nothing (with Error) when it failed.
bool Run(const QString &Program, const QStringList &Args, const QString &Dir, int TimeoutMs, QByteArray &Out)
{
  QProcess P;
  P.setWorkingDirectory(Dir);
  // Error output is merged in so that initTestCase can search npm's messages for network failures
  // and a failing test can show them.
  P.setProcessChannelMode(QProcess::MergedChannels);
  P.start(Program, Args);
  if (!P.waitForStarted(5000))
    return false;
  // A program that overruns is killed and waited for, and what it had written so far is still
  // handed back with a note.
  if (!P.waitForFinished(TimeoutMs)) {
    P.kill();
    P.waitForFinished(2000);
    Out = P.readAll() + "\n(killed after the time limit)";
    return false;
  }
  Out = P.readAll();
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}
} // namespace

class TestZkJsClient : public QObject {
  Q_OBJECT
  QString FNode, FDir;

private slots:
  void initTestCase()
  {
    FNode = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString Npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    // A skip in initTestCase skips the class's other tests too.
    if (FNode.isEmpty() || Npm.isEmpty())
      QSKIP("node and npm are not installed (scripts/install-deps installs them)");
    // The package goes into the build tree, from the pinned lock file, once.
    const QString Src = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/tests/Platform/Devices/zk-js");
    FDir = qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/../zk-js");
    QVERIFY(QDir().mkpath(FDir));
    bool Changed = false;
    for (const char *Name : {"package.json", "package-lock.json", "read-log.js"}) {
      QFile In(Src + u'/' + QLatin1String(Name));
      QVERIFY2(In.open(QIODevice::ReadOnly), Name);
      const QByteArray Bytes = In.readAll();
      QFile Out(FDir + u'/' + QLatin1String(Name));
      // A file that is already the same is left alone. One that differs or is absent is written
      // anew and sets Changed, which forces a fresh install.
      if (Out.open(QIODevice::ReadOnly) && Out.readAll() == Bytes)
        continue;
      Out.close();
      QVERIFY(Out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      Out.write(Bytes);
      Changed = true;
    }
    // The package itself is looked for as well, so an install that failed earlier is tried again
    // although the copied files match.
    if (!Changed && QFile::exists(FDir + QStringLiteral("/node_modules/node-zklib/package.json")))
      return;
    QByteArray Log;
    if (!Run(Npm, {QStringLiteral("ci"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund")}, FDir, 180000, Log)) {
      // Only failures that look like a missing network skip the tests; anything else npm reports
      // is a real failure.
      for (const char *Offline : {"ENOTFOUND", "EAI_AGAIN", "ECONNREFUSED", "ETIMEDOUT", "ENETUNREACH", "ECONNRESET"})
        if (Log.contains(Offline))
          QSKIP(qPrintable(QStringLiteral("the npm registry cannot be reached (%1)").arg(QLatin1String(Offline))));
      QFAIL(Log.constData());
    }
  }

  void readsTheLog_data()
  {
    QTest::addColumn<TZkSimulatedClock::TTransport>("Transport");
    QTest::addColumn<int>("Count");
    // TCP clients take 40-byte records, UDP ones 16-byte records; 80 KB needs two chunks.
    QTest::newRow("tcp small") << TZkSimulatedClock::Tcp << 7;
    QTest::newRow("tcp large") << TZkSimulatedClock::Tcp << 2000;
    QTest::newRow("udp small") << TZkSimulatedClock::Udp << 7;
    QTest::newRow("udp large") << TZkSimulatedClock::Udp << 5000;
  }
  void readsTheLog()
  {
    QFETCH(TZkSimulatedClock::TTransport, Transport);
    QFETCH(int, Count);
    TZkClockFixture F;
    F.RecordSize = Transport == TZkSimulatedClock::Tcp ? 40 : 16;
    F.FramePauseMs = 25;   // room for a busy machine: the client takes one frame per receive
    QStringList Expected;
    for (int I = 0; I < Count; ++I) {
      TAttRecord R;
      R.SerialNumber = uint16_t(I + 1);
      // Text ids need the 40-byte layout. There records 2, 7, 12 and so on get ids such as E2,
      // while the others are numbers, record 3 being 103.
      R.UserId = F.RecordSize == 40 && I % 5 == 2 ? QStringLiteral("E%1").arg(I) : QString::number(100 + I);
      R.Time = QDateTime(QDate(2025, 1 + I % 12, 1 + I % 28), QTime(I % 24, I % 60, (I * 7) % 60));
      R.State = uint8_t(I % 6);
      R.VerifyType = 1;
      F.Records << R;
      // Built in the shape the records of the script's result are put into below, id|date time, so
      // that the lists compare as plain strings.
      Expected << R.UserId + u'|' + R.Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    TZkSimulatedClock Clock(F, Transport);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);
    QByteArray Out;
    const bool Ok = Run(FNode, {QStringLiteral("read-log.js"), QStringLiteral("127.0.0.1"), QString::number(Port)}, FDir,
                        60000, Out);
    // The script may print other text first, so its result is taken from the last marker; 7 is the
    // marker's length.
    const int At = Out.lastIndexOf("RESULT ");
    QVERIFY2(Ok && At >= 0, Out.constData());
    const QJsonObject Result = QJsonDocument::fromJson(Out.mid(At + 7).trimmed()).object();
    // Makes sure a row did not pass over the other transport.
    QVERIFY2(Result.value(QStringLiteral("transport")).toString()
                 == (Transport == TZkSimulatedClock::Tcp ? QLatin1String("tcp") : QLatin1String("udp")),
             Out.left(400).constData());
    QStringList Got;
    for (const QJsonValue V : Result.value(QStringLiteral("records")).toArray())
      Got << V[QStringLiteral("id")].toString() + u'|' + V[QStringLiteral("time")].toString();
    // The sizes are compared first, as a lost frame is easier to see from the counts. The full
    // comparison then covers the order too.
    QCOMPARE(Got.size(), Expected.size());
    QCOMPARE(Got, Expected);
  }
};

QTEST_GUILESS_MAIN(TestZkJsClient)
#include "tst_ZkJsClient.moc"
