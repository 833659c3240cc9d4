// The employee and fingerprint exchange with a simulated Amano terminal:
// the employee file as written and sent, fingers fetched and marked, files
// from the terminal that must not name anything outside Clock-Data, the
// clean-up of templates and PINs, and a terminal that refuses or stays silent.
#include "Platform/Devices/AmanoExchange.h"
#include "Platform/Devices/ClockTestFiles.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Trimming removes the carriage return left by the split, and blank lines are dropped, so index 0
// is the header and the first employee is at 1. A missing file gives a single line, the marker of
// ReadAll().
QList<QByteArray> FileLines(const QString &Name)
{
    QList<QByteArray> L = ReadAll(Name).split('\n');
    for (QByteArray &Line : L)
        Line = Line.trimmed();
    L.removeAll(QByteArray());
    return L;
}
} // namespace

// The three exchanges share one local file, the employee list wdda.wts in the data folder. Sending
// employees writes it, fetching fingers fills in PINs and finger marks, and sending fingers passes
// it on and then clears the PINs. Tests that fetch or send fingers therefore send employees first.
class tst_AmanoExchange : public QObject {
    Q_OBJECT
private slots:
    // Qt runs this before each test and each data row, so none sees another's files, settings or
    // terminal.
    void init()
    {
        FTmp = std::make_unique<QTemporaryDir>();
        // The test object outlives a single test, and some tests change the encoding or
        // KeepTemplates, so everything goes back to defaults here.
        FSettings = {};
        FSettings.Session = {QStringLiteral("10.2.2.2"), 5005, FTmp->path(), 1000};
        // Neither folder of this path is made here, so the exchange has to create them.
        FSettings.DataFolder = FTmp->filePath(QStringLiteral("app/Clock-Data"));
        FAmano = std::make_unique<TSimulatedAmano>();
    }

    void sendEmployees()
    {
        const QList<TAmanoEmployee> Rows = {{"7", QString::fromUtf8("أحمد")},
                                            {"8", "Sara"},
                                            {"9", "Smith, John"},  // a "," would shift the terminal's fields
                                            {"../x", "Evil"},      // ids become file names later
                                            {"10", ""}};
        const TAmanoExchangeResult R = AmanoSendEmployees(*FAmano, FSettings, Rows);
        QVERIFY2(R.Ok, qPrintable(R.Error));
        // Employees 7 and 8 go out. The name with a comma, the id that is a path and the empty
        // name are left out and counted, without failing the whole exchange.
        QCOMPARE(R.Done, 2);
        QCOMPARE(R.Skipped, 3);
        const QString Local = FSettings.DataFolder + QStringLiteral("/wdda.wts");
        // A row repeats the id, then has the name, an empty PIN, fixed fields, the id again after
        // AAA, and ten finger marks that are all 0 for now. The four Arabic letters take one byte
        // each.
        const QByteArray Expected = "#WDDA$,xh,bh-NO,xm-Name,mm,gl,sr,zp,kh,zw,mj-1\r\n"
                                    "7,7,\xc3\xcd\xe3\xcf,,0,1980-10-31,0,AAA7,0000000000,0\r\n"
                                    "8,8,Sara,,0,1980-10-31,0,AAA8,0000000000,0\r\n";
        QCOMPARE(ReadAll(Local), Expected); // names in windows-1256
        QCOMPARE(FAmano->Files.value(AmanoFiles::Employees), Expected);
        // The mask 0x0077 covers the group and other bits of Qt's permission flags, so the list of
        // names and PINs is closed to everyone but its owner. The owner's execute bit is needed to
        // enter the folder.
        QCOMPARE(QFile::permissions(FSettings.DataFolder) & 0x0077, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(FSettings.DataFolder) & QFileDevice::ExeOwner);
        QCOMPARE(QFile::permissions(Local) & 0x0077, QFileDevice::Permissions());

        // Another encoding when the setting says so; none the platform lacks.
        FSettings.Encoding = QStringLiteral("UTF-8");
        // Sends the Arabic name alone; the local list is written anew, so it now holds UTF-8
        // bytes.
        QVERIFY(AmanoSendEmployees(*FAmano, FSettings, Rows.mid(0, 1)).Ok);
        QVERIFY(ReadAll(Local).contains(QString::fromUtf8("أحمد").toUtf8()));
        FSettings.Encoding = QStringLiteral("no-such-encoding");
        // An unknown encoding is an error. Falling back to another one would put wrong letters on
        // the terminal.
        QVERIFY(!AmanoSendEmployees(*FAmano, FSettings, Rows).Ok);

        // Builds new settings from the session and folder alone. The encoding set above would
        // otherwise still be the unknown one and could be the cause of the failure, in place of
        // the empty list.
        const TAmanoExchangeResult None = AmanoSendEmployees(*FAmano, {FSettings.Session, FSettings.DataFolder}, {});
        QVERIFY(!None.Ok);
        QCOMPARE(None.Error, QStringLiteral("Employees data not exist."));
    }

