/*
 * Checks the terminal's record format and its file transfer against a simulated library. Records
 * made from a punch become text lines that are parsed back, and a transfer writes such lines to a
 * file that ReadVpFile then reads. The library logs the calls it gets, so the tests can check
 * those beside the results and error texts. Faults are set on the library before the transfer
 * runs.
 */
#include "Platform/Devices/VpTerminal.h"

#include <QTemporaryDir>
#include <QtTest>

class TestVpTerminal : public QObject {
  Q_OBJECT
private slots:
  void rawLineAndCard_data()
  {
    QTest::addColumn<QByteArray>("Card");
    QTest::addColumn<QString>("Line");
    QTest::addColumn<QString>("Badge");
    // The badge is the card's digits behind twelve zeros, so its width follows the card: 47 gives
    // 14 characters, 1234 gives 16 and 12345678 gives 20.
    QTest::newRow("two characters") << QByteArray("47") << "20250315;083006;00000000000047;00" << "00000000000047";
    QTest::newRow("four") << QByteArray("1234") << "20250315;083006;0000000000001234;00" << "0000000000001234";
    QTest::newRow("eight") << QByteArray("12345678") << "20250315;083006;00000000000012345678;00" << "00000000000012345678";
  }
  void rawLineAndCard()
  {
    QFETCH(QByteArray, Card);
    QFETCH(QString, Line);
    QFETCH(QString, Badge);
    // 07 seconds are kept halved (3): the line says 06, whatever the computer's clock says.
    const QByteArray R = VpRecord::Make({{}, QDate(2025, 3, 15), QTime(8, 30, 7), 2, {}}, Card);
    QCOMPARE(VpRecord::RawLine(R), Line);
    const auto P = ParseVpLine(Line);
    QVERIFY(P);
    QCOMPARE(P->Badge, Badge);
    QCOMPARE(P->Time, QTime(8, 30, 6));
    QCOMPARE(P->Date, QDate(2025, 3, 15));
  }

  void badLines()
  {
    // In order: a seven-digit date, 31 February, minute 61, a line without fields, and an empty
    // badge.
    for (const char *L : {"2025031;083006;000000000000123;00", "20250231;083006;0000000000001234;00",
                          "20250315;086106;0000000000001234;00", "garbage", "20250315;083006;;00"})
      QVERIFY2(!ParseVpLine(QString::fromLatin1(L)), L);
  }

  void transferWaitsForItsEnd()
  {
    QTemporaryDir Dir;
    TSimulatorScript S;
    // Odd seconds show the halving again: the fifth punch is made at 09:04:09 and has to come back
    // as 09:04:08.
    for (int i = 0; i < 5; ++i)
      S.Punches << TDevicePunch{QString::number(10 + i), QDate(2025, 1, 2), QTime(9, i, 2 * i + 1), 2, {}};
    TSimulatedVp Lib(S);
    TVpTransfer Transfer(Lib);
    const QString File = Dir.filePath(QStringLiteral("vp.txt"));
    QFile Old(File);
    QVERIFY(Old.open(QIODevice::WriteOnly));
    Old.write("20000101;000000;0000000000009999;00\n");   // a previous transfer's file goes first
    Old.close();
    QString Error;
    QVERIFY2(Transfer.Run(Dir.path() + QLatin1Char('/'), 2, File, 3000, Error), qPrintable(Error));
    QVERIFY(!Transfer.Running());
    QCOMPARE(Transfer.Events(), 5);
    QCOMPARE(Lib.GetExitCode(), 1);
    // The folder went in with a trailing slash and has to reach the library without it.
    QCOMPARE(Lib.Calls.first(), QStringLiteral("OpenComPort(%1,2,1600,0)").arg(Dir.path()));
    const TDeviceRead R = ReadVpFile(File);
    QCOMPARE(R.Skipped, 0);
    QCOMPARE(R.Punches.size(), 5);
    QCOMPARE(R.Punches[4].Badge, QStringLiteral("00000000000014"));
    QCOMPARE(R.Punches[4].Time, QTime(9, 4, 8));
  }

  void failedOpenAndTimeout()
  {
    QTemporaryDir Dir;
    TSimulatorScript S;
    S.Punches << TDevicePunch{"55", QDate(2025, 1, 2), QTime(9, 0), 2, {}};
    QString Error;
    {
      TSimulatedVp Lib(S);
      Lib.Fail << QStringLiteral("OpenComPort");
      TVpTransfer Transfer(Lib);
      QVERIFY(!Transfer.Run(Dir.path(), 1, Dir.filePath(QStringLiteral("a.txt")), 1000, Error));
      QVERIFY(Error.contains(QStringLiteral("cannot be opened")));
    }
    TSimulatedVp Lib(S);
    // The end of the transfer is held back, so Run has to give up after its 300 ms limit, stop
    // running and still close the port.
    Lib.Hang << QStringLiteral("TransferEnded");
    TVpTransfer Transfer(Lib);
    QElapsedTimer T;
    T.start();
    QVERIFY(!Transfer.Run(Dir.path(), 1, Dir.filePath(QStringLiteral("b.txt")), 300, Error));
    QVERIFY2(Error.contains(QStringLiteral("did not finish")), qPrintable(Error));
    QVERIFY(T.elapsed() < 2500);
    QVERIFY(!Transfer.Running());
    QVERIFY(Lib.Calls.contains(QStringLiteral("CloseComPort")));
  }
};

QTEST_MAIN(TestVpTerminal)
#include "tst_VpTerminal.moc"
