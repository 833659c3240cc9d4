// The program options against a real halvero-server and SANE's test backend:
// what opening shows, where OK stores each value, the limits it applies, the
// inputs it refuses (and that a refusal writes nothing anywhere), Escape, and
// the logo's upload.
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/GroupsUsersSec.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SetupOptions.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60_Ctrls.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/WireEncoding.h"
#include "SecurityTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Drives the options dialog through its own controls and then reads the outcome back from the
// workstation's INI file, from the server's Settings table and from the globals ClientSetup and
// SetupData. The slots share one server, one INI file and those globals, and init() empties just
// two INI sections, so what one slot stores on the server is still there for the next. Qt Test
// runs the slots in the order declared here. That order matters: the opening slot expects no
// attendance on the server, and the Hijri slot later leaves a table with a row behind.
class tst_SetupOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void openingShowsStoredValues();
    void okStoresEachValueWhereItBelongs();
    void limits();
    void refusedInputWritesNothing_data();
    void refusedInputWritesNothing();
    void escapeWritesNothing();
    void logo();
    void pagesInBothLanguages();
    void hijriLockedOnceAttendanceIsRecorded();
    void generalOptionsAndGroupsWindowOpenIt();
    void cameraProgramIsAnExecutable();
    void slowScannerListingDoesNotFreezeTheWindow();

private:
    // Asks the server through the client's lookup instead of reading ClientSetup, so a value
    // counts as stored only once it has arrived there. Dept_ID 0 is the row the dialog's OK
    // writes. Setting 138 comes back empty by this route even when its row is filled.
    QString Value(int Id) const
    {
        return MethodAdminClient->DLookup("Settings", "Setting_value", QStringLiteral("Setting_id=%1 and Dept_ID=0").arg(Id));
    }
    // Returns the whole file as text, so comparing two snapshots catches a change to any key, not
    // just the ones a slot edits. A file that can't be opened gives a null string, which compares
    // equal to an empty one.
    QString IniText() const
    {
        QFile F(IniFileName());
        return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
    }
    TSecurityServer FServer;
    // An alias for the server's own temporary directory, so files put there live as long as
    // FServer does.
    QTemporaryDir &FTmp = FServer.Tmp;
    QTemporaryDir FSane;
};

void tst_SetupOptions::initTestCase()
{
    // SANE loads just the backends named in dll.conf. Naming the test backend alone keeps scanners
    // attached to the machine out of the list, so the counts below hold everywhere.
    QFile Dll(FSane.filePath("dll.conf"));
    QVERIFY(Dll.open(QIODevice::WriteOnly));
    Dll.write("test\n");
    Dll.close();
    // Two devices give the names test:0 and test:1, which the slots look for at index 0 and 1.
    QFile Test(FSane.filePath("test.conf"));
    QVERIFY(Test.open(QIODevice::WriteOnly));
    Test.write("number_of_devices 2\n");
    Test.close();
    // SANE finds its configuration through this variable, so it has to be set before the first
    // dialog lists scanners.
    qputenv("SANE_CONFIG_DIR", FSane.path().toLocal8Bit());

    QVERIFY(FServer.Start());
    // The settings come from the server, so this has to follow Start().
    LoadSettings(0, 0);
}

void tst_SetupOptions::cleanupTestCase()
{
    FServer.Stop();
}

void tst_SetupOptions::init()
{
    // Other sections, such as MainTheme, keep what earlier slots wrote, and so do the server and
    // the globals.
    TIniFile Ini(IniFileName());
    Ini.EraseSection("GenSetting");
    Ini.EraseSection("Firm");
}