    void fetchAndSendFingers()
    {
        QVERIFY(AmanoSendEmployees(*FAmano, FSettings, {{"7", "Ali"}, {"8", "Sara"}}).Ok);
        // An af line names a finger template and um a PIN, in either letter case for af. Employee
        // 7 has fingers 0 and 3 and PIN 4321. The other four lines fetch nothing: an id and a
        // finger of two dots, finger 12 where a list row has ten marks, and the unknown kind zz.
        const QString Index = QStringLiteral("7,x,af,0\n"
                                             "7,x,AF,3\n"
                                             "7,x,um,4321\n"
                                             "..,x,af,1\n"          // a name with ".." from the terminal
                                             "7,x,af,..\n"
                                             "7,x,af,12\n"
                                             "8,x,zz,1\n");
        FAmano->Files.insert(AmanoFiles::FingerIndex, TSimulatedAmano::Encode(Index));
        FAmano->Files.insert(QStringLiteral("\\\\updata\\7_0.s10"), "T0");
        FAmano->Files.insert(QStringLiteral("\\\\updata\\7_3.s10"), "T3");
        // This file does exist on the terminal, so a request for it would succeed; what keeps it
        // out is that the name is refused before it is asked for.
        FAmano->Files.insert(QStringLiteral("\\\\updata\\.._1.s10"), "evil");
        FAmano->Files.insert(AmanoFiles::Transactions, "keep");

        const TAmanoExchangeResult R = AmanoFetchFingers(*FAmano, FSettings);
        QVERIFY2(R.Ok, qPrintable(R.Error));
        // Done counts the two templates and not the PIN. Of the four lines that fetch nothing,
        // three count as skipped.
        QCOMPARE(R.Done, 2);
        QCOMPARE(R.Skipped, 3);
        const QString Data = FSettings.DataFolder + u'/';
        QCOMPARE(ReadAll(Data + QStringLiteral("7_0.s10")), QByteArray("T0"));
        QCOMPARE(ReadAll(Data + QStringLiteral("7_3.s10")), QByteArray("T3"));
        const QList<QByteArray> Lines = FileLines(Data + QStringLiteral("wdda.wts"));
        QCOMPARE(Lines.size(), 3);
        // The marks go from 0000000000 to 1001000000, with positions 0 and 3 set for the two
        // fingers, and the PIN fills the field after the name.
        QCOMPARE(Lines[1], QByteArray("7,7,Ali,4321,0,1980-10-31,0,AAA7,1001000000,0"));
        QCOMPARE(Lines[2], QByteArray("8,8,Sara,,0,1980-10-31,0,AAA8,0000000000,0"));
        // The index with every PIN of the terminal is not kept.
        QVERIFY(!QFile::exists(Data + QStringLiteral("wdgl.txt")));
        QVERIFY(!QFile::exists(Data + QStringLiteral("wdgl.wds")));
        QCOMPARE(QFile::permissions(Data + QStringLiteral("7_0.s10")) & 0x0077, QFileDevice::Permissions());
        QStringList Outside;
        // Walks the whole temporary folder, hidden files included, so a file written one level up
        // would show here.
        for (QDirIterator It(FTmp->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); It.hasNext();)
            if (const QString F = It.next(); !F.startsWith(Data))
                Outside << F;
        QVERIFY2(Outside.isEmpty(), qPrintable(Outside.join(u' ')));

        // Sending them back: the list and both templates, then the templates
        // and PINs go from this computer.
        TSimulatedAmano Other;
        const TAmanoExchangeResult S = AmanoSendFingers(Other, FSettings);
        QVERIFY2(S.Ok, qPrintable(S.Error));
        // The employee list and the two templates make three. Templates are read from updata on a
        // terminal but are sent to dwdata.
        QCOMPARE(S.Done, 3);
        QCOMPARE(Other.Files.value(QStringLiteral("\\\\dwdata\\7_3.s10")), QByteArray("T3"));
        QVERIFY(Other.Files.value(AmanoFiles::Employees).contains("Ali,4321,"));
        QVERIFY(!QFile::exists(Data + QStringLiteral("7_0.s10")));
        // The PIN went to the terminal in the list checked above, but its field is empty again in
        // the local copy.
        QVERIFY(FileLines(Data + QStringLiteral("wdda.wts"))[1].startsWith("7,7,Ali,,0"));

        // With no templates only the employee list goes.
        TSimulatedAmano Third;
        QVERIFY(AmanoSendFingers(Third, FSettings).Ok);
        QCOMPARE(Third.Files.keys(), QList<QString>{AmanoFiles::Employees});
    }

    void keptWhenAsked()
    {
        // With this set, the same round trip leaves the template file and the PIN 55 on this
        // computer after sending.
        FSettings.KeepTemplates = true;
        QVERIFY(AmanoSendEmployees(*FAmano, FSettings, {{"7", "Ali"}}).Ok);
        FAmano->Files.insert(AmanoFiles::FingerIndex, TSimulatedAmano::Encode(QStringLiteral("7,x,af,0\n7,x,um,55\n")));
        FAmano->Files.insert(QStringLiteral("\\\\updata\\7_0.s10"), "T0");
        QVERIFY(AmanoFetchFingers(*FAmano, FSettings).Ok);
        QVERIFY(AmanoSendFingers(*FAmano, FSettings).Ok);
        QVERIFY(QFile::exists(FSettings.DataFolder + QStringLiteral("/7_0.s10")));
        QVERIFY(FileLines(FSettings.DataFolder + QStringLiteral("/wdda.wts"))[1].startsWith("7,7,Ali,55,"));
    }

