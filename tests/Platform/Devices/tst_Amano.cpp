/*
 * Checks the download of punches from an Amano terminal against TSimulatedAmano, which holds the
 * terminal's files in memory, logs the calls made to it, and refuses or ignores calls by name.
 * Punches() scripts what the terminal has stored and Settings() points a session at a temporary
 * folder. AmanoDownload() fetches and decodes the transaction file and deletes it from the
 * terminal on request; the tests then look at its result, the local folder and the simulator's own
 * files and calls. The line parser, the session's single file operations and the check of file
 * names are tested apart from it.
 */
#include "Platform/Devices/Amano.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Times are whole minutes because the parser drops the seconds. The second punch has no photo, so
// an empty photo field is covered too.
TSimulatorScript Punches()
{
  TSimulatorScript S;
  S.Punches << TDevicePunch{"301", QDate(2025, 5, 6), QTime(7, 58), 2, "p301.jpg"}
            << TDevicePunch{"302", QDate(2025, 5, 6), QTime(16, 31), 2, {}};
  return S;
}

// The folder is passed with a trailing slash. The default wait is long enough for a terminal that
// answers; failures() shortens it.
TAmanoSettings Settings(const QTemporaryDir &Dir, int TimeoutMs = 2000)
{
  return {QStringLiteral("10.2.2.2"), 5005, Dir.path() + QLatin1Char('/'), TimeoutMs};
}
} // namespace

class TestAmano : public QObject {
  Q_OBJECT
private slots:
  void decodedLines()
  {
    // The id stays text and keeps its leading zeros, 07:58:13 becomes 07:58, and the 1 after the
    // time arrives as 2 in the punch.
    const auto P = ParseAmanoLine(QStringLiteral("0042,2025-05-06 07:58:13,1,0,0,0,ph.jpg"));
    QVERIFY(P);
    QCOMPARE(*P, (TDevicePunch{"0042", QDate(2025, 5, 6), QTime(7, 58), 2, "ph.jpg"}));
    // In order: a date without padded zeros, a line with nothing but an id, an empty id, a day
    // that February does not have, and a year that is no number. Each is refused whole and not
    // repaired.
    for (const char *Bad : {"0042,2025-5-6 07:58", "0042", ",2025-05-06 07:58:13", "7,2025-02-30 07:58:13", "7,xxxx-05-06 07:58"})
      QVERIFY2(!ParseAmanoLine(QString::fromLatin1(Bad)), Bad);
  }

  void downloadDeletesOnlyWhenResetAndVerified_data()
  {
    QTest::addColumn<bool>("Reset");
    QTest::addColumn<QString>("Extra");
    QTest::addColumn<bool>("Deleted");
    QTest::newRow("no reset") << false << "" << false;
    QTest::newRow("reset") << true << "" << true;
    // A line that cannot be read blocks the deletion even though a reset was asked for, because
    // the terminal's copy is then the one place that still holds it.
    QTest::newRow("reset, undecodable line") << true << "ZZ-not-hex" << false;
    // This line is encoded correctly but its date is refused after decoding, so it counts as
    // skipped as well. It is trimmed because the test adds the line ending itself.
    QTest::newRow("reset, seven-character date") << true << QString::fromLatin1(TSimulatedAmano::Encode("9,2025-5-6 07:58,1,0,0,0,").trimmed()) << false;
  }
  void downloadDeletesOnlyWhenResetAndVerified()
  {
    QFETCH(bool, Reset);
    QFETCH(QString, Extra);
    QFETCH(bool, Deleted);
    QTemporaryDir Dir;
    TSimulatedAmano Ctl(Punches());
    if (!Extra.isEmpty())
      Ctl.Files[AmanoFiles::Transactions] += Extra.toLatin1() + "\r\n";
    const TAmanoDownload D = AmanoDownload(Ctl, Settings(Dir), Dir.path(), Reset);
    QVERIFY2(D.Read.Ok(), qPrintable(D.Read.Error));
    QCOMPARE(D.Read.Punches.size(), 2);
    QCOMPARE(D.Read.Punches[0].Photo, QStringLiteral("p301.jpg"));
    QCOMPARE(D.Read.Skipped, Extra.isEmpty() ? 0 : 1);
    QVERIFY(D.RawFile.endsWith(QLatin1String(".dat")));
    QVERIFY(D.DecodedFile.endsWith(QLatin1String(".Tmp")));
    QVERIFY(QFile::exists(D.RawFile));
    QCOMPARE(D.Deleted, Deleted);
    QCOMPARE(Ctl.Files.contains(AmanoFiles::Transactions), !Deleted);
    QCOMPARE(Ctl.TcpPort, 5005);
    QCOMPARE(Ctl.ProgramFolder, Dir.path());
    QCOMPARE(Ctl.LastRequest, QStringLiteral("Line =\r\nid =\r\ncard =\r\npassword=\r\n"));
    // The connection is closed last, after any deletion; failures() expects the same when a call
    // goes wrong.
    QCOMPARE(Ctl.Calls.last(), QStringLiteral("Close"));
    // A second download in the same minute keeps the first one's files.
    const TAmanoDownload Again = AmanoDownload(Ctl, Settings(Dir), Dir.path(), false);
    // After a deletion the second download finds no transaction file, so there is no second raw
    // file to compare with the first.
    if (!Deleted) {
      QVERIFY(Again.RawFile != D.RawFile);
      QVERIFY(QFile::exists(D.RawFile));
    }
  }

