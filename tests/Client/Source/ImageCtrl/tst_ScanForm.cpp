// The scanner window against SANE's own test backend, configured in a
// private folder so no real scanner or network backend is asked.
#include "Client/Source/ImageCtrl/FormShots.h"
#include "Client/Source/ImageCtrl/Form_Scan.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class tst_ScanForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void feederPagesBrowseTurnAndRescan();
    void savingAndTurningKeepTheWindowAlive();
    void scannerFailsMidPage_data();
    void scannerFailsMidPage();
    void missingScannerAndEmptyOk();
    void noPlaceForThePages();
    void scanImageReturnsPage();
    void endingScansNeverWaits();
    void slowPageIsNoSilence();
    void hungScannerIsEndedAndSaid_data();
    void hungScannerIsEndedAndSaid();
    void screenshots();

private:
    bool Scan(TScanForm &F)
    {
        QSignalSpy Done(&F, &TScanForm::ScanFinished);
        F.btnScan->click();
        return Done.wait(20000);
    }
    // The processes this test started that are still there (the scanner's
    // own process, or a stand-in for it), ended or not.
    static int ChildProcesses()
    {
        int N = 0;
        const QString Self = QString::number(QCoreApplication::applicationPid());
        for (const QString &Pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile Stat("/proc/" + Pid + "/stat");
            if (!Stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks.
            const QByteArray S = Stat.readAll();
            const QList<QByteArray> After = S.mid(S.lastIndexOf(')') + 2).split(' ');
            if (After.size() > 1 && After[1] == Self.toLatin1())
                ++N;
        }
        return N;
    }
    QTemporaryDir FConf;
    std::unique_ptr<QTemporaryDir> FHome;
};

void tst_ScanForm::initTestCase()
{
    QFile D(FConf.filePath("dll.conf"));
    QVERIFY(D.open(QIODevice::WriteOnly));
    D.write("test\n");
    D.close();
    qputenv("SANE_CONFIG_DIR", FConf.path().toLocal8Bit());
}

void tst_ScanForm::init()
{
    FHome = std::make_unique<QTemporaryDir>();
    SetProgramFileName(FHome->filePath("halvero"));
}