    void terminalFailures_data()
    {
        QTest::addColumn<int>("Exchange"); // 0 employees, 1 fetch, 2 send
        QTest::addColumn<QString>("Fail");
        QTest::addColumn<QString>("Hang");
        QTest::addColumn<QString>("Error");
        QTest::newRow("employees refused") << 0 << "Open" << "" << "refused";
        QTest::newRow("employees silent") << 0 << "" << "PutFile" << "did not answer";
        QTest::newRow("fetch silent") << 1 << "" << "GetFile" << "did not answer";
        // Without the index there is nothing to go by, so a refusal here fails the whole fetch,
        // while a refused template is merely skipped.
        QTest::newRow("fetch no index") << 1 << "GetFile" << "" << "refused";
        QTest::newRow("send silent") << 2 << "" << "PutFile" << "did not answer";
    }

    void terminalFailures()
    {
        QFETCH(int, Exchange);
        QFETCH(QString, Fail);
        QFETCH(QString, Hang);
        QFETCH(QString, Error);
        // Fetching and sending work on an existing list. It is made before the fault is switched
        // on below, or this step would fail in its place.
        if (Exchange > 0)
            QVERIFY(AmanoSendEmployees(*FAmano, FSettings, {{"7", "Ali"}}).Ok);
        // For the employee exchange there is no list yet and this holds the marker of ReadAll(),
        // which is why the last check is limited to the other two.
        const QByteArray Before = ReadAll(FSettings.DataFolder + QStringLiteral("/wdda.wts"));
        if (!Fail.isEmpty())
            FAmano->Fail.insert(Fail);
        if (!Hang.isEmpty())
            FAmano->Hang.insert(Hang);
        QElapsedTimer T;
        T.start();
        const TAmanoExchangeResult R = Exchange == 0   ? AmanoSendEmployees(*FAmano, FSettings, {{"7", "Ali"}})
                                       : Exchange == 1 ? AmanoFetchFingers(*FAmano, FSettings)
                                                       : AmanoSendFingers(*FAmano, FSettings);
        // Three seconds leave room for the one-second wait set in init(), so a call that never
        // gives up is caught.
        QVERIFY(T.elapsed() < 3000);
        QVERIFY(!R.Ok);
        QVERIFY2(R.Error.contains(Error), qPrintable(R.Error));
        if (Exchange > 0) // a failed exchange leaves the list as it was
            QCOMPARE(ReadAll(FSettings.DataFolder + QStringLiteral("/wdda.wts")), Before);
    }

    // A template the terminal refuses is skipped; one it never answers ends
    // the exchange, even after a refusal.
    void silenceAfterARefusalFails()
    {
        QVERIFY(AmanoSendEmployees(*FAmano, FSettings, {{"7", "Ali"}}).Ok);
        // The index lists two templates but the terminal has neither file, so the first request is
        // refused.
        FAmano->Files.insert(AmanoFiles::FingerIndex, TSimulatedAmano::Encode(QStringLiteral("7,x,af,1\n7,x,af,2\n")));
        QTimer Watch;
        // The exchange runs in one call, so the terminal can be changed midway just from an event.
        // The zero timer fires while the exchange waits and handles events; once the request for
        // 7_1 is in the log, it makes further GetFile calls hang, and the request for 7_2 gets no
        // answer.
        connect(&Watch, &QTimer::timeout, this, [&] {
            if (FAmano->Calls.contains(QStringLiteral("GetFile(\\\\updata\\7_1.s10)")))
                FAmano->Hang.insert(QStringLiteral("GetFile"));
        });
        Watch.start(0);
        const TAmanoExchangeResult R = AmanoFetchFingers(*FAmano, FSettings);
        QVERIFY(!R.Ok);
        QVERIFY2(R.Error.contains(QStringLiteral("did not answer")), qPrintable(R.Error));
        // The refused 7_1 is the one counted; the unanswered 7_2 is an error and not a skip.
        QCOMPARE(R.Skipped, 1);
    }

    void fetchNeedsTheEmployeeList()
    {
        const TAmanoExchangeResult R = AmanoFetchFingers(*FAmano, FSettings);
        QVERIFY(!R.Ok);
        QVERIFY(R.Error.contains(QStringLiteral("wdda.wts")));
        // The list is looked for before the connection is opened, so a missing one costs no
        // contact with the terminal.
        QVERIFY(FAmano->Calls.isEmpty()); // nothing asked of the terminal
    }

private:
    std::unique_ptr<QTemporaryDir> FTmp;
    TAmanoExchangeSettings FSettings;
    std::unique_ptr<TSimulatedAmano> FAmano;
};

QTEST_GUILESS_MAIN(tst_AmanoExchange)
#include "tst_AmanoExchange.moc"