void tst_SetupOptions::openingShowsStoredValues()
{
    // The index counts from zero, so 1 selects the second device, test:1.
    WriteIniValue("GenSetting", "ScannerIndex", 1);
    WriteIniValue("GenSetting", "ImageType", "BMP");
    WriteIniValue("GenSetting", "CameraImageFolder", "/srv/cam/");
    WriteIniValue("Firm", "Name", "Halvero Trading");
    // One character per weekday, starting with Saturday and ending with Friday: "0100001" ticks
    // Sunday and Friday.
    ClientSetup.AutPDays = "0100001";
    // Also zero-based: 2 stands for the third radio button, R3.
    ClientSetup.BadgeSeq = 2;
    SaveSettings(0, 0);

    TSetupOptions F;
    F.show();
    // The scanners are listed in the background after the window shows, so the count is polled
    // until it arrives instead of being read once.
    QTRY_COMPARE(F.cbScanner->count(), 2);
    QVERIFY(F.ScannersListed());
    QVERIFY(F.cbScanner->itemText(0).endsWith("(test:0)"));
    QCOMPARE(F.cbScanner->currentIndex(), 1);
    QCOMPARE(F.cbDefaultPrinter->count(), int(QPrinterInfo::availablePrinterNames().size()));
    // No printer was stored, and none is preselected in its place.
    QCOMPARE(F.cbDefaultPrinter->currentIndex(), -1);
    // No picture size stored yet: the default size shows.
    QCOMPARE(F.xW->text(), QString("800"));
    QCOMPARE(F.xH->text(), QString("600"));
    QCOMPARE(F.lstImageType->currentText(), QString("BMP"));
    QCOMPARE(F.xCameraImageFolder->text(), QString("/srv/cam/"));
    QCOMPARE(F.xFirmName->text(), QString("Halvero Trading"));
    QVERIFY(!F.tsAutoPoll->TabVisible());
    QVERIFY(!F.sat->Checked() && F.sun->Checked() && F.fri->Checked());
    QVERIFY(F.R3->isChecked());
    QCOMPARE(F.CmbDateFormat->currentText(), QString("dd/mm/yyyy"));
    QCOMPARE(F.BadgeDigits->text(), QString("5"));
    QCOMPARE(F.ComboBox2->currentIndex(), SetupData.MSStylei);
    // The display text shows the mask as well as the mode: four typed characters must appear as
    // four asterisks, not as the bullet many styles use.
    QCOMPARE(F.xPrintPassword->echoMode(), QLineEdit::Password);
    F.xPrintPassword->setText("p@ss");
    QCOMPARE(F.xPrintPassword->displayText(), QString("****"));
    QVERIFY(F.UseHijri->isEnabled());  // no attendance recorded on this server
    QVERIFY(F.imgLogo->pixmap().isNull());
    F.reject();
}