void tst_ScanForm::cleanup()
{
    SetProgramFileName(QString());
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_ScanForm::feederPagesBrowseTurnAndRescan()
{
    // Another window's file in Temp survives the scanner window.
    QVERIFY(QDir().mkpath(TempPath()));
    QFile Other(TempPath() + "other.bmp");
    QVERIFY(Other.open(QIODevice::WriteOnly));
    Other.close();

    TScanForm F(0);
    QVERIFY(F.PageFolder().startsWith(TempPath()));
    QVERIFY(F.PageFolder() != TempPath());
    F.chkFeeder->setChecked(true);
    // A colour pattern, so a turned or mirrored page differs from the page.
    F.ExtraOptions = {{"mode", "Color"}, {"resolution", "50"}, {"test-picture", "Color pattern"}};
    QVERIFY(Scan(F));
    // The test backend's feeder holds ten pages.
    QCOMPARE(F.Pages().size(), 10);
    for (int I = 0; I < 10; ++I) {
        QCOMPARE(F.Pages()[I], F.PageFolder() + QString("picture%1.bmp").arg(I));
        QVERIFY(QFile::exists(F.Pages()[I]));
    }
    QVERIFY(QFile::exists(TempPath() + "other.bmp"));
    QCOMPARE(F.CurrentPage(), 0);
    QCOMPARE(F.Current->text(), QString("9"));
    QVERIFY(!F.ShownPage().isNull());

    F.btnBack->click(); // nothing before the first
    QCOMPARE(F.CurrentPage(), 0);
    F.btnForward->click();
    QCOMPARE(F.Current->text(), QString("2"));
    F.btnForward->click();
    QCOMPARE(F.Current->text(), QString("3"));
    for (int I = 0; I < 10; ++I)
        F.btnForward->click();
    QCOMPARE(F.CurrentPage(), 9);
    QCOMPARE(F.Current->text(), QString("10"));

    // Turning writes the page file; right then left gives it back.
    const QImage Start = QImage(F.Pages()[9]).convertToFormat(QImage::Format_RGB32);
    const int W = Start.width(), H = Start.height();
    QVERIFY(Start != Start.mirrored(true, false) && Start != Start.mirrored(false, true));
    const auto Page = [&F] { return QImage(F.Pages()[9]).convertToFormat(QImage::Format_RGB32); };
    const auto Each = [W, H](const std::function<bool(int, int)> &Same) {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                if (!Same(X, Y))
                    return false;
        return true;
    };
    F.btnRotateRight->click();
    const QImage Turned = Page();
    QCOMPARE(Turned.size(), QSize(H, W));
    // Clockwise: the pixel at (x, y) goes to (H - 1 - y, x).
    QVERIFY(Each([&](int X, int Y) { return Turned.pixel(H - 1 - Y, X) == Start.pixel(X, Y); }));
    F.btnRotateLeft->click();
    QCOMPARE(Page(), Start);
    F.btnFlipH->click();
    const QImage Mirrored = Page();
    QVERIFY(Each([&](int X, int Y) { return Mirrored.pixel(W - 1 - X, Y) == Start.pixel(X, Y); }));
    F.btnFlipH->click();
    QCOMPARE(Page(), Start);
    F.btnFlipV->click();
    const QImage Upside = Page();
    QVERIFY(Each([&](int X, int Y) { return Upside.pixel(X, H - 1 - Y) == Start.pixel(X, Y); }));
    F.btnFlipV->click();
    QCOMPARE(Page(), Start);

    // A second scan (flatbed: one page) continues the numbering.
    F.chkFeeder->setChecked(false);
    QVERIFY(Scan(F));
    QCOMPARE(F.Pages().size(), 11);
    QCOMPARE(F.Pages()[10], F.PageFolder() + "picture10.bmp");
}

// Pages are written and turned on a worker: timers and paints go on
// meanwhile. A page that arrives while the one before is being written
// waits its turn and gets the next file.
void tst_ScanForm::savingAndTurningKeepTheWindowAlive()
{
    QImage First(3000, 2000, QImage::Format_RGB32);
    First.fill(qRgb(10, 20, 30));
    First.setPixel(0, 1999, qRgb(250, 0, 0));
    QImage Second(200, 100, QImage::Format_RGB32);
    Second.fill(qRgb(0, 200, 0));
    TScanForm F(0);
    int Ticks = 0;
    QTimer Tick;
    Tick.setInterval(0);
    connect(&Tick, &QTimer::timeout, this, [&] {
        if (Ticks++ == 0)
            F.PageScanned(Second); // the scanner's next page, while the first is written
    });
    Tick.start();
    F.PageScanned(First);
    QVERIFY(Ticks > 0);
    QTRY_COMPARE(F.Pages().size(), 2);
    QCOMPARE(QImage(F.Pages()[0]).size(), QSize(3000, 2000));
    QCOMPARE(QImage(F.Pages()[1]).size(), QSize(200, 100));
    QCOMPARE(F.CurrentPage(), 0);

    Ticks = 0;
    F.btnRotateRight->click();
    Tick.stop();
    QVERIFY(Ticks > 0);
    const QImage Turned(F.Pages()[0]);
    QCOMPARE(Turned.size(), QSize(2000, 3000));
    QCOMPARE(QColor(Turned.pixel(0, 0)), QColor(qRgb(250, 0, 0)));
    QCOMPARE(F.ShownPage().size(), QSize(2000, 3000));
}

void tst_ScanForm::scannerFailsMidPage_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::addColumn<QString>("Said");
    QTest::newRow("en") << false << "The scanner stopped in the middle of a page: Error during device I/O";
    QTest::newRow("ar") << true << "توقف الماسح الضوئى فى منتصف الصفحة: خطأ فى الاتصال بالجهاز";
}

