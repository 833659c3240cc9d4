// Transaction files of the clocks: settings defaults, file names, the
// converted line and its writer, the settings checks and each program
// kind's conversion of what its program writes (unpadded numbers, bad lines).
#include "Platform/Devices/ClockTrans.h"
#include "Platform/Devices/DeviceProgram.h"
#include "Platform/Devices/ProgramDrivers.h"
#include "Platform/Devices/TransProcess.h"

#include "Platform/Devices/ClockTestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and its namesake then runs once per row. The class has no fields, and the tests that touch files
// make their own temporary folder, so no test depends on what another left behind.
class tst_ClockTrans : public QObject {
    Q_OBJECT
private slots:
    void settingsDefaults_data();
    void settingsDefaults();
    void clockTypes();
    void fileNames();
    void convertedLine();
    void settingChecks_data();
    void settingChecks();
    void acrocommIni();
    void conversions_data();
    void conversions();
    void unwritableLineFailsTheConversion();
    void processing();
    void benchRunStartsFromAnEmptyOutput();
};

// Text is the settings file as read, and Expected packs the nine resulting values into one string
// so that a row stays readable. A bad value has two possible outcomes: it falls back to its
// default silently, or it also lands in Unreadable, and the two check columns say whether that
// stops the clock.
void tst_ClockTrans::settingsDefaults_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Expected"); // com|baud|dial|wait|port|user|password|phone|ip
    // The numbers that do not parse, and what a serial and a network clock say of them.
    QTest::addColumn<QString>("Unreadable");
    QTest::addColumn<QString>("SerialCheck");
    QTest::addColumn<QString>("NetworkCheck");
    QTest::newRow("empty") << "" << "1|115200|1|2|4370|Admin|||" << "" << "" << "";
    // COM=x1 falls back to 1 and is reported. Dial Mode=3 is a number out of range, so it becomes
    // 1 without a report, and the empty WAIT and TCP Port take their defaults silently too. The
    // password with a letter in it is dropped to empty. Only a serial clock needs COM, so the
    // network check passes.
    QTest::newRow("letters and range")
        << "COM=x1\nBaude=9600\nDial Mode=3\nWAIT=\nTCP Port=\nUser Name=\nPassword=12a4"
        << "1|9600|1|2|4370|Admin|||" << "COM" << "The setting \"COM\" is not a whole number." << "";
    QTest::newRow("all set") << "COM=3\r\nBaude=19200\r\nDial Mode=2\r\nWAIT=5\r\nTCP Port=5005\r\nUser Name=op\r\n"
                                "Password=1234\r\nPhone No=555 12\r\nIP Address=10.0.0.9"
                             << "3|19200|2|5|5005|op|1234|555 12|10.0.0.9" << "" << "" << "";
    // Digits of both Arabic ranges must be read as numbers: U+0663 is 3, and U+06F9 U+06F6 U+06F0
    // U+06F0 is 9600. The password is turned into plain digits as well, giving 4242.
    QTest::newRow("Arabic-Indic digits")
        << QStringLiteral("COM=\u0663\nBaude=\u06F9\u06F6\u06F0\u06F0\nTCP Port=\u0663\u0663\u0667\u0661\nPassword=\u0664\u0662\u0664\u0662")
        << "3|9600|1|2|3371|Admin|4242||" << "" << "" << "";
    // TCP Port stands first in the text but second in Unreadable, so the list does not follow the
    // order of the text. The unreadable WAIT uses its default of 2 and stops neither kind of
    // clock; the port stops only the network one.
    QTest::newRow("port of letters") << "TCP Port=abc\nWAIT=soon" << "1|115200|1|2|4370|Admin|||" << "WAIT,TCP Port" << ""
                                     << "The setting \"TCP Port\" is not a whole number.";
}