void tst_SetupOptions::okStoresEachValueWhereItBelongs()
{
    // Records the message boxes shown while it exists, so a count of 0 after OK proves that no
    // value was complained about.
    TMsgRecorder Rec;
    TSetupOptions F;
    F.show();
    // Without this wait the combo could still be empty, and setCurrentIndex(1) would then leave it
    // at -1.
    QTRY_COMPARE(F.cbScanner->count(), 2);
    F.cbScanner->setCurrentIndex(1);
    // The surrounding blanks must be gone from the stored path.
    F.xCamraFile->setText("  /opt/cam/shot  ");
    F.xW->setText("1024");
    F.xH->setText("768");
    F.lstImageType->setCurrentText("JPG");
    F.chlbAllowresize->SetChecked(true);
    F.xFirmPhone->setText("555-0100");
    // A negative gap isn't refused but stored as 0.
    F.TimeGap->setText("-4");
    F.chkAutoPoll->SetChecked(true);
    // Saturday and Monday are positions one and three, so the stored string becomes "1010000".
    for (Tk60CheckBox *D : {F.sat, F.sun, F.mon, F.tus, F.wed, F.thu, F.fri})
        D->SetChecked(D == F.sat || D == F.mon);
    F.AutoPollTime->setText("07:30");
    F.AutoPollTimeM->setText("20");
    F.ChkIgnoreIn->SetChecked(true);
    F.IgnoreTransbefTime->setText("06:15");
    F.R2->setChecked(true);
    F.cmbDateSep->setCurrentText(".");
    F.xmaxPrint_count->setText("3");
    F.xPrintPassword->setText("p@ss");
    F.GrowCount->setText("40");
    F.Maincolor->SetValue(255);
    F.btnOk->Click();
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(F.result(), int(QDialog::Accepted));

    // The workstation's INI file.
    TIniFile Ini(IniFileName());
    QCOMPARE(Ini.ReadString("GenSetting", "ScannerIndex", ""), QString("1"));
    QVERIFY(Ini.ReadString("GenSetting", "Scanner", "").endsWith("(test:1)"));
    // With nothing chosen in a combo, its index of -1 is what gets stored.
    QCOMPARE(Ini.ReadString("GenSetting", "DPrinterIndex", ""), QString("-1"));
    QCOMPARE(Ini.ReadString("GenSetting", "CameraIndex", ""), QString("-1"));
    QCOMPARE(Ini.ReadString("GenSetting", "CameraFileExe", ""), QString("/opt/cam/shot"));
    QCOMPARE(Ini.ReadString("GenSetting", "ImageWidth", ""), QString("1024"));
    QCOMPARE(Ini.ReadString("GenSetting", "ImageType", ""), QString("JPG"));
    QCOMPARE(Ini.ReadString("GenSetting", "ResizeImageBeforeSave", ""), QString("True"));
    QCOMPARE(Ini.ReadString("GenSetting", "TimeGap", ""), QString("0"));
    QCOMPARE(Ini.ReadString("Firm", "Phone", ""), QString("555-0100"));
    // OK also updates the globals, so the running program uses the new picture settings without
    // reading the INI file again.
    QCOMPARE(ImageWidth, 1024);
    QCOMPARE(ImageTypeIndex, 2);
    QVERIFY(ResizeImageBeforeSave);
    // The shared settings on the server.
    QCOMPARE(Value(122), QString("True"));
    QCOMPARE(Value(123), QString("1010000"));
    QCOMPARE(Value(124), QString("07:30"));
    QCOMPARE(Value(125), QString("20"));
    QCOMPARE(Value(111), QString("True"));
    QCOMPARE(Value(112), QString("06:15"));
    QCOMPARE(Value(116), QString("1"));
    QCOMPARE(Value(119), QString("."));
    QCOMPARE(Value(137), QString("3"));
    // The reprint password reaches the server, which keeps only its hash.
    const QString Stored = FServer.Server->Query(QStringLiteral("select Setting_value from Settings where Setting_id=138 and Dept_ID=0"));
    QVERIFY2(Stored.startsWith("pbkdf2-sha256$") && !Stored.contains("p@ss"), qPrintable(Stored));
    QCOMPARE(Value(138), QString());
    QCOMPARE(Value(121), QString("40"));
    QCOMPARE(Value(517), QString("255"));
    // The theme also reaches the workstation's mirror.
    QCOMPARE(Ini.ReadString("MainTheme", "SetupData.Maincolor", ""), QString("255"));
    // An empty time box stores no "ignore before" even when ticked.
    TSetupOptions G;
    // A second dialog starts from what the first one stored, so ChkIgnoreIn is already ticked and
    // the time reads 06:15. Clearing the box leaves the blanks of its input mask, and that is the
    // text stored for 112.
    G.show();
    QCOMPARE(G.IgnoreTransbefTime->displayText(), QString("06:15"));
    G.IgnoreTransbefTime->clear();
    G.btnOk->Click();
    QCOMPARE(Value(111), QString("False"));
    QCOMPARE(Value(112), QString("  :  "));
}

