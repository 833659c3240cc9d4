/*
 * Tests the CSV route from an iGuard clock: the parser alone, the reading of exported text into
 * punches, and export and purge against a simulated library. Export writes the clock's log to a
 * file that the reader then turns back into punches. Clearing the clock is a separate call, so the
 * punches can be checked in the file first.
 */
#include "Platform/Devices/IGuard.h"

#include <QTemporaryDir>
#include <QtTest>

class TestIGuard : public QObject {
  Q_OBJECT
private slots:
  void csvParser()
  {
    // Covers the quoting rules in one text: a comma and a line break inside quotes belong to the
    // field, and a doubled quote stands for one. The blank line gives no record, and the last
    // record counts without a line end.
    const QString Text = QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"multi\r\nline\",,x\r\n\r\nlast");
    const QList<QStringList> R = ParseCsv(Text);
    QCOMPARE(R.size(), 3);
    QCOMPARE(R[0], (QStringList{"a", "b,c", "say \"hi\""}));
    QCOMPARE(R[1], (QStringList{"multi\r\nline", "", "x"}));
    QCOMPARE(R[2], QStringList{"last"});
  }

  void exportedFileReads()
  {
    // Name and department hold commas and quotes; a heading; a record with a
    // seven-character date and one with a 31 February are counted, not read.
    const QString Text = QStringLiteral(
        "\"No.\",\"ID\",\"Name\",\"Dept\",\"T\",\"Date\",\"Time\",\"M\",\"Event\"\r\n"
        "\"1\",\"1001\",\"Saleh, \"\"Abu\"\" Ali\",\"A,B\",\"t\",\"03/15/2025\",\"08:30\",\"F\",\"Out\"\r\n"
        "\"2\",\"ABCDEFGHIJKLMNOPQRSTUVW\",\"x\",\"\",\"t\",\"03/15/2025\",\"17:05:09\",\"F\",\"in\"\r\n"
        "\"3\",\"1003\",\"y\",\"\",\"t\",\"3/15/25\",\"08:30\",\"F\",\"x\"\r\n"
        "\"4\",\"1004\",\"z\",\"\",\"t\",\"02/31/2025\",\"08:30\",\"F\",\"x\"\r\n"
        "\"5\",\"1005\",\"w\",\"\",\"t\",\"03/16/2025\",\"08:30\",\"F\",\"Access\"\r\n");
    // The heading is not counted in Skipped, only the two bad dates are. Out gives 1 and in gives
    // 0, whatever their case, and another word such as Access gives 2.
    const TDeviceRead R = ReadIGuardText(Text);
    QCOMPARE(R.Skipped, 2);
    QCOMPARE(R.Punches.size(), 3);
    QCOMPARE(R.Punches[0], (TDevicePunch{"1001", QDate(2025, 3, 15), QTime(8, 30), 1, {}}));
    // The id of 23 letters is cut to 20, so it ends at T.
    QCOMPARE(R.Punches[1].Badge, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    QCOMPARE(R.Punches[1].State, 0);
    QCOMPARE(R.Punches[1].Time, QTime(17, 5, 9));
    QCOMPARE(R.Punches[2].State, 2);
  }

  void exportThenPurgeOnlyWhenAsked()
  {
    QTemporaryDir Dir;
    TSimulatorScript S;
    S.Punches << TDevicePunch{"501", QDate(2025, 4, 1), QTime(7, 45), 0, {}}
              << TDevicePunch{"502", QDate(2025, 4, 1), QTime(16, 2), 1, {}};
    TSimulatedIGuard Lib(S);
    // The comma and quotes in the name would shift the later columns if the export did not quote
    // them.
    Lib.Names.insert(QStringLiteral("501"), QStringLiteral("Nasser, \"Jr\""));
    const TIGuardSettings Settings{QStringLiteral("10.1.1.9"), QStringLiteral("admin"), QStringLiteral("pw")};
    const QString File = Dir.filePath(QStringLiteral("iguard.csv"));
    QString Error;
    QVERIFY2(IGuardExport(Lib, Settings, File, Error), qPrintable(Error));
    const TDeviceRead R = ReadIGuardFile(File);
    QVERIFY(R.Ok());
    QCOMPARE(R.Skipped, 0);
    QCOMPARE(R.Punches, S.Punches);
    QCOMPARE(Lib.Log.size(), 2);   // exporting does not clear
    // The whole list is compared, so the order counts: version before login, and exit at the end
    // to release the library.
    QCOMPARE(Lib.Calls, (QStringList{"iGuard_Initialize", "iGuard_GetVersion(10.1.1.9)", "iGuard_Login(10.1.1.9,admin)",
                                     "iGuard_Export(10.1.1.9)", "iGuard_Exit"}));
    // An existing file makes the export fail instead of being overwritten, since it may hold the
    // only copy of punches already purged.
    QVERIFY(!IGuardExport(Lib, Settings, File, Error));   // the first file is kept
    QCOMPARE(ReadIGuardFile(File).Punches, S.Punches);
    QVERIFY(IGuardPurge(Lib, Settings, Error));
    QVERIFY(Lib.Log.isEmpty());
  }

  void failures_data()
  {
    QTest::addColumn<QString>("Fail");
    QTest::addColumn<QString>("Version");
    QTest::newRow("library") << "iGuard_Initialize" << "v";
    // The version call itself succeeds here, but an empty answer is treated as a failure.
    QTest::newRow("empty version") << "" << "";
    QTest::newRow("export") << "iGuard_Export" << "v";
  }
  void failures()
  {
    QFETCH(QString, Fail);
    QFETCH(QString, Version);
    QTemporaryDir Dir;
    TSimulatedIGuard Lib({});
    Lib.Version = Version;
    if (!Fail.isEmpty())
      Lib.Fail << Fail;
    const QString File = Dir.filePath(QStringLiteral("x.csv"));
    QString Error;
    QVERIFY(!IGuardExport(Lib, {QStringLiteral("10.1.1.9"), {}, {}}, File, Error));
    QVERIFY(!Error.isEmpty());
    // A failed export must leave no file, or a later read could take it for a log without punches.
    QVERIFY(!QFile::exists(File));
    QVERIFY(!Lib.Initialized);   // shut down again
    QVERIFY(!Lib.Calls.filter(QStringLiteral("Purge")).size());
    // Reading the missing file is an error too, and not an empty result.
    QVERIFY(!ReadIGuardFile(File).Ok());
  }
};

QTEST_GUILESS_MAIN(TestIGuard)
#include "tst_IGuard.moc"