void tst_ClockTrans::settingsDefaults()
{
    QFETCH(QString, Text);
    QFETCH(QString, Expected);
    // Connection type 2 is the network clock here. The terminal ids, connection type and clock id
    // come from the caller and not from the text, which is why the last three comparisons are the
    // same for every row.
    const TClockSettings S = ReadClockSettings(Text, QStringLiteral("7"), 2, 4);
    const QString Got = QStringList{QString::number(S.ComPort),    QString::number(S.BaudRate), QString::number(S.DialMode),
                                    QString::number(S.WaitValue),  QString::number(S.TcpPort),  S.UserName,
                                    S.Password,                    S.PhoneNumber,               S.IpAddress}
                            .join(u'|');
    QCOMPARE(Got, Expected);
    QFETCH(QString, Unreadable);
    QFETCH(QString, SerialCheck);
    QFETCH(QString, NetworkCheck);
    QCOMPARE(S.Unreadable.join(u','), Unreadable);
    // The same text is read again with connection type 0, because the check looks only at the
    // numbers that the chosen connection uses.
    QCOMPARE(CheckSettingNumbers(ReadClockSettings(Text, QString(), 0, 4)), SerialCheck);
    QCOMPARE(CheckSettingNumbers(S), NetworkCheck);
    QCOMPARE(S.TerminalIds, QStringLiteral("7"));
    QCOMPARE(S.ConnectionType, 2);
    QCOMPARE(S.ClockId, 4);
}

void tst_ClockTrans::clockTypes()
{
    // Indexed by type minus one. The codes do not simply run one behind the types: type 7 gives 7
    // and type 8 gives 6, so replacing the table with a subtraction would start the wrong program
    // for these two.
    const int Expected[] = {0, 1, 2, 3, 4, 5, 7, 6, 8};
    for (int T = 1; T <= 9; ++T)
        QCOMPARE(InternalCodeOfType(T), Expected[T - 1]);
    // A type no kind has is an error of that clock, never another kind's program.
    QCOMPARE(InternalCodeOfType(0), -1);
    QCOMPARE(InternalCodeOfType(10), -1);
    // The -1 of an unknown type can be passed straight on: it yields no driver, and a caller has
    // to test for that before using the result.
    QVERIFY(!CreateClockDriver(-1));
    QCOMPARE(CreateClockDriver(8)->Name(), QStringLiteral("DuoPass"));
}

void tst_ClockTrans::fileNames()
{
    QTemporaryDir Tmp;
    // Seven minutes past midnight shows how the time part is formed: hour and minute make one
    // number without leading zeros, so 00:07 becomes 7 and 09:05 further down becomes 905.
    const QDateTime At(QDate(2024, 3, 9), QTime(0, 7));
    const QString Base = Tmp.path() + QStringLiteral("/20240309_7");
    QCOMPARE(NewTransFileName(Tmp.path(), QString(), At), Base + QStringLiteral(".Tmp"));
    QVERIFY(QFile::exists(Base + QStringLiteral(".Tmp"))); // claimed at once
    // Asking again in the same minute must not return the same name. The file made by the first
    // call blocks it, so _0 is tried next, then _1.
    QCOMPARE(NewTransFileName(Tmp.path(), QString(), At), Base + QStringLiteral("_0.Tmp"));
    QCOMPARE(NewTransFileName(Tmp.path(), QString(), At), Base + QStringLiteral("_1.Tmp"));
    QCOMPARE(NewTransFileName(Tmp.path(), QString(), QDateTime(QDate(2024, 3, 9), QTime(9, 5))),
             Tmp.path() + QStringLiteral("/20240309_905.Tmp"));
    // The file cannot be created in a folder that does not exist, and the failure is told by an
    // empty name. The folder is not made on the way.
    QCOMPARE(NewTransFileName(Tmp.path() + QStringLiteral("/missing"), QString(), At), QString());
    const QString Proposed = Tmp.filePath(QStringLiteral("mine.Tmp"));
    QCOMPARE(NewTransFileName(Tmp.path(), Proposed, At), Proposed);
    // The first request took the proposed name, so the second falls back to the dated name. There
    // the plain name, _0 and _1 are already used, which leaves _2.
    QCOMPARE(NewTransFileName(Tmp.path(), Proposed, At), Base + QStringLiteral("_2.Tmp"));
}