void tst_SetupOptions::limits()
{
    // Each case makes one change in a new dialog, presses OK and compares a single setting. Server
    // values carry over from case to case, so a case that depends on two fields has to set both.
    struct TCase {
        const char *Name;
        std::function<void(TSetupOptions &)> Set;
        int Id;
        const char *Stored;
    } const Cases[] = {
        {"badge length 12 -> 10", [](TSetupOptions &F) { F.BadgeDigits->setText("12"); }, 109, "10"},
        {"max length 3 with length 5 -> 5",
         [](TSetupOptions &F) {
             // The maximum may not fall below the badge length, so 3 is raised to 5. Setting the
             // length here matters because the case before left it at 10.
             F.BadgeDigits->setText("5");
             F.MaxBadgeDigits->setText("3");
         },
         114, "5"},
        {"max length 50 -> 40", [](TSetupOptions &F) { F.MaxBadgeDigits->setText("50"); }, 114, "40"},
        {"overtime unit 0 -> 1", [](TSetupOptions &F) { F.OverTimeUnit->setText("0"); }, 129, "1"},
        {"negative overtime rate -> 1", [](TSetupOptions &F) { F.OverTimeScale->setText("-2.5"); }, 130, "1"},
        {"overtime rate kept", [](TSetupOptions &F) { F.HOverTimeScale->setText("1.75"); }, 131, "1.75"},
        {"rows beyond a small integer -> default", [](TSetupOptions &F) { F.GrowCount->setText("70000"); }, 121, "31"},
        {"no margin while autopoll is off -> 0", [](TSetupOptions &F) {
             // Switched off explicitly, since an earlier slot stored autopoll as on. While it is
             // on, a margin that is no number is refused; while it is off, the same input is
             // accepted and stored as 0.
             F.chkAutoPoll->SetChecked(false);
             F.AutoPollTimeM->setText("x");
         }, 125, "0"},
    };
    for (const TCase &C : Cases) {
        TMsgRecorder Rec;
        TSetupOptions F;
        F.show();
        C.Set(F);
        F.btnOk->Click();
        // The case's name is the failure message, as the line number is the same for the whole
        // table.
        QVERIFY2(F.result() == QDialog::Accepted, C.Name);
        QVERIFY2(Value(C.Id) == QLatin1String(C.Stored), qPrintable(QString("%1: %2").arg(C.Name, Value(C.Id))));
    }
    // A picture size that is no positive number is stored as the default.
    TSetupOptions F;
    F.show();
    // Only the width is wrong. It falls back to 800, and the height keeps the 600 it already had
    // as its default.
    F.xW->setText("-5");
    F.btnOk->Click();
    QCOMPARE(TIniFile(IniFileName()).ReadString("GenSetting", "ImageWidth", ""), QString("800"));
    QCOMPARE(TIniFile(IniFileName()).ReadString("GenSetting", "ImageHeight", ""), QString("600"));
}

void tst_SetupOptions::refusedInputWritesNothing_data()
{
    // Days uses the Saturday-first order of the stored setting, so "0000001" is Friday alone.
    // ShowsAutoPoll says whether the refusal also brings the autopoll page to the front.
    QTest::addColumn<QString>("Days");
    QTest::addColumn<QString>("Time");
    QTest::addColumn<QString>("Margin");
    QTest::addColumn<QString>("MaxPrint");
    QTest::addColumn<QString>("Message");
    QTest::addColumn<bool>("ShowsAutoPoll");
    QTest::newRow("no weekday") << "0000000" << "08:00" << "15" << "0" << "please choose at least one day" << true;
    // 00:00 is a valid time but is refused as an applying time, with a different message from text
    // that is no time at all, such as 25:00.
    QTest::newRow("midnight") << "0000001" << "00:00" << "15" << "0" << "Invalid autopoll applying time" << true;
    QTest::newRow("margin 0") << "0000001" << "08:00" << "0" << "0" << "Invalid margine value" << true;
    QTest::newRow("margin text") << "0000001" << "08:00" << "ab" << "0" << "Invalid margine value" << true;
    QTest::newRow("no time") << "0000001" << "25:00" << "15" << "0" << "'25:00' is not a valid time" << false;
    // An empty box still holds its mask, so the message quotes two blanks on either side of the
    // colon.
    QTest::newRow("empty time") << "0000001" << "" << "15" << "0" << "'  :  ' is not a valid time" << false;
    QTest::newRow("print count") << "1000000" << "08:00" << "15" << "many"
                                 << "'many' is not a valid integer value" << false;
}

