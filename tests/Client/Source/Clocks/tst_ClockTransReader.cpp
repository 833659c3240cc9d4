// The transaction reader driving each program-read clock kind end to end
// through the stand-in programs: download into a raw file of its own under
// Trans, conversion under ProgTrans, the clock's reset, the programs' failure
// codes, a program that never ends, settings that must not reach a command
// line, the program prefix and folder, and an unknown kind.
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Library/K11/K11.h"
#include "Platform/Base/ProgramPaths.h"

#include <QElapsedTimer>
#include "Platform/Devices/ClockTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_ClockTransReader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endToEnd_data();
    void endToEnd();
    void failureCodes_data();
    void failureCodes();
    void hangingProgramIsKilled();
    void badSettingsRunNothing();
    void acroprintWithoutTerminals();
    void programFolderAndPrefix();
    void unknownKind();

private:
    std::unique_ptr<QTemporaryDir> FTmp;
    QString FMemory;
    // Sets the reader up for a clock of Type and runs the download.
    bool Download(TClockTransReadClient &R, int Type, const QString &Settings, const QString &Terminal, int Conn,
                  QString &Raw);
};

void tst_ClockTransReader::init()
{
    FTmp = std::make_unique<QTemporaryDir>();
    SetProgramFileName(FTmp->filePath(QStringLiteral("halvero")));
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramFolder"),
                  qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/clock-programs"));
    FMemory = FTmp->filePath(QStringLiteral("memory.txt"));
    qputenv("HV_CLOCK_MEMORY", FMemory.toLocal8Bit());
    ClientSetup.ClockReset = false;
}

void tst_ClockTransReader::cleanup()
{
    SetProgramFileName(QString());
    FTmp.reset();
}

bool tst_ClockTransReader::Download(TClockTransReadClient &R, int Type, const QString &Settings, const QString &Terminal,
                                    int Conn, QString &Raw)
{
    R.Setup(QString(), QString(), QString(), QString(), QString(), Qt::LeftToRight, false, InternalCodeOfType(Type));
    R.ReadClockSettings(Settings, Terminal, Conn, 3);
    Raw.clear();
    return R.ReadTransactions(Raw, QString());
}

void tst_ClockTransReader::endToEnd_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<QString>("Settings");
    QTest::addColumn<QString>("Terminal");
    QTest::addColumn<int>("Conn");
    QTest::addColumn<QByteArray>("Converted");
    // Acroprint keeps the in/out marks; the other kinds report "other".
    QTest::newRow("acroprint serial") << 1 << "COM=2\nBaude=9600" << "1;2" << 0
                                      << QByteArray("20240309,00457,485,0,3,\r\n20240309,00457,1050,1,3,\r\n"
                                                    "20240310,01234,0,2,3,\r\n");
    QTest::newRow("acroprint modem") << 1 << "COM=2\nDial Mode=2\nPhone No=555 1234" << "1" << 1
                                     << QByteArray("20240309,00457,485,0,3,\r\n20240309,00457,1050,1,3,\r\n"
                                                   "20240310,01234,0,2,3,\r\n");
    const QByteArray Other("20240309,00457,485,2,3,\r\n20240309,00457,1050,2,3,\r\n20240310,01234,0,2,3,\r\n");
    QTest::newRow("idti") << 4 << "COM=1\nIP Address=10.0.0.5" << "7" << 2 << Other;
    QTest::newRow("suprema") << 8 << "IP Address=10.0.0.5\nTCP Port=1470" << "" << 2 << Other;
    QTest::newRow("duopass") << 9 << "IP Address=10.0.0.5\nTCP Port=5005" << "9" << 2 << Other;
}

void tst_ClockTransReader::endToEnd()
{
    QFETCH(int, Type);
    QFETCH(QString, Settings);
    QFETCH(QString, Terminal);
    QFETCH(int, Conn);
    QFETCH(QByteArray, Converted);
    const QByteArray Memory("20240309 805 00457 0\n20240309 1730 00457 1\n20240310 0000 01234 2\n");
    WriteAll(FMemory, Memory);

    TClockTransReadClient R;
    QString Raw;
    QVERIFY2(Download(R, Type, Settings, Terminal, Conn, Raw), qPrintable(R.LastError));
    QVERIFY(R.Connected);
    QVERIFY(Raw.startsWith(AppPath() + QStringLiteral("Trans/")));
    QVERIFY(QFileInfo(Raw).size() > 0);
    QCOMPARE(ReadAll(FMemory), Memory); // no reset asked for

    QString Conv = R.NewConvertedFileName();
    QVERIFY(Conv.startsWith(AppPath() + QStringLiteral("ProgTrans/")));
    QVERIFY2(R.ReadTransactions(Conv, Raw), qPrintable(R.LastError));
    QCOMPARE(ReadAll(Conv), Converted);
    QCOMPARE(R.ProcessedRecords, 3);
    QCOMPARE(R.ErrorsCount, 0);
    QVERIFY(QFile::exists(Raw)); // the raw file stays

    // A second clock read in the same minute gets its own raw file; with the
    // reset option the clock's memory is emptied after reading.
    ClientSetup.ClockReset = true;
    QString Raw2;
    QVERIFY2(Download(R, Type, Settings, Terminal, Conn, Raw2), qPrintable(R.LastError));
    QVERIFY(Raw2 != Raw);
    QVERIFY(QFileInfo(Raw2).size() > 0);
    if (Type == 1 || Type == 4) // the kinds whose programs take a reset option
        QCOMPARE(ReadAll(FMemory), QByteArray());
}