void tst_ClockTrans::convertedLine()
{
    TEmp_Trans_Rec R;
    R.Badge = "00457";
    R.TransDate = 20240309;
    // Times are kept as minutes since midnight, so 08:30 is 8 * 60 + 30 = 510, the third field of
    // the line below.
    R.TransTime = 8 * 60 + 30;
    R.State = 0;
    R.ClockId = 3;
    QCOMPARE(FormatTransLine(R), QByteArray("20240309,00457,510,0,3,\r\n"));
    // A badge of 25 digits is cut to its first 20. State 7 has no meaning in the file, so its
    // field stays empty, but the comma remains and the later fields keep their places.
    R.Badge = "1234567890123456789012345";
    R.State = 7;
    R.Photo = "p12";
    QCOMPARE(FormatTransLine(R), QByteArray("20240309,12345678901234567890,510,,3,p12\r\n"));

    QTemporaryDir Tmp;
    const QString F = Tmp.filePath(QStringLiteral("t.Tmp"));
    QVERIFY(WriteTransLine(F, R));
    R.Photo.clear();
    // Writing to an existing file appends, so the first line must still be there after the second
    // call.
    QVERIFY(WriteTransLine(F, R));
    QCOMPARE(ReadAll(F), QByteArray("20240309,12345678901234567890,510,,3,p12\r\n20240309,12345678901234567890,510,,3,\r\n"));
    QCOMPARE(CountFileLines(F), 2);
    QVERIFY(!WriteTransLine(Tmp.filePath(QStringLiteral("no/such/t.Tmp")), R));
    // A missing file counts as -1, which keeps it apart from an empty file with no lines.
    QCOMPARE(CountFileLines(Tmp.filePath(QStringLiteral("none"))), -1);
    QVERIFY(IsNumericBadge("00457"));
    QVERIFY(!IsNumericBadge(" "));
    QVERIFY(!IsNumericBadge("12a"));
}

void tst_ClockTrans::settingChecks_data()
{
    // Kind picks the check to call, and Ok says whether the value passes. "ids" allows up to 99
    // terminals while "id" allows one, so "1;2" fails only under the second.
    QTest::addColumn<QString>("Kind");
    QTest::addColumn<QString>("Value");
    QTest::addColumn<bool>("Ok");
    QTest::newRow("ip") << "ip" << "192.168.1.20" << true;
    // The start of this value is a valid address, so it fails only if the check covers the whole
    // string.
    QTest::newRow("ip injection") << "ip" << "1.2.3.4; rm -rf /" << false;
    QTest::newRow("ip 256") << "ip" << "1.2.3.256" << false;
    QTest::newRow("ip empty") << "ip" << "" << false;
    QTest::newRow("port") << "port" << "4370" << true;
    QTest::newRow("port 0") << "port" << "0" << false;
    QTest::newRow("port 70000") << "port" << "70000" << false;
    QTest::newRow("phone") << "phone" << "+966 11-555,123" << true;
    QTest::newRow("phone shell") << "phone" << "555$(reboot)" << false;
    // Semicolon, dash and slash all separate terminal ids, and spaces around them are accepted.
    QTest::newRow("terminals") << "ids" << "1; 2-3 /4" << true;
    QTest::newRow("terminals empty") << "ids" << " " << false;
    QTest::newRow("terminals letters") << "ids" << "1;a" << false;
    QTest::newRow("terminal one of many") << "id" << "1;2" << false;
}