void tst_SetupOptions::refusedInputWritesNothing()
{
    QFETCH(QString, Days);
    QFETCH(QString, Time);
    QFETCH(QString, Margin);
    QFETCH(QString, MaxPrint);
    QFETCH(QString, Message);
    QFETCH(bool, ShowsAutoPoll);
    // Starts each row from the server's values, so nothing an earlier slot or row left in the
    // global can pass for this row's result.
    ClientSetup = TClientSetupRec();
    LoadSettings(0, 0);
    // A copy, not a reference: it has to keep the old values while the dialog works on the global.
    const TClientSetupRec Before = ClientSetup;
    const QString Ini = IniText();
    const QString StoredDays = Value(123), StoredUnit = Value(129);

    TMsgRecorder Rec;
    TSetupOptions F;
    F.show();
    F.chkAutoPoll->SetChecked(true);
    Tk60CheckBox *const Boxes[] = {F.sat, F.sun, F.mon, F.tus, F.wed, F.thu, F.fri};
    for (int I = 0; I < 7; ++I)
        Boxes[I]->SetChecked(Days.at(I) == '1');
    F.AutoPollTime->setText(Time);
    F.AutoPollTimeM->setText(Margin);
    F.xmaxPrint_count->setText(MaxPrint);
    // These three edits are valid and have nothing to do with the refused field. They would show
    // up on the server, in the INI file or in SetupData if OK stored some values before it had
    // checked them all.
    F.OverTimeUnit->setText("45");
    F.xW->setText("1234");
    F.Maincolor->SetValue(4242);
    F.btnOk->Click();
    QCOMPARE(Rec.Count(), 1);
    QCOMPARE(Rec.LastText(), Message);
    // The dialog stays open with the user's input, so the mistake can be corrected.
    QVERIFY(F.isVisible());
    QCOMPARE(F.PageControl1->ActivePage() == F.tsAutoPoll, ShowsAutoPoll);
    // Covers the picture width of 1234 as well as the theme's mirror, since both would land in
    // this file.
    QCOMPARE(IniText(), Ini);
    QCOMPARE(Value(123), StoredDays);
    QCOMPARE(Value(129), StoredUnit);
    QCOMPARE(ClientSetup.OverTimeUnit, Before.OverTimeUnit);
    QVERIFY(SetupData.Maincolor != 4242);
}

void tst_SetupOptions::escapeWritesNothing()
{
    const QString Ini = IniText();
    const QString Stored = Value(129);
    TSetupOptions F;
    F.show();
    F.OverTimeUnit->setText("99");
    F.xW->setText("321");
    // The key goes to the dialog itself, which Qt then closes as rejected.
    QTest::keyClick(&F, Qt::Key_Escape);
    QCOMPARE(F.result(), int(QDialog::Rejected));
    QVERIFY(!F.isVisible());
    QCOMPARE(IniText(), Ini);
    QCOMPARE(Value(129), Stored);
}

void tst_SetupOptions::logo()
{
    const QString Png = FTmp.filePath("logo.png");
    // An unusual size, so that the pixmap's size alone tells whether this picture is the one
    // shown.
    QImage I(48, 24, QImage::Format_RGB32);
    I.fill(Qt::blue);
    QVERIFY(I.save(Png));
    QString Stored;
    {
        TMsgRecorder Rec;
        TSetupOptions F;
        F.show();
        // Adding a logo takes effect at once: the path in SetupData, the preview and the progress
        // bar are all checked before OK. OK then stores that path as setting 141.
        F.AddLogoFile(Png);
        Stored = SetupData.LogoPath;
        QVERIFY(!Stored.isEmpty());
        QCOMPARE(F.imgLogo->pixmap().size(), QSize(48, 24));
        QCOMPARE(F.pbLogo->value(), F.pbLogo->maximum());
        // A file that is no picture leaves the logo there was.
        const QString Junk = FTmp.filePath("junk.png");
        QFile J(Junk);
        QVERIFY(J.open(QIODevice::WriteOnly));
        J.write("not a picture");
        J.close();
        F.AddLogoFile(Junk);
        QCOMPARE(SetupData.LogoPath, Stored);
        QCOMPARE(F.imgLogo->pixmap().size(), QSize(48, 24));
        F.btnOk->Click();
        // Covers the junk file too, which is turned down without a message box.
        QCOMPARE(Rec.Count(), 0);
    }
    QCOMPARE(Value(141), Stored);
    // The next dialog fetches it from the archive.
    SetupData.LogoPath.clear();
    ClientSetup.LogoPath.clear();
    {
        TMsgRecorder Rec;
        // The answers are used up in order: No for the first question, Yes for the second.
        Rec.Answers = {false, true};
        TSetupOptions F;
        F.show();
        QCOMPARE(F.imgLogo->pixmap().size(), QSize(48, 24));
        // One entry also shows that the junk file left nothing behind in the list.
        QCOMPARE(F.LogoImages->Entries().size(), 1);
        F.DeleteLogoClick();  // answered No
        QCOMPARE(SetupData.LogoPath, Stored);
        F.DeleteLogoClick();  // answered Yes
        QCOMPARE(Rec.Count(), 2);
        QVERIFY(Rec.LastText().startsWith("The Logo Will be Deleted"));
        QVERIFY(SetupData.LogoPath.isEmpty());
        QVERIFY(F.imgLogo->pixmap().isNull());
        // The deletion has cleared the path in memory, and OK is what carries the empty value to
        // the server.
        F.btnOk->Click();
    }
    QCOMPARE(Value(141), QString());
}