void tst_ScanForm::scannerFailsMidPage()
{
    QFETCH(bool, Arabic);
    QFETCH(QString, Said);
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    TMsgRecorder Msgs;
    TScanForm F(0);
    F.ExtraOptions = {{"read-return-value", "SANE_STATUS_IO_ERROR"}};
    QVERIFY(Scan(F));
    QCOMPARE(Msgs.Count(), 1);
    QCOMPARE(Msgs.LastText(), Said);
    QVERIFY(F.Pages().isEmpty());
    QVERIFY(F.btnScan->isEnabled()); // the user may try again
    F.btnOk->click();                // no pages: the window stays
    QCOMPARE(F.result(), 0);
}

void tst_ScanForm::missingScannerAndEmptyOk()
{
    TMsgRecorder Msgs;
    TScanForm F(5); // the test backend lists two devices
    QVERIFY(Scan(F));
    QCOMPARE(Msgs.Count(), 1);
    QVERIFY(Msgs.LastText().contains("no scanner number 6"));
}

// Where no folder can be made for the pages, the scan says so and nothing
// is written anywhere else.
void tst_ScanForm::noPlaceForThePages()
{
    QDir(TempPath()).removeRecursively();
    QFile Blocker(AppPath() + "Temp");
    QVERIFY(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    TMsgRecorder Msgs;
    TScanForm F(0);
    const QStringList Before = QDir(AppPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY(Scan(F));
    QCOMPARE(Msgs.Count(), 1);
    QVERIFY2(Msgs.LastText().startsWith("No folder for the scanned pages can be made in"), qPrintable(Msgs.LastText()));
    QVERIFY(F.Pages().isEmpty());
    QVERIFY(F.btnScan->isEnabled());
    QCOMPARE(QDir(AppPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), Before);
    QFile::remove(AppPath() + "Temp");
}

void tst_ScanForm::scanImageReturnsPage()
{
    // Without ScannerIndex the first scanner is used; the window writes the
    // default picture size.
    QTimer::singleShot(0, this, [this] {
        auto *F = qobject_cast<TScanForm *>(QApplication::activeModalWidget());
        QVERIFY(F);
        QVERIFY(Scan(*F));
        F->btnOk->click();
    });
    QString Name;
    QVERIFY(ScanImage(Name));
    // The page is handed back as a file of its own in Temp; the window's
    // page folder went with the window.
    QCOMPARE(QFileInfo(Name).absolutePath() + "/", TempPath());
    QVERIFY(!QImage(Name).isNull());
    QVERIFY(QDir(TempPath()).entryList({"Scan-*", "Scanner-*"}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(ReadIniValue("GenSetting", "ImageWidth", 0).toInt(), 800);
    QCOMPARE(ReadIniValue("GenSetting", "ImageHeight", 0).toInt(), 600);
    QTimer::singleShot(0, this, [] { qobject_cast<TScanForm *>(QApplication::activeModalWidget())->btnCancel->click(); });
    Name = "x";
    QVERIFY(!ScanImage(Name));
    QVERIFY(Name.isEmpty());
}

// Scans ended at every stage, many times over: before the scanner answered,
// in the middle of a feeder's pages, after the first page. Closing the window
// never waits for the scanner, and no scanner process or page folder is left.
void tst_ScanForm::endingScansNeverWaits()
{
    for (int I = 0; I < 24; ++I) {
        auto F = std::make_unique<TScanForm>(0);
        F->ExtraOptions = {{"resolution", "50"}};
        F->chkFeeder->setChecked(I % 2 == 1);
        F->btnScan->click();
        if (I % 3 == 2)
            QTRY_VERIFY_WITH_TIMEOUT(!F->Pages().isEmpty(), 20000);
        else if (I % 3 == 1)
            QTest::qWait(I * 5);
        QElapsedTimer T;
        T.start();
        F.reset();
        QVERIFY2(T.elapsed() < 1000, qPrintable(QString("closing took %1 ms").arg(T.elapsed())));
    }
    QTRY_VERIFY_WITH_TIMEOUT(ChildProcesses() == 0, 30000);
    QTRY_VERIFY(QDir(TempPath()).entryList({"Scan-*", "Scanner-*"}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // The scanner still works afterwards.
    TScanForm F(0);
    QVERIFY(Scan(F));
    QCOMPARE(F.Pages().size(), 1);
}

// A page that comes in slowly is no silent scanner: with a limit of two
// seconds, a page that takes several times as long, its parts arriving all
// along, is scanned whole.
void tst_ScanForm::slowPageIsNoSilence()
{
    WriteIniValue("GenSetting", "ScanTimeLimit", 2);
    TMsgRecorder Msgs;
    TScanForm F(0);
    F.ExtraOptions = {{"resolution", "450"}, {"read-limit", "yes"}, {"read-limit-size", "16384"},
                      {"read-delay", "yes"}, {"read-delay-duration", "200000"}};
    QElapsedTimer T;
    T.start();
    QVERIFY(Scan(F));
    QCOMPARE(Msgs.Count(), 0);
    QVERIFY2(T.elapsed() > 4000, qPrintable(QString("the page came too fast to show anything: %1 ms").arg(T.elapsed())));
    QCOMPARE(F.Pages().size(), 1);
}

void tst_ScanForm::hungScannerIsEndedAndSaid_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::addColumn<QString>("Said");
    QTest::newRow("en") << false << "The scanner did not answer within 1 second, so the scan was ended.";
    QTest::newRow("ar") << true << "لم يستجب الماسح الضوئى خلال ثانية واحدة، فأُوقف المسح.";
}

// A scanner that never answers and does not stop when asked, as a backend
// stuck inside the device: the scan is ended after the time limit, the user
// is told why and what to do, and the window closes. Cancel closes at once.
void tst_ScanForm::hungScannerIsEndedAndSaid()
{
    QFETCH(bool, Arabic);
    QFETCH(QString, Said);
    QTemporaryDir Bin;
    QFile Stuck(Bin.filePath("halvero-scan"));
    QVERIFY(Stuck.open(QIODevice::WriteOnly));
    Stuck.write("#!/bin/sh\ntrap '' TERM\nexec sleep 60\n");
    Stuck.close();
    QVERIFY(Stuck.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SetResourceFolder(Bin.path());
    const auto Back = qScopeGuard([] { SetResourceFolder(QString()); });
    WriteIniValue("GenSetting", "ScanTimeLimit", 1);
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);

    TMsgRecorder Msgs;
    {
        TScanForm F(0);
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QSignalSpy Done(&F, &TScanForm::ScanFinished);
        F.btnScan->click();
        QVERIFY(Done.wait(20000));
        QVERIFY(!F.isVisible());
        QCOMPARE(F.result(), int(QDialog::Rejected));
        QCOMPARE(Msgs.Count(), 1);
        QVERIFY2(Msgs.LastText().startsWith(Said), qPrintable(Msgs.LastText()));
        QVERIFY(Msgs.LastText().contains("ScanTimeLimit"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(ChildProcesses() == 0, 20000);

    TScanForm G(0);
    G.show();
    QVERIFY(QTest::qWaitForWindowExposed(&G));
    G.btnScan->click();
    QTRY_COMPARE_WITH_TIMEOUT(ChildProcesses(), 1, 20000);
    QElapsedTimer T;
    T.start();
    G.btnCancel->click();
    QVERIFY2(T.elapsed() < 1000, qPrintable(QString("Cancel took %1 ms").arg(T.elapsed())));
    QVERIFY(!G.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ChildProcesses() == 0, 20000); // ended by force when it would not stop
    QCOMPARE(Msgs.Count(), 1);
}

void tst_ScanForm::screenshots()
{
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(Dir);
        TScanForm F(0);
        F.ExtraOptions = {{"mode", "Color"}, {"resolution", "50"}, {"test-picture", "Color pattern"}};
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QVERIFY(Scan(F));
        QVERIFY(LiesInside(&F, {F.btnOk, F.btnScan, F.btnFlipV, F.btnBack}));
        QCOMPARE(F.btnScan->text(), Dir == Qt::RightToLeft ? QString("مسح ضوئى") : QString("Scan"));
        SaveScreenshot(&F, "ScanForm");
    }
}

QTEST_MAIN(tst_ScanForm)
#include "tst_ScanForm.moc"