void tst_ClockTrans::settingChecks()
{
    QFETCH(QString, Kind);
    QFETCH(QString, Value);
    QFETCH(bool, Ok);
    QString E;
    if (Kind == QLatin1String("ip"))
        E = CheckIpAddress(Value);
    else if (Kind == QLatin1String("port"))
        E = CheckTcpPort(Value.toInt());
    else if (Kind == QLatin1String("phone"))
        E = CheckPhoneNumber(Value);
    else
        E = CheckTerminalIds(Value, Kind == QLatin1String("ids") ? 99 : 1);
    // The checks return the message to show, and an empty one means that the value is accepted.
    QCOMPARE(E.isEmpty(), Ok);
}

void tst_ClockTrans::acrocommIni()
{
    TClockSettings S;
    S.TerminalIds = QStringLiteral("12");
    // With one terminal the program is told S followed by its number. With several, or with none,
    // the line is R.
    QCOMPARE(AcrocommIni(S), QByteArray("BAUDS 115200\r\nPORT 1\r\nWAIT 2\r\nS\r\n#12\r\n"));
    // The dash separates and does not make a range: "1-3;;4" gives 1, 3 and 4, without 2. The
    // empty part between the two semicolons adds no line.
    S.TerminalIds = QStringLiteral("1-3;;4");
    S.ConnectionType = 1;
    QCOMPARE(AcrocommIni(S), QByteArray("MODEM\r\nBAUDS 115200\r\nPORT 1\r\nWAIT 2\r\nR\r\n#1\r\n#3\r\n#4\r\n"));
    S.ConnectionType = 2;
    S.IpAddress = QStringLiteral("10.1.1.5");
    S.TcpPort = 3001;
    S.TerminalIds.clear();
    // For a network clock the address and port replace the BAUDS and PORT lines. No terminal ids
    // means no # lines at all.
    QCOMPARE(AcrocommIni(S), QByteArray("CONNECTION TCP\r\nTCPADDRESS 10.1.1.5\r\nTCPPORT 3001\r\nWAIT 2\r\nR\r\n"));
}

void tst_ClockTrans::conversions_data()
{
    QTest::addColumn<int>("Code");
    QTest::addColumn<QByteArray>("Raw");
    QTest::addColumn<QByteArray>("Converted");
    QTest::addColumn<int>("Skipped");
    // The line ending in & carries the date for those after it, and the others hold time, badge
    // and mark, with # as 0, * as 1 and ? as 2. An unpadded 905 is 9 * 60 + 5 = 545. The three
    // skipped lines are the time with a letter, the short one and the badge 00A5; the overlong
    // badge is cut to 20 digits, not skipped.
    QTest::newRow("acroprint") << 0
                               << QByteArray("0830,01,00111,#\r\n"         // before any date line: date 0
                                             "0000,00,20240309,&\r\n"
                                             "905,01,00457,*\r\n"           // unpadded time
                                             "1200,01,00457,!\r\n"          // unknown mark keeps "out"
                                             "1300,,01,,00458,?\r\n"        // empty fields do not count
                                             "12a0,01,00459,#\r\n"          // letters in the time
                                             "1300,01\r\n"                  // short line
                                             "1300,01,00A5,#\r\n"           // badge not digits
                                             "1300,01,1234567890123456789012345,#\r\n")
                               << QByteArray("0,00111,510,0,5,\r\n20240309,00457,545,1,5,\r\n20240309,00457,720,1,5,\r\n"
                                             "20240309,00458,780,2,5,\r\n20240309,12345678901234567890,780,0,5,\r\n")
                               << 3;
    // These lines have no in or out mark, so the state is 2. The spaces after the badge are
    // trimmed, and both the impossible 30 February and the short line are counted as skipped.
    QTest::newRow("idti") << 3
                          << QByteArray("20240309 0830   00457           \r\n"
                                        "20240230 0830   00458\r\n"             // no such date
                                        "2024030\r\n")
                          << QByteArray("20240309,00457,510,2,5,\r\n") << 2;
    // The line of zeros and the blank line are passed over without being counted. The two skipped
    // are the date of seven digits and the time 17x0. 1730 becomes 17 * 60 + 30 = 1050.
    QTest::newRow("suprema") << 6
                             << QByteArray("0 0 0 0\r\n00457 0 20240309 905\r\n00458 0 20240309 1730\r\n"
                                           "00459 0 2024039 1730\r\n00460 0 20240309 17x0\r\n\r\n")
                             << QByteArray("20240309,00457,545,2,5,\r\n20240309,00458,1050,2,5,\r\n") << 2;
    // Month, day, hour and minute may come without padding: 2024/3/9 gives 20240309 and 8:5 gives
    // 485. A line may end in a bare newline. The three skipped lack a day, have a letter in the
    // time, or have too few fields; the blank line is not counted.
    QTest::newRow("duopass") << 8
                             << QByteArray("1, 2024/3/9, 8:5, 00457, 0, 0, 0\r\n\r\n2, 2024/03/09, 17:30, 00458, 0, 0, 0\n"
                                           "3, 2024/3, 8:5, 00459\r\n4, 2024/3/9, 8h:5, 00459\r\n5, 2024/3/9\r\n")
                             << QByteArray("20240309,00457,485,2,5,\r\n20240309,00458,1050,2,5,\r\n") << 3;
}