// Every page in both languages: no two controls of a page overlap, and a
// picture of each page lands in the test output for a person to look at.
void tst_SetupOptions::pagesInBothLanguages()
{
    const QString Out = QString::fromLocal8Bit(qgetenv("HV_TEST_OUTPUT"));
    QDir().mkpath(Out);
    for (const bool Rtl : {false, true}) {
        // The layout direction also selects the language of the texts, as the title shows, so it
        // has to be set before the dialog is built.
        QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        TSetupOptions F;
        F.show();
        QCOMPARE(F.windowTitle(), Rtl ? QString("اعدادات عامة") : QString("Setup options"));
        for (int I = 0; I < F.PageControl1->PageCount(); ++I) {
            Tk11TabSheet *Page = F.PageControl1->Pages(I);
            // A page's controls count as visible only while it is the active one, so it is
            // activated before they are collected.
            F.PageControl1->SetActivePage(Page);
            QList<QWidget *> Shown;
            // Direct children share the page's coordinates, so their rectangles can be compared.
            // Deeper widgets lie inside their parents and would be reported as overlaps.
            for (QWidget *W : Page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (W->isVisible())
                    Shown << W;
            // B starts behind A, so each pair is tested once and no control against itself.
            // Controls that merely touch don't intersect.
            for (int A = 0; A < Shown.size(); ++A)
                for (int B = A + 1; B < Shown.size(); ++B)
                    QVERIFY2(!Shown[A]->geometry().intersects(Shown[B]->geometry()),
                             qPrintable(QString("%1: %2 overlaps %3").arg(Page->objectName(), Shown[A]->objectName(),
                                                                         Shown[B]->objectName())));
            if (!Out.isEmpty())
                F.grab().save(QString("%1/SetupOptions_%2_%3.png").arg(Out, Page->objectName(), Rtl ? "ar" : "en"));
        }
        F.reject();
    }
    // The direction belongs to the whole application, so it is put back for the slots that follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_SetupOptions::hijriLockedOnceAttendanceIsRecorded()
{
    // An attendance table as the table designer would send it, with one row.
    TClientDataSet D;
    // One row of this dataset describes one field of the table to be created. It is saved as XML,
    // and CreateTableSchema reads it from the stream.
    D.AddField("Field_id", ftInteger);
    D.AddField("Data_type", ftWord);
    D.AddField("Duplicate", ftWord);
    D.AddField("Field_name", ftWideString, 32);
    D.AddField("FSize", ftInteger);
    D.AddField("ISIMAge", ftBoolean);
    D.AddField("AllowNull", ftBoolean);
    D.AddField("Design_order", ftInteger);
    D.AddField("ISList", ftBoolean);
    D.AddField("List_ID", ftSmallint);
    D.AddField("IsParentF", ftBoolean);
    D.AddField("ISColor", ftBoolean);
    D.CreateDataSet();
    const char *Names[] = {"AutoNo", "Emp_id"};
    const int Types[] = {7, 1};
    for (int I = 0; I < 2; ++I) {
        D.Append();
        D.FieldByName("Field_id")->SetAsInteger(I + 1);
        D.FieldByName("Data_type")->SetAsInteger(Types[I]);
        D.FieldByName("Duplicate")->SetAsInteger(I == 0 ? 0 : 1);
        D.FieldByName("Field_name")->SetAsString(QString::fromLatin1(Names[I]));
        D.FieldByName("FSize")->SetAsInteger(250);
        D.FieldByName("ISIMAge")->SetValue(false);
        D.FieldByName("AllowNull")->SetValue(true);
        D.FieldByName("Design_order")->SetAsInteger(I + 1);
        D.FieldByName("ISList")->SetValue(false);
        D.FieldByName("List_ID")->SetAsInteger(0);
        D.FieldByName("IsParentF")->SetValue(false);
        D.FieldByName("ISColor")->SetValue(false);
        D.Post();
    }
    const QString File = FTmp.filePath("emp_trans.xml");
    D.SaveToFile(File);
    auto *Stream = new QFile(File);
    QVERIFY(Stream->open(QIODevice::ReadOnly));
    QVERIFY2(MethodAdminClient->CreateTableSchema("Emp_trans", Stream, nullptr, 0),
             qPrintable(MethodAdminClient->ErrorMessage()));
    {
        TSetupOptions F;
        F.show();
        QVERIFY(F.UseHijri->isEnabled());  // the table exists but holds nothing
        F.reject();
    }
    // A single row is enough to lock the calendar choice. The lock shows in a new dialog, and the
    // table with its row stays on the server for the later slots.
    QVERIFY(ExecServerSQL("INSERT INTO Emp_trans (Emp_id) VALUES (7)"));
    TSetupOptions F;
    F.show();
    QVERIFY(!F.UseHijri->isEnabled());
    F.reject();
}

void tst_SetupOptions::generalOptionsAndGroupsWindowOpenIt()
{
    QVERIFY(FServer.LoginAdmin());
    RegisterOptionsOpeners();
    QVERIFY(HasMenuOpener(QStringLiteral("mAttachedDevices")));
    int Opened = 0;
    // Both ways of opening run the dialog modally and return only once it is closed, so the slot
    // can't close it itself. The timer fires inside the dialog's own event loop and does it from
    // there.
    QTimer Watch;
    connect(&Watch, &QTimer::timeout, [&] {
        for (QWidget *T : QApplication::topLevelWidgets())
            // Not while the dialog's opening waits for the server: its own
            // loop has not started yet.
            if (auto *F = qobject_cast<TSetupOptions *>(T); F && F->isVisible() && !DM->Conn->Busy()) {
                // Rejecting hides the dialog, so a later tick doesn't count it again and Opened
                // gives the number of dialogs.
                ++Opened;
                F->reject();
            }
    });
    Watch.start(20);
    MenuOpener(QStringLiteral("mAttachedDevices"))();
    QCOMPARE(Opened, 1);
    // The groups window's "Options" button opens the same dialog.
    {
        TGroupsUsersSec W;
        QVERIFY(W.btnOptions->isEnabled());
        W.btnOptions->Click();
    }
    Watch.stop();
    QCOMPARE(Opened, 2);
    // The opener and the hook are global and would otherwise stay in place for the slots that
    // follow.
    UnregisterMenuOpener(QStringLiteral("mAttachedDevices"));
    ShowProgramOptionsHook = nullptr;
}
// The camera program's dialog lists Linux programs and refuses a file that
// cannot be run; the chosen program lands in the edit.
void tst_SetupOptions::cameraProgramIsAnExecutable()
{
    TMsgRecorder Rec;
    const QString Script = FTmp.filePath("shoot.sh"), Text = FTmp.filePath("notes.txt");
    // Both files get the same content, so the execute permission set below is what tells them
    // apart.
    for (const QString &Name : {Script, Text}) {
        QFile F(Name);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("#!/bin/sh\n");
    }
    QVERIFY(QFile::setPermissions(Script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    TSetupOptions F;
    F.show();
    QStringList Filters;
    QDir::Filters Shown;
    bool StayedOpen = false;
    // Click() blocks while the file dialog is open, so this is queued beforehand and runs in that
    // dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto *D = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(D);
        Filters = D->nameFilters();
        Shown = D->filter();
        D->selectFile(Text);
        // accept() is protected in QFileDialog, so it is called by name. The direct connection
        // makes it run at once, so isVisible() on the next line already shows the outcome.
        QMetaObject::invokeMethod(D, "accept", Qt::DirectConnection);
        StayedOpen = D->isVisible();
        D->selectFile(Script);
        QMetaObject::invokeMethod(D, "accept", Qt::DirectConnection);
    });
    F.btnCameraFile->Click();
    QVERIFY(!Filters.isEmpty());
    QVERIFY2(!Filters.first().contains("exe"), qPrintable(Filters.first()));
    QVERIFY(Shown.testFlag(QDir::Executable));
    QVERIFY(StayedOpen);
    // The one message comes from the refused text file; the script was taken silently.
    QCOMPARE(Rec.Count(), 1);
    QCOMPARE(F.xCamraFile->text(), Script);
    F.reject();
}

// A scanner server that takes connections and answers nothing: SANE's
// network backend waits on it until it closes them, after HoldMs.
class TSilentScannerServer {
public:
    // Returns false if the port can't be bound, and then no thread is started. HoldMs runs from
    // the start of the thread, not from each connection, so a client that connects late is held
    // for a shorter time.
    bool Listen(quint16 Port, int HoldMs)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Lets the port be bound again while connections from an earlier run are still winding
        // down.
        const int One = 1;
        ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_port = htons(Port);
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0 || ::listen(FSocket, 8) != 0) {
            ::close(FSocket);
            return false;
        }
        // From here on the thread uses the listening socket and closes it when the time is up.
        FThread = std::thread([this, HoldMs] {
            std::vector<int> Held;
            QElapsedTimer T;
            T.start();
            while (T.elapsed() < HoldMs) {
                // A wait of 20 ms per round lets the loop notice the end of HoldMs soon even when
                // nobody connects.
                pollfd P{FSocket, POLLIN, 0};
                if (::poll(&P, 1, 20) > 0)
                    Held.push_back(::accept(FSocket, nullptr, nullptr));
            }
            // Closing the connections ends the wait of any client still expecting an answer.
            for (int C : Held)
                ::close(C);
            ::close(FSocket);
        });
        return true;
    }
    // Waits for the thread, which can take up to HoldMs. Destroying a std::thread that is still
    // joinable would end the program.
    ~TSilentScannerServer()
    {
        if (FThread.joinable())
            FThread.join();
    }

private:
    int FSocket = -1;
    std::thread FThread;
};