  void failures_data()
  {
    QTest::addColumn<QString>("Fail");
    QTest::addColumn<QString>("Hang");
    QTest::addColumn<bool>("NoFile");
    QTest::addColumn<QString>("Words");
    // A refused connection and a terminal without a transaction file are worded alike, so the next
    // row expects the same text.
    QTest::newRow("connection refused") << "Open" << "" << false << "There is no data in the amano machine.";
    QTest::newRow("no transaction file") << "" << "" << true << "There is no data in the amano machine.";
    QTest::newRow("silent terminal") << "" << "GetFile" << false << "did not answer";
    QTest::newRow("delete refused") << "DeleteFile" << "" << false << "refused";
  }
  void failures()
  {
    QFETCH(QString, Fail);
    QFETCH(QString, Hang);
    QFETCH(bool, NoFile);
    QFETCH(QString, Words);
    QTemporaryDir Dir;
    TSimulatedAmano Ctl(Punches());
    if (!Fail.isEmpty())
      Ctl.Fail << Fail;
    if (!Hang.isEmpty())
      Ctl.Hang << Hang;
    if (NoFile)
      Ctl.Files.clear();
    QElapsedTimer T;
    T.start();
    // Waits 300 ms per answer, so the silent terminal is given up well inside the 2000 ms checked
    // below. Reset is on, so the row that refuses DeleteFile gets as far as deleting.
    const TAmanoDownload D = AmanoDownload(Ctl, Settings(Dir, 300), Dir.path(), true);
    // The error may come from the read or from the reset, and a row names just the words, so both
    // texts are searched together.
    const QString Error = D.Read.Error + D.ResetError;
    QVERIFY2(Error.contains(Words), qPrintable(Error));
    if (Fail == QLatin1String("DeleteFile"))
      QCOMPARE(D.Read.Punches.size(), 2);   // read and kept, only the reset failed
    QVERIFY(T.elapsed() < 2000);
    QVERIFY(!D.Deleted);
    // No failure may cost the terminal its punches: the file is still there unless the row took it
    // away beforehand.
    QCOMPARE(Ctl.Files.contains(AmanoFiles::Transactions), !NoFile);
    QCOMPARE(Ctl.Calls.last(), QStringLiteral("Close"));
    if (Fail == QLatin1String("Open") || NoFile || !Hang.isEmpty())
      QVERIFY(QDir(Dir.path()).entryList(QDir::Files).isEmpty());   // no raw file left behind
  }

  void putAndGetFiles()
  {
    QTemporaryDir Dir;
    TSimulatedAmano Ctl;
    Ctl.Files.insert(AmanoFiles::FingerIndex, TSimulatedAmano::Encode(QStringLiteral("7,x,af,0\n7,x,um,1234")));
    TAmanoSession S(Ctl, Settings(Dir));
    QVERIFY(S.Open());
    const QString Local = Dir.filePath(QStringLiteral("wdgl.wds"));
    QVERIFY(S.GetFile(Local, AmanoFiles::FingerIndex));
    int Lines = 0, Bad = 0;
    QVERIFY(S.DecodeFile(Local, Dir.filePath(QStringLiteral("wdgl.txt")), Lines, Bad));
    QCOMPARE(Lines, 2);
    QCOMPARE(Bad, 0);
    QFile Txt(Dir.filePath(QStringLiteral("wdgl.txt")));
    QVERIFY(Txt.open(QIODevice::ReadOnly));
    // The source had a bare line feed between its lines and none at the end; the decoded file ends
    // both lines with a carriage return and line feed.
    QCOMPARE(Txt.readAll(), QByteArray("7,x,af,0\r\n7,x,um,1234\r\n"));
    QFile Emp(Dir.filePath(QStringLiteral("wdda.wts")));
    QVERIFY(Emp.open(QIODevice::WriteOnly));
    Emp.write("#WDDA$,xh\r\n");
    Emp.close();
    QVERIFY(S.PutFile(Emp.fileName(), AmanoFiles::Employees));
    // PutFile() sends the bytes as they are, without the encoding that the index file above
    // needed.
    QCOMPARE(Ctl.Files.value(AmanoFiles::Employees), QByteArray("#WDDA$,xh\r\n"));
    QVERIFY(!S.GetFile(Dir.filePath(QStringLiteral("none")), QStringLiteral("\\\\updata\\none")));
    QVERIFY(!S.DecodeFile(Dir.filePath(QStringLiteral("missing")), Dir.filePath(QStringLiteral("m.txt")), Lines, Bad));
    QVERIFY(S.Error().startsWith(QStringLiteral("File not found: \n")));
  }

  void terminalNamesBecomeFileNamesOnlyWhenSafe()
  {
    for (const char *Ok : {"7_0.s10", "wdgl.wds", "A-12_9.s10"})
      QVERIFY2(AmanoFiles::SafeLocalName(QString::fromLatin1(Ok)), Ok);
    // These names could lead out of the local folder or are no file name at all: parent steps,
    // both kinds of slash, a drive prefix, an empty name and a line break.
    for (const char *Bad : {"../7_0.s10", "..", "a/b.s10", "a\\b.s10", "C:x.s10", "", "a\nb"})
      QVERIFY2(!AmanoFiles::SafeLocalName(QString::fromLatin1(Bad)), Bad);
  }
};

QTEST_MAIN(TestAmano)
#include "tst_Amano.moc"