void tst_ClockTrans::conversions()
{
    QFETCH(int, Code);
    QFETCH(QByteArray, Raw);
    QFETCH(QByteArray, Converted);
    QFETCH(int, Skipped);
    QTemporaryDir Tmp;
    const QString Src = Tmp.filePath(QStringLiteral("raw.Tmp"));
    WriteAll(Src, Raw);
    QString Dest = Tmp.filePath(QStringLiteral("conv.Tmp"));
    TClockSettings S;
    S.ClockId = 5;
    const TConvertResult R = CreateClockDriver(Code)->Convert(S, Src, Dest);
    QVERIFY2(R.Ok, qPrintable(R.Error));
    QCOMPARE(ReadAll(Dest), Converted);
    QCOMPARE(R.Skipped, Skipped);
    // Every converted line ends in one newline, so Written has to match the lines that really
    // reached the file.
    QCOMPARE(R.Written, Converted.count('\n'));
    // A missing raw file writes nothing.
    QString Other = Tmp.filePath(QStringLiteral("other.Tmp"));
    QVERIFY(!CreateClockDriver(Code)->Convert(S, Tmp.filePath(QStringLiteral("none")), Other).Ok);
    QVERIFY(!QFile::exists(Other));
}

void tst_ClockTrans::unwritableLineFailsTheConversion()
{
    QTemporaryDir Tmp;
    const QString Src = Tmp.filePath(QStringLiteral("raw.Tmp"));
    WriteAll(Src, "1, 2024/3/9, 8:5, 00457, 0, 0, 0\r\n");
    QString Dest = Tmp.filePath(QStringLiteral("ProgTrans/conv.Tmp")); // folder missing
    const TConvertResult R = CreateClockDriver(8)->Convert(TClockSettings{}, Src, Dest);
    QVERIFY(!R.Ok);
    QVERIFY(!R.Error.isEmpty());
    // The raw file must survive a failed conversion, because it still holds the punches for
    // another try.
    QCOMPARE(ReadAll(Src), QByteArray("1, 2024/3/9, 8:5, 00457, 0, 0, 0\r\n"));
    // A file that refuses writes part-way (a full disk) fails it too.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // Opening this Linux device succeeds and writing to it reports a full disk, so the driver
        // has to notice write errors and not just a failed open. Systems without the device leave
        // this part out.
        QString Full = QStringLiteral("/dev/full");
        QVERIFY(!CreateClockDriver(8)->Convert(TClockSettings{}, Src, Full).Ok);
    }
}