void tst_SetupOptions::slowScannerListingDoesNotFreezeTheWindow()
{
    auto WriteConf = [this](const char *Name, const QByteArray &Text) {
        QFile F(FSane.filePath(QLatin1String(Name)));
        QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Text);
    };
    // No listing yields this name, so finding it after OK proves that the stored entry was kept
    // and not written anew.
    WriteIniValue("GenSetting", "ScannerIndex", 1);
    WriteIniValue("GenSetting", "Scanner", "Kept scanner (test:1)");
    {
        TSilentScannerServer Saned;
        // Comes before the configuration is changed, so a skip leaves SANE with the test backend
        // alone. The 2500 ms are well above the 1000 ms allowed for a gap further down.
        if (!Saned.Listen(6566, 2500))
            QSKIP("the scanner server port 6566 is in use on this machine");
        WriteConf("dll.conf", "test\nnet\n");
        // The 30 seconds are far beyond the 2.5 seconds the server holds on, so the backend's own
        // timeout doesn't cut the wait short.
        WriteConf("net.conf", "connect_timeout = 30\n127.0.0.1\n");
        TMsgRecorder Rec;
        // The interface thread's timer keeps ticking while the window opens
        // and the scanners are being listed.
        QElapsedTimer Gap;
        // restart() returns the milliseconds since the last tick, so a blocked interface thread
        // shows up as one long gap instead of the usual 10 or so.
        qint64 Longest = 0;
        QTimer Tick;
        connect(&Tick, &QTimer::timeout, [&] {
            Longest = qMax(Longest, Gap.restart());
        });
        Gap.start();
        Tick.start(10);
        TSetupOptions F;
        // Set before show(), so that it applies to the listing this opening starts.
        F.ScannerTimeLimitMs = 300;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        // 600 ms is past the dialog's limit of 300 but well before the server lets go at 2500, so
        // the dialog has given up while SANE is still waiting.
        QTest::qWait(600);
        Tick.stop();
        QVERIFY2(Longest < 1000, qPrintable(QString::number(Longest)));
        // The time limit passed: no list, and OK keeps the stored choice.
        QVERIFY(!F.ScannersListed());
        QCOMPARE(F.cbScanner->count(), 0);
        // The combo is empty and its index is -1. Storing that would lose the user's scanner just
        // because the listing was slow.
        F.btnOk->Click();
        QCOMPARE(F.result(), int(QDialog::Accepted));
        TIniFile Ini(IniFileName());
        QCOMPARE(Ini.ReadString("GenSetting", "ScannerIndex", ""), QString("1"));
        QCOMPARE(Ini.ReadString("GenSetting", "Scanner", ""), QString("Kept scanner (test:1)"));
    }
    // The dialog and the silent server are gone by now, so the configuration can go back to the
    // test backend alone.
    WriteConf("dll.conf", "test\n");
    QFile::remove(FSane.filePath("net.conf"));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_SetupOptions)
#include "tst_SetupOptions.moc"