void tst_ClockTransReader::failureCodes_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<QByteArray>("Memory");
    QTest::addColumn<QString>("Error");
    QTest::newRow("acrocomm 6") << 1 << QByteArray("#exit 6\n") << "[6] Connection unsuccessful.";
    QTest::newRow("acrocomm 12") << 1 << QByteArray("#exit 12\n") << "[12] Unknown error.";
    // IDTI's program reports success with a code other than 0.
    QTest::newRow("idti 0") << 4 << QByteArray("#exit 0\n") << "IDTI.EXE reported a failed download";
}

void tst_ClockTransReader::failureCodes()
{
    QFETCH(int, Type);
    QFETCH(QByteArray, Memory);
    QFETCH(QString, Error);
    WriteAll(FMemory, Memory);
    TClockTransReadClient R;
    QString Raw;
    QVERIFY(!Download(R, Type, QStringLiteral("COM=1"), QStringLiteral("1"), 0, Raw));
    QCOMPARE(R.LastError, Error);
    QVERIFY(!R.Connected);
}

void tst_ClockTransReader::hangingProgramIsKilled()
{
    WriteAll(FMemory, "#hang\n");
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 1);
    TClockTransReadClient R;
    QString Raw;
    QElapsedTimer T;
    T.start();
    QVERIFY(!Download(R, 8, QStringLiteral("IP Address=10.0.0.5"), QString(), 2, Raw));
    QVERIFY(T.elapsed() < 8000);
    QVERIFY2(R.LastError.contains(QStringLiteral("did not finish")), qPrintable(R.LastError));
}

void tst_ClockTransReader::badSettingsRunNothing()
{
    const struct {
        int Type;
        const char *Settings;
        const char *Terminal;
        int Conn;
    } Cases[] = {{8, "IP Address=1.2.3.4; rm -rf /", "", 2},
                 {9, "IP Address=10.0.0.5\nTCP Port=99999", "1", 2},
                 {9, "IP Address=10.0.0.5", "", 2},
                 {4, "COM=1\nIP Address=1.2.3.4;R", "1", 0},
                 {1, "COM=1", "1;x", 0},
                 {1, "Phone No=5;touch /tmp/x", "1", 1}};
    WriteAll(FMemory, "20240309 805 00457 0\n");
    for (const auto &C : Cases) {
        TClockTransReadClient R;
        QString Raw;
        QVERIFY2(!Download(R, C.Type, QString::fromLatin1(C.Settings), QString::fromLatin1(C.Terminal), C.Conn, Raw),
                 C.Settings);
        QVERIFY(!R.LastError.isEmpty());
        // Nothing was run: the raw file made for the clock stays empty and no
        // settings file was written for the program.
        QCOMPARE(QFileInfo(Raw).size(), 0);
        QVERIFY(!QFile::exists(AppPath() + QStringLiteral("Clock-Data/DuoPass.ini")));
        QVERIFY(!QFile::exists(AppPath() + QStringLiteral("Clock-Data/Acrocomm.ini")));
    }
}

void tst_ClockTransReader::acroprintWithoutTerminals()
{
    // No terminal numbers: every terminal is read ("R"), none is named.
    WriteAll(FMemory, "20240309 805 00457 0\n");
    TClockTransReadClient R;
    QString Raw;
    QVERIFY2(Download(R, 1, QStringLiteral("COM=1"), QString(), 0, Raw), qPrintable(R.LastError));
    QCOMPARE(ReadAll(AppPath() + QStringLiteral("Clock-Data/Acrocomm.ini")),
             QByteArray("BAUDS 115200\r\nPORT 1\r\nWAIT 2\r\nR\r\n"));
    QString Conv = R.NewConvertedFileName();
    QVERIFY2(R.ReadTransactions(Conv, Raw), qPrintable(R.LastError));
    QCOMPARE(ReadAll(Conv), QByteArray("20240309,00457,485,0,3,\r\n"));
}

void tst_ClockTransReader::programFolderAndPrefix()
{
    WriteAll(FMemory, "20240309 805 00457 0\n");
    TClockTransReadClient R;
    QString Raw;
    // A relative folder would run whatever lies in the current folder.
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramFolder"), QStringLiteral("clock-programs"));
    QVERIFY(!Download(R, 8, QStringLiteral("IP Address=10.0.0.5"), QString(), 2, Raw));
    QVERIFY2(R.LastError.contains(QStringLiteral("absolute")), qPrintable(R.LastError));
    // The prefix is the command the program is handed to.
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramFolder"),
                  qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/clock-programs"));
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramPrefix"), QStringLiteral("/usr/bin/env HV_PREFIXED=1"));
    QVERIFY2(Download(R, 8, QStringLiteral("IP Address=10.0.0.5"), QString(), 2, Raw), qPrintable(R.LastError));
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramPrefix"), QStringLiteral("/nonexistent/layer"));
    QVERIFY(!Download(R, 8, QStringLiteral("IP Address=10.0.0.5"), QString(), 2, Raw));
    QVERIFY2(R.LastError.contains(QStringLiteral("could not be started")), qPrintable(R.LastError));
}

void tst_ClockTransReader::unknownKind()
{
    WriteAll(FMemory, "20240309 805 00457 0\n");
    for (int Type : {0, 10}) {
        TClockTransReadClient R;
        QString Raw;
        QVERIFY(!Download(R, Type, QStringLiteral("COM=1"), QStringLiteral("1"), 0, Raw));
        QVERIFY2(R.LastError.contains(QStringLiteral("Unknown clock type")), qPrintable(R.LastError));
        QVERIFY(Raw.isEmpty());
        QVERIFY(!QFile::exists(AppPath() + QStringLiteral("Clock-Data/Acrocomm.ini")));
    }
}

QTEST_GUILESS_MAIN(tst_ClockTransReader)
#include "tst_ClockTransReader.moc"