void tst_ClockTrans::processing()
{
    QCOMPARE(NormalizeBadge("457", 5), QByteArray("00457"));
    // Numeric badges are brought to the given width both ways: 457 gains zeros and 000457 loses
    // one. Real digits are never cut, and a badge with letters is left alone.
    QCOMPARE(NormalizeBadge("000457", 5), QByteArray("00457"));
    QCOMPARE(NormalizeBadge("1234567", 5), QByteArray("1234567"));
    QCOMPARE(NormalizeBadge("A12", 5), QByteArray("A12"));
    QTemporaryDir Tmp;
    const QString In = Tmp.filePath(QStringLiteral("conv.Tmp")), Out = Tmp.filePath(QStringLiteral("out.Tmp"));
    // The same punch twice (padded and not), the same moment on another
    // clock, an unknown badge and a broken line.
    WriteAll(In, "20240309,457,510,0,3,\r\n20240309,00457,510,1,3,\r\n20240309,00457,510,0,4,p\r\n"
                 "20240309,00457,511,0,3,\r\n20240309,999,510,0,3,\r\n2024x,1,2\r\n");
    // Badges are normalized to five digits before the lookup, so 457 and 00457 are the same
    // person, written out as 7. Badge, date, time and clock decide what is a duplicate; the state
    // does not, so the second line is dropped although it says 1 and the first says 0. The six
    // input lines add up as 3 kept, 1 duplicate, 1 unknown and 1 bad.
    const TProcessStats S = ProcessTransFile(In, {{"00457", 7}}, 5, Out);
    QVERIFY(S.Ok);
    QCOMPARE(S.Kept, 3);
    QCOMPARE(S.Duplicates, 1);
    QCOMPARE(S.Unknown, 1);
    QCOMPARE(S.Bad, 1);
    QCOMPARE(ReadAll(Out), QByteArray("7,20240309,510,0,3,\r\n7,20240309,510,0,4,p\r\n7,20240309,511,0,3,\r\n"));
}

void tst_ClockTrans::benchRunStartsFromAnEmptyOutput()
{
    // The benchmark's own side, run twice on the same files: the second run
    // must not add to what the first converted.
    const QString Bench = qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/bench_ClockTrans");
    if (!QFile::exists(Bench))
        QSKIP("bench_ClockTrans is not built");
    QTemporaryDir Dir;
    const QString Raw = Dir.filePath(QStringLiteral("raw.txt")), Emp = Dir.filePath(QStringLiteral("emp.txt")),
                  Conv = Dir.filePath(QStringLiteral("conv.txt")), Out = Dir.filePath(QStringLiteral("out.txt"));
    WriteAll(Raw, "1, 2024/3/9, 8:5, 45, 0, 0, 0\r\n2, 2024/3/9, 9:0, 00046, 0, 0, 0\r\n");
    WriteAll(Emp, "00045,7\n00046,8\n");
    QByteArray First;
    for (int Run = 0; Run < 2; ++Run) {
        QProcess P;
        P.start(Bench, {QStringLiteral("--run"), Raw, Emp, Conv, Out});
        QVERIFY(P.waitForFinished(30000));
        QCOMPARE(P.exitCode(), 0);
        // Lines left over from the first run would show up here as duplicates in the second. Both
        // punches are kept although the raw file says 45 and the employee file 00045.
        QCOMPARE(P.readAllStandardOutput().trimmed(), QByteArray("kept 2 duplicates 0 unknown 0 bad 0"));
        if (Run == 0)
            First = ReadAll(Conv);
        else
            QCOMPARE(ReadAll(Conv), First);
    }
    // Two equal but empty files would pass the comparison in the loop, so the number of lines is
    // checked as well.
    QCOMPARE(First.count("\r\n"), 2);
}

// Starts a QCoreApplication, so no display is needed. The moc file has to be included in this
// source because the Q_OBJECT class is declared here and not in a header.
QTEST_GUILESS_MAIN(tst_ClockTrans)
#include "tst_ClockTrans.moc"
