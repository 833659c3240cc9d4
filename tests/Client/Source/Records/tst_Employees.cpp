// The employee form and list against a real halvero-server: a new employee,
// coded columns from the program lists, photos (and a file that is not one),
// the card printed to PDF with photo and logo, the reprint rule, the print
// count made by the server (two workstations at once), the list's filters as
// bound values, deleting, and the list printed in both directions.
#include "../Core/SecurityTestSupport.h"
#include "ModalSteps.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/Emp_List.h"
#include "Client/Source/Records/Emp_form.h"
#include "Client/Source/Records/General_Search.h"
#include "Client/Source/Records/Setup_list_Form.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportObjects.h"
#include "Platform/Report/ReportPreview.h"
#include "Support/RawClient.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QToolButton>
#include <QTimer>
#include <QClipboard>
#include <QtTest>
#include <thread>

namespace {

// Returns what the program wrote to standard output. The exit status is not looked at: a tool that
// is not installed, or that runs past 20 seconds, gives empty or partial text, and the caller's
// check on that text fails. The arguments go as a list, so a path with blanks needs no quoting.
QString Run(const QString &Program, const QStringList &Args)
{
    QProcess P;
    P.start(Program, Args);
    P.waitForFinished(20000);
    return QString::fromUtf8(P.readAllStandardOutput());
}

QString Shots() { return ShotFolder(QStringLiteral("employees")); }

// Dates are kept as yyyymmdd numbers: 5 January 2026 is 2026 * 10000 + 1 * 100 + 5 = 20260105.
int Today() { const QDate D = QDate::currentDate(); return D.year() * 10000 + D.month() * 100 + D.day(); }
// The day is added to the date and not to the number, so the day after 31 January ends in 0201 and
// not in 0132.
int Tomorrow() { const QDate D = QDate::currentDate().addDays(1); return D.year() * 10000 + D.month() * 100 + D.day(); }

} // namespace

// One server serves the whole run, and its rows outlive the test that wrote them. Qt Test runs the
// slots in the order they are declared here, and some tests lean on that: the card test needs the
// photo stored by the photo test. Tests that count prints or delete therefore add employees with
// numbers of their own, while init and cleanup put back the login, the message boxes, the logo
// setting, the layout direction and the open forms.
class tst_Employees : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void newEmployeeGetsItsNumberAndItems();
    void itemNamesFollowTheRecord_data();
    void itemNamesFollowTheRecord();
    void datesAreTypedWithTheirMask();
    void namesAndDigitsAreKeptAsShown();
    void photosAreCheckedAndStored();
    void captureButtonsOpenTheirWindows();
    void cardPrintsWithPhotoAndLogoAndCounts();
    void cardSavedFromThePreviewCountsEachFile_data();
    void cardSavedFromThePreviewCountsEachFile();
    void reprintRuleAndMissingReport_data();
    void reprintRuleAndMissingReport();
    void twoWorkstationsPrintingBothCount();
    void listFiltersAreBound_data();
    void listFiltersAreBound();
    void contractPickerFollowsTheLanguage();
    void deleteAsksAndReportsRefusal();
    void listPrintsInBothDirections_data();
    void listPrintsInBothDirections();
    void exitClosesOnlyItsChildWindow();
    void listGridFollowsTheLanguage_data();
    void listGridFollowsTheLanguage();
    void screenshots_data();
    void screenshots();

private:
    void Employee(qint64 Id, const QString &NameE, const QString &NameA, int Religion, int Firm, int Count = 0, int Exp = 0); // Count -1: empty
    QString Pdf(TfrxReport &R, const QString &Name);
    TSecurityServer S;
    // Stands in for message boxes: it records each one shown, and Answers holds the replies to the
    // questions. It lives from initTestCase to cleanupTestCase.
    std::unique_ptr<TMsgRecorder> FBoxes;
    // Forms for cleanup to delete. The pointers turn null when a form is destroyed earlier, so
    // none is deleted twice.
    QList<QPointer<QWidget>> FOpen;
    // Paths of the two pictures drawn in initTestCase. They are files in the server helper's
    // temporary folder.
    QString FPhoto, FLogo;
};

// Starts the server, lays out the report and picture files, then inserts the rows the tests share.
// Employees 1 to 3 are the fixed set that the filter table expects, so a change to their names,
// religion or firm changes those expectations too.
void tst_Employees::initTestCase()
{
    FBoxes = std::make_unique<TMsgRecorder>();
    QVERIFY2(S.Start(), S.Server ? qPrintable(S.Server->Error()) : "no server");
    // HV_SOURCE_DIR must name the source tree. If it is unset, the path starts at /Client and the
    // first copy below fails.
    const QString Src = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/Client/Resources/Reports/");
    QDir().mkpath(AppPath() + QStringLiteral("Reports"));
    // QFile::copy does not overwrite, so a report left in the program's folder by an earlier run
    // fails here.
    for (const char *Name : {"Employees.fr3", "Employees_List.fr3", "EEmployees_List.fr3"})
        QVERIFY(QFile::copy(Src + QLatin1String(Name), AppPath() + QStringLiteral("Reports/") + QLatin1String(Name)));
    QImage Photo(120, 150, QImage::Format_RGB32);
    Photo.fill(Qt::darkCyan);
    FPhoto = S.Tmp.filePath(QStringLiteral("face.png"));
    QVERIFY(Photo.save(FPhoto));
    QImage Logo(80, 40, QImage::Format_RGB32);
    Logo.fill(Qt::darkRed);
    FLogo = S.Tmp.filePath(QStringLiteral("logo.png"));
    QVERIFY(Logo.save(FLogo));
    // Item 1 must stay the first firm: tests accept the picker without choosing a row and expect
    // Noor Co.
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Lists (List_Id, Item_Id, Name_a, Name_e) VALUES (6, 1, 'شركة النور', 'Noor Co')")));
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Lists (List_Id, Item_Id, Name_a, Name_e) VALUES (6, 2, 'شركة الأمل', 'Amal Co')")));
    Employee(1, QStringLiteral("Ali Hassan"), QStringLiteral("علي حسن"), 1, 1);
    Employee(2, QStringLiteral("Alia Omar"), QStringLiteral("علياء عمر"), 1, 2);
    Employee(3, QStringLiteral("Sami Noor"), QStringLiteral("سامي نور"), 2, 1);
    // The number returned for the group goes into the clerk's row. Both rows carry 8 | 32 = 40,
    // and the reprint and delete tests rely on the rights this leaves out.
    const int G = S.AddRow(0, QStringLiteral("Clerks"), QString(), 0, 8 | 32); // add and edit, no delete, no print
    QVERIFY(S.AddRow(G, QStringLiteral("clerk"), QStringLiteral("c1"), 0, 8 | 32));
}

void tst_Employees::cleanupTestCase()
{
    S.Stop();
    FBoxes.reset();
}

// Runs before each test and each data row. The administrator logs in again because the reprint and
// delete tests can leave the clerk logged in, and the logo path is written again because the card
// test points it at a file that does not exist.
void tst_Employees::init()
{
    QVERIFY(S.LoginAdmin());
    FBoxes->Clear();
    FBoxes->Answers.clear();
    WriteIniValue(QStringLiteral("RepLogo"), QStringLiteral("Picture"), FLogo);
}

// Runs after a failed test too. A failed check returns from the test at once, so closing forms and
// resetting the direction belong here and not at the end of a test.
void tst_Employees::cleanup()
{
    // Deletes the window that holds the form, and the form goes with it. Another entry inside the
    // same window then reads as null and is skipped.
    for (const QPointer<QWidget> &W : FOpen)
        if (W)
            delete W->window();
    FOpen.clear();
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Inserts one employee with contract type 1. The names are placed straight into the SQL text, so
// they must not hold a single quote. A failed insert is recorded as a failure, but QVERIFY returns
// only from this helper and the calling test runs on.
void tst_Employees::Employee(qint64 Id, const QString &NameE, const QString &NameA, int Religion, int Firm, int Count, int Exp)
{
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Employees (Emp_id, Name_e, Name_a, Religion, Firm_id, Contract_type, Print_count, Exp_date)"
                                         " VALUES (%1, '%2', '%3', %4, %5, 1, %6, %7)")
                              .arg(Id).arg(NameE, NameA).arg(Religion).arg(Firm)
                              .arg(Count < 0 ? QStringLiteral("NULL") : QString::number(Count)).arg(Exp)));
}

// Prints a report to a PDF in the temporary folder and returns its path, or an empty string if
// printing fails. Callers first run the form's own print method, which loads the report. For the
// employee card, the first PDF after that belongs to the count already made when the card was
// shown.
QString tst_Employees::Pdf(TfrxReport &R, const QString &Name)
{
    const QString File = S.Tmp.filePath(Name);
    QPrinter P(QPrinter::HighResolution);
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(File);
    return R.PrintTo(P) ? File : QString();
}

void tst_Employees::newEmployeeGetsItsNumberAndItems()
{
    RegisterListOpeners();
    QVERIFY(HasMenuOpener(QStringLiteral("mEmployeeDate1")));
    // Number 0 asks for a new employee: the data set opens in insert state and already carries its
    // number.
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 0);
    QVERIFY(F);
    FOpen << F;
    QCOMPARE(F->db->State(), dsInsert);
    const qint64 Id = F->db->FieldByName(QStringLiteral("Emp_id"))->AsLargeInt();
    // Numbers 1 to 3 are taken by initTestCase, so a new number is 4 or more.
    QVERIFY(Id >= 4);
    // A card can be printed only once the employee is saved; the button is checked again after the
    // save below.
    QVERIFY(!F->btnPrint->isEnabled());
    F->db->FieldByName(QStringLiteral("Name_e"))->SetAsString(QStringLiteral("New Person"));
    // A coded column through the list picker.
    WhenModal<QDialog>([](QDialog *D) { D->accept(); });
    QPushButton *Firm = F->findChild<QPushButton *>(QStringLiteral("btnFirm_id"));
    QVERIFY(Firm);
    // click() returns only after the picker has closed, so the step that accepts the dialog has to
    // be queued before it.
    Firm->click();
    QCOMPARE(F->xFirmName->text(), QStringLiteral("Noor Co"));
    // The card type too: the list that keeps its items while employees hold them.
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Lists (List_Id, Item_Id, Name_a, Name_e) VALUES (8, 1, 'دائم', 'Permanent')")));
    WhenModal<QDialog>([](QDialog *D) { D->accept(); });
    F->findChild<QPushButton *>(QStringLiteral("btnCard_type"))->click();
    QCOMPARE(F->xCardTypeName->text(), QStringLiteral("Permanent"));
    F->btnSave->Click();
    QCOMPARE(FBoxes->Count(), 0);
    // Asks the server and not the form, so the value is known to have been saved.
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Firm_id"), QStringLiteral("Emp_id=%1").arg(Id)),
             QStringLiteral("1"));
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Card_type"), QStringLiteral("Emp_id=%1").arg(Id)),
             QStringLiteral("1"));
    QVERIFY(F->btnPrint->isEnabled());
    // Printed twice as saved: the form keeps showing its new employee, with
    // the count the server stored, and the second card is that employee's.
    TfrxPreview Preview;
    // With a preview of the test's own, b_Click returns without a preview window to close. The
    // saved-from-preview test leaves this out and has to answer that window.
    F->frxReport->SetPreview(&Preview);
    auto *Name = F->findChild<QLineEdit *>(QStringLiteral("xName_e"));
    // Each round shows the card once and writes one PDF. The showing raises the count and the
    // first PDF adds nothing, so round 1 ends at 1 and round 2 at 2, not at 2 and 4.
    for (int Printed = 1; Printed <= 2; ++Printed) {
        QVERIFY(F->b_Click());
        const QString File = Pdf(*F->frxReport, QStringLiteral("new%1.pdf").arg(Printed));
        QVERIFY2(!File.isEmpty(), qPrintable(FBoxes->LastText()));
        QVERIFY(Run(QStringLiteral("pdftotext"), {File, QStringLiteral("-")}).contains(QStringLiteral("New Person")));
        QCOMPARE(FBoxes->Count(), 0);
        QCOMPARE(F->db->FieldByName(QStringLiteral("Emp_id"))->AsLargeInt(), Id);
        QCOMPARE(Name->text(), QStringLiteral("New Person"));
        QCOMPARE(F->xFirmName->text(), QStringLiteral("Noor Co"));
        QCOMPARE(F->findChild<QLineEdit *>(QStringLiteral("xPrint_count"))->text(), QString::number(Printed));
        QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("Emp_id=%1").arg(Id)),
                 QString::number(Printed));
    }
    // Preview is a local that dies when the test returns, while the form lives until cleanup, so
    // the report must let go of it first.
    F->frxReport->SetPreview(nullptr);
    // The count shown after printing must not remain in the form as an unsaved change.
    QCOMPARE(F->db->ChangeCount(), 0);
}

void tst_Employees::itemNamesFollowTheRecord_data() { LanguageRows(); }

// The names beside the coded columns are the form's own: looked up from the
// ids the record holds when it opens, and back to them after Cancel.
void tst_Employees::itemNamesFollowTheRecord()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 2); // no names given: firm 2
    QVERIFY(F);
    FOpen << F;
    const QString Amal = Rtl ? QStringLiteral("شركة الأمل") : QStringLiteral("Amal Co");
    QCOMPARE(F->xFirmName->text(), Amal);
    QCOMPARE(F->xJobIDName->text(), QString()); // no job
    WhenModal<QDialog>([](QDialog *D) { D->accept(); }); // the first firm
    F->findChild<QPushButton *>(QStringLiteral("btnFirm_id"))->click();
    QCOMPARE(F->xFirmName->text(), Rtl ? QStringLiteral("شركة النور") : QStringLiteral("Noor Co"));
    // The picker has changed the firm from 2 to 1 but nothing is saved. Cancel must bring back
    // both the id and the name beside it, which is not a field of the record.
    F->btnCancel->Click();
    QCOMPARE(F->db->FieldByName(QStringLiteral("Firm_id"))->AsInteger(), 2);
    QCOMPARE(F->xFirmName->text(), Amal);
}

// Dates are typed as yyyy-mm-dd and kept as yyyymmdd numbers; an emptied
// date is stored as null, a date that does not exist is refused.
void tst_Employees::datesAreTypedWithTheirMask()
{
    QVERIFY(ExecServerSQL(QStringLiteral("UPDATE Employees SET Exp_date=20260105 WHERE Emp_id=1")));
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 1);
    QVERIFY(F);
    FOpen << F;
    auto *Ed = F->findChild<Tk11dbEdit *>(QStringLiteral("xExp_date"));
    QVERIFY(Ed);
    // In a Qt mask # takes an optional digit or sign, and the part after the semicolon is the
    // character drawn for an empty place.
    QCOMPARE(Ed->inputMask(), QStringLiteral("####-##-##;_"));
    QCOMPARE(Ed->text(), QStringLiteral("2026-01-05"));
    // Reads the server afresh at each call, so a refused date can be seen not to have been
    // written.
    const auto Stored = [] {
        return MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Exp_date"), QStringLiteral("Emp_id=1"));
    };
    // Empties the box, then types from its start. The cursor steps over the dashes, so 20270304
    // becomes 2027-03-04. An empty text only clears the date.
    const auto Type = [Ed](const QString &Text) {
        Ed->selectAll();
        QTest::keyClick(Ed, Qt::Key_Delete);
        Ed->setCursorPosition(0);
        QTest::keyClicks(Ed, Text);
    };
    Type(QStringLiteral("20270230"));
    QCOMPARE(F->db->State(), dsEdit);
    F->btnSave->Click();
    QCOMPARE(FBoxes->LastText(), QStringLiteral("Not a valid date: 2027-02-30"));
    // A refused save leaves the record in edit state, and the next date is typed into that same
    // edit.
    QCOMPARE(F->db->State(), dsEdit);
    QCOMPARE(Stored(), QStringLiteral("20260105"));
    Type(QStringLiteral("20270304"));
    F->btnSave->Click();
    QCOMPARE(F->db->State(), dsBrowse);
    QCOMPARE(Stored(), QStringLiteral("20270304"));
    Type(QString());
    F->btnSave->Click();
    QCOMPARE(F->db->State(), dsBrowse);
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Employees"), QStringLiteral("Emp_id=1 AND Exp_date IS NULL")), 1);
    // text() leaves out the empty places of the mask but keeps its dashes, so an empty date reads
    // as two dashes and not as an empty string.
    QCOMPARE(Ed->text(), QStringLiteral("--"));
}

// A name longer than its 50 characters shows at once what is stored, with
// no blank left where it was cut; a date typed with an Arabic keyboard's
// digits is that date.
void tst_Employees::namesAndDigitsAreKeptAsShown()
{
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 1);
    QVERIFY(F);
    FOpen << F;
    F->show();
    auto *Name = F->findChild<Tk11dbEdit *>(QStringLiteral("xName_a"));
    auto *Exp = F->findChild<Tk11dbEdit *>(QStringLiteral("xExp_date"));
    QVERIFY(Name && Exp);
    // 48 letters, two blanks, then the rest of a 68-character name.
    const QString Kept = QString(48, QChar(0x0633));
    Name->setFocus();
    Name->selectAll();
    // The 50-character cut keeps the 48 letters and both blanks; the blanks at the end then go
    // too, which leaves the 48 letters of Kept.
    QApplication::clipboard()->setText(Kept + QStringLiteral("  عبد الرحمن الحسين"));
    QTest::keyClick(Name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Name->text(), Kept);
    Exp->setFocus();
    Exp->selectAll();
    QTest::keyClick(Exp, Qt::Key_Delete);
    Exp->setCursorPosition(0);
    // keyClicks turns each character into Latin-1 and would lose these digits, so each one is sent
    // as the text of a key event.
    for (const QChar C : QStringLiteral("٢٠٢٧٠٣٠٤"))
        QTest::sendKeyEvent(QTest::Click, Exp, Qt::Key_unknown, QString(C), Qt::NoModifier);
    F->btnSave->Click();
    QCOMPARE(FBoxes->Count(), 0);
    // The stored name must equal the text the box showed before the save: nothing more is cut on
    // the way to the server.
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Name_a"), QStringLiteral("Emp_id=1")), Kept);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Exp_date"), QStringLiteral("Emp_id=1")),
             QStringLiteral("20270304"));
}

// Scanner and camera buttons of a photo open the capture windows; leaving
// them with Cancel stores nothing.
void tst_Employees::captureButtonsOpenTheirWindows()
{
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 0);
    QVERIFY(F);
    FOpen << F;
    QStringList Seen;
    for (const char *Button : {"btnScan1", "btnCamera1"}) {
        auto *B = F->findChild<Tk11BitBtn *>(QLatin1String(Button));
        QVERIFY2(B && B->isEnabled(), Button);
        // Queued again for each button, since each click opens a dialog of its own. The class name
        // tells which window came up, and reject() leaves it as Cancel does.
        WhenModal<QDialog>([&Seen](QDialog *D) {
            Seen << QString::fromLatin1(D->metaObject()->className());
            D->reject();
        });
        B->Click();
    }
    QCOMPARE(Seen, (QStringList{QStringLiteral("TScanForm"), QStringLiteral("TCamCaptureForm")}));
    QVERIFY(F->db->FieldByName(QStringLiteral("EMp_Image1"))->IsNull());
}

// The photo stored here for employee 3 remains on the server, and the card test that follows
// counts it among the card's pictures.
void tst_Employees::photosAreCheckedAndStored()
{
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 3);
    QVERIFY(F);
    FOpen << F;
    // The name ends in .png but the content is text, so a check of the extension alone would let
    // it through.
    const QString NotPicture = S.Tmp.filePath(QStringLiteral("notes.png"));
    QFile T(NotPicture);
    QVERIFY(T.open(QIODevice::WriteOnly));
    T.write("this is text, not a picture");
    // Closing writes the buffered text to disk before LoadPhoto reads the file.
    T.close();
    GuardSlot([&] { F->LoadPhoto(1, NotPicture); });
    QCOMPARE(FBoxes->LastText(), QStringLiteral("The file is not a picture"));
    // The refused file must not put the record into edit state or reach the server.
    QCOMPARE(F->db->State(), dsBrowse);
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Employees"), QStringLiteral("Emp_id=3 AND EMp_Image1 IS NULL")), 1);
    GuardSlot([&] { F->LoadPhoto(1, FPhoto); });
    // No Save is pressed in between: LoadPhoto itself stores the picture on the server.
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Employees"), QStringLiteral("Emp_id=3 AND EMp_Image1 IS NOT NULL")), 1);
    QVERIFY(F->Image1->pixmap().width() > 0);
}

void tst_Employees::cardPrintsWithPhotoAndLogoAndCounts()
{
    // Employee 3 has a photo only after photosAreCheckedAndStored has run. Run alone, this test
    // would find one picture fewer on the card.
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 3);
    QVERIFY(F);
    FOpen << F;
    TfrxPreview Preview;
    F->frxReport->SetPreview(&Preview);
    QVERIFY(F->b_Click());
    const QString File = Pdf(*F->frxReport, QStringLiteral("card.pdf"));
    QVERIFY(!File.isEmpty());
    const QString Text = Run(QStringLiteral("pdftotext"), {File, QStringLiteral("-")});
    QVERIFY2(Text.contains(QStringLiteral("Sami Noor")) && Text.contains(QStringLiteral("No. 3")), qPrintable(Text));
    // Logo and photo: two pictures on the card (the second photo is empty).
    const QString Images = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), File});
    // pdfimages -list prints two heading lines and then one line for each picture: four lines less
    // two are the logo and the photo.
    QCOMPARE(Images.split(u'\n', Qt::SkipEmptyParts).size() - 2, 2);
    // Counted once, as the PDF was written.
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("Emp_id=3")),
             QStringLiteral("1"));
    // The open form shows the server's new count without being opened again.
    QCOMPARE(F->db->FieldByName(QStringLiteral("Print_count"))->AsInteger(), 1);
    // A logo path that does not exist: the card prints without it.
    WriteIniValue(QStringLiteral("RepLogo"), QStringLiteral("Picture"), S.Tmp.filePath(QStringLiteral("gone.png")));
    QVERIFY(F->b_Click());
    const QString File2 = Pdf(*F->frxReport, QStringLiteral("card2.pdf"));
    // Three lines less the two of the heading: only the photo is left.
    QCOMPARE(Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), File2}).split(u'\n', Qt::SkipEmptyParts).size() - 2, 1);
    F->frxReport->SetPreview(nullptr);
}

void tst_Employees::cardSavedFromThePreviewCountsEachFile_data() { LanguageRows(); }

// The card leaves the program as PDF files saved from the preview window:
// showing it counts it once, and the first file saved is that count's; each
// further file is counted and logged once.
void tst_Employees::cardSavedFromThePreviewCountsEachFile()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Each language gets an employee of its own, so both rows start from a print count of 0 and an
    // empty log.
    const qint64 Id = Rtl ? 811 : 810;
    Employee(Id, QStringLiteral("Export Card"), QStringLiteral("كارت"), 1, 1);
    const QString Where = QStringLiteral("Emp_id=%1").arg(Id);
    // Auto_No narrows the log to this employee, so prints logged by other tests do not count.
    const QString Logged = QStringLiteral("Op_Table=64 AND OP_Remarks='Employee Printed' AND Auto_No=%1").arg(Id);
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, Id);
    QVERIFY(F);
    FOpen << F;
    const QStringList Files = {S.Tmp.filePath(QStringLiteral("saved%1a.pdf").arg(Id)),
                               S.Tmp.filePath(QStringLiteral("saved%1b.pdf").arg(Id))};
    QString CountWhileShown;
    // Runs while b_Click is still waiting in the preview window. Capturing the locals by reference
    // holds because b_Click returns only after the window is closed at the end of this step.
    WhenModal<TfrxPreviewForm>([&](TfrxPreviewForm *P) {
        // Read before any file is saved, so it shows what the display of the card alone has
        // counted.
        CountWhileShown = MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), Where);
        QToolButton *Pdf = nullptr;
        for (QToolButton *B : P->findChildren<QToolButton *>())
            if (B->text() == QLatin1String("PDF"))
                Pdf = B;
        for (const QString &File : Files) {
            // Queued before the click, because the click on PDF does not return until the file
            // dialog is closed. The path is captured by value, one for each round.
            WhenModal<QFileDialog>([File](QFileDialog *D) {
                auto *Name = D->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                Name->setText(File);
                QTest::keyClick(Name, Qt::Key_Return);
            });
            if (Pdf)
                QTest::mouseClick(Pdf, Qt::LeftButton);
        }
        // Closes the preview, which lets b_Click return to the test.
        P->reject();
    });
    QVERIFY(F->b_Click());
    QCOMPARE(CountWhileShown, QStringLiteral("1"));
    for (const QString &File : Files)
        QVERIFY2(Run(QStringLiteral("pdftotext"), {File, QStringLiteral("-")}).contains(QStringLiteral("Export Card")), qPrintable(File));
    // Showing the card counts 1, the first file adds nothing and the second adds 1. The log
    // follows the same rule and also holds two entries.
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), Where), QStringLiteral("2"));
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("secLog"), Logged), 2);
    QCOMPARE(F->db->FieldByName(QStringLiteral("Print_count"))->AsInteger(), 2);
    QCOMPARE(FBoxes->Count(), 0);
}

// Each row gives the count and expiry before printing, who prints, and the message and count
// expected afterwards. An empty message means that no box is shown, and CountAfter equal to Count
// means that nothing was counted.
void tst_Employees::reprintRuleAndMissingReport_data()
{
    QTest::addColumn<int>("Count"); // -1: empty
    QTest::addColumn<int>("Exp");
    QTest::addColumn<bool>("Clerk"); // no print right
    QTest::addColumn<bool>("MissingReport");
    QTest::addColumn<QString>("Message");
    QTest::addColumn<QString>("CountAfter");
    QTest::addColumn<bool>("Rtl");
    const QString Refused = QStringLiteral("You don't have permision to act this task");
    // All three conditions for a refusal meet here: the card was printed before, it expires after
    // today, and the user has no print right. The rows that print each lift one of them.
    QTest::newRow("not expired, no print right: refused") << 2 << Tomorrow() << true << false << Refused << "2" << false;
    QTest::newRow("refused in Arabic") << 2 << Tomorrow() << true << false << QStringLiteral("ليس لديك الصلاحية لاداء هذه الوظيفة")
                                       << "2" << true;
    // Only a reprint before expiry needs the print right.
    QTest::newRow("expires today, no print right: prints") << 2 << Today() << true << false << QString() << "3" << false;
    // Employee() writes -1 as NULL. An empty count is treated as 0, so this is a first print and
    // the count becomes 1.
    QTest::newRow("empty count, no print right: prints") << -1 << Tomorrow() << true << false << QString() << "1" << false;
    QTest::newRow("not expired, print right: prints") << 2 << Tomorrow() << false << false << QString() << "3" << false;
    // A missing report is silent: no box, no card, and the count stays at 2.
    QTest::newRow("report missing") << 2 << Today() << false << true << QString() << "2" << false;
}

void tst_Employees::reprintRuleAndMissingReport()
{
    QFETCH(int, Count);
    QFETCH(int, Exp);
    QFETCH(bool, Clerk);
    QFETCH(bool, MissingReport);
    QFETCH(QString, Message);
    QFETCH(QString, CountAfter);
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Static, because the test function is called anew for each row. The rows get 501, 502 and so
    // on, clear of the fixed numbers used by other tests.
    static int Next = 500;
    const int Id = ++Next;
    Employee(Id, QStringLiteral("Reprint"), QStringLiteral("ر"), 1, 1, Count, Exp);
    // The clerk logs in only after the employee has been inserted under the administrator's login.
    if (Clerk)
        QVERIFY(S.LoginAs(QStringLiteral("clerk"), QStringLiteral("c1")));
    const QString Report = AppPath() + QStringLiteral("Reports/Employees.fr3");
    if (MissingReport)
        QVERIFY(QFile::rename(Report, Report + QStringLiteral(".bak")));
    // A leftover planted in the temporary folder: b_Click must clear it whether the card prints,
    // is refused or has no report.
    QFile Stray(TempPath() + QStringLiteral("stray.tmp"));
    QVERIFY(QDir().mkpath(TempPath()) && Stray.open(QIODevice::WriteOnly));
    Stray.close();
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, Id);
    QVERIFY(F);
    FOpen << F;
    TfrxPreview Preview;
    F->frxReport->SetPreview(&Preview);
    bool Shown = false;
    // Shown stays false if b_Click ends without returning a value.
    GuardSlot([&] { Shown = F->b_Click(); });
    // The rule is decided before the card shows: a refused one shows and
    // writes nothing; one shown is counted, and its first PDF is that count's.
    QString Written;
    if (Shown)
        Written = Pdf(*F->frxReport, QStringLiteral("reprint%1.pdf").arg(Id));
    // Put back before any check, because a failed check would return at once and leave the later
    // tests without the report.
    if (MissingReport)
        QVERIFY(QFile::rename(Report + QStringLiteral(".bak"), Report));
    // The card shows exactly when no message is expected and the report is there.
    QCOMPARE(Shown, !MissingReport && Message.isEmpty());
    QCOMPARE(!Written.isEmpty(), Message.isEmpty() && !MissingReport);
    QCOMPARE(QFile::exists(S.Tmp.filePath(QStringLiteral("reprint%1.pdf").arg(Id))), !Written.isEmpty());
    QCOMPARE(FBoxes->LastText(), Message);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("Emp_id=%1").arg(Id)),
             CountAfter);
    QVERIFY(!QFile::exists(TempPath() + QStringLiteral("stray.tmp"))); // emptied in every case
    F->frxReport->SetPreview(nullptr);
}

// Two connections count prints of the same card at the same time. If a count were read, raised and
// written back in separate steps, two stations could both read 7 and both write 8, and the total
// would fall short of 50.
void tst_Employees::twoWorkstationsPrintingBothCount()
{
    Employee(700, QStringLiteral("Busy"), QStringLiteral("ب"), 1, 1);
    const quint16 Port = S.Server->TcpPort();
    const QString Pass = S.Server->AdminPassword();
    std::atomic<int> Failures{0};
    auto Station = [&] {
        // Each thread has its own connection and its own login; only the atomic failure counter is
        // shared.
        TRawClient C;
        if (!C.Connect(Port) ||
            !C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(Pass)})
                 .value(QLatin1String("result")).toBool()) {
            // A station that cannot log in counts as one failure and makes no calls.
            ++Failures;
            return;
        }
        // Each station makes 25 calls, and 0 is the answer for success. An answer without a number
        // is read as -1, so it counts as a failure too.
        for (int I = 0; I < 25; ++I)
            if (C.Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {0, 700.0, QString(), true}).value(QLatin1String("result")).toInt(-1) != 0)
                ++Failures;
    };
    std::thread A(Station), B(Station);
    // Both threads use locals of this function by reference, so they must end before it returns
    // and before the counter is read.
    A.join();
    B.join();
    QCOMPARE(Failures.load(), 0);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("Emp_id=700")),
             QStringLiteral("50"));
}

void tst_Employees::listFiltersAreBound_data()
{
    QTest::addColumn<int>("Religion");
    QTest::addColumn<int>("Firm");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Expected"); // ids, sorted
    QTest::newRow("everyone") << 0 << 0 << QString() << QStringLiteral("1,2,3");
    QTest::newRow("religion and firm") << 1 << 2 << QString() << QStringLiteral("2");
    // The star stands for any ending, so both Ali Hassan and Alia Omar match.
    QTest::newRow("name begins") << 0 << 0 << QStringLiteral("Ali*") << QStringLiteral("1,2");
    // Taken as a plain value, this text matches no name. Placed into the SQL text, its OR
    // condition would be true for every row and list everyone.
    QTest::newRow("quote in the name") << 0 << 0 << QStringLiteral("x' OR '1'='1") << QString();
}

void tst_Employees::listFiltersAreBound()
{
    QFETCH(int, Religion);
    QFETCH(int, Firm);
    QFETCH(QString, Name);
    QFETCH(QString, Expected);
    TEmpList *L = ShowEmpList();
    QVERIFY(L);
    FOpen << L;
    // An id of 0 leaves the filter open, as the row "everyone" shows.
    L->SetFilter(QStringLiteral("xReligionID"), Religion, QString());
    L->SetFilter(QStringLiteral("xFirmID"), Firm, QString());
    L->xEMpName->setText(Name);
    L->btnSearch->Click();
    QStringList Ids;
    // Other tests leave employees with higher numbers on the server, so only the three fixed ones
    // are compared.
    for (L->db->First(); !L->db->Eof(); L->db->Next())
        if (L->db->FieldByName(QStringLiteral("Emp_id"))->AsLargeInt() <= 3)
            Ids << L->db->FieldByName(QStringLiteral("Emp_id"))->AsString();
    // Sorted as text, which is also number order for these one-digit ids.
    Ids.sort();
    QCOMPARE(Ids.join(u','), Expected);
    // With a single row found, the data set still stands on it after the loop, so the joined firm
    // name can be read.
    if (Expected == QLatin1String("2"))
        QCOMPARE(L->db->FieldByName(QStringLiteral("FirmsE"))->AsString(), QStringLiteral("Amal Co"));
    // An id typed as text selects nothing and breaks nothing.
    L->ClearFilters();
    L->Filter(QStringLiteral("xJobId"))->Value->setText(QStringLiteral("abc"));
    L->btnSearch->Click();
    QVERIFY(L->db->Active());
    QCOMPARE(L->db->RecordCount(), 0);
}

void tst_Employees::contractPickerFollowsTheLanguage()
{
    for (const bool Rtl : {false, true}) {
        QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        TEmpList *L = ShowEmpList();
        QVERIFY(L);
        FOpen << L;
        // Picks the second item by its id, so the result does not depend on where the dialog
        // opens.
        WhenModal<TGeneralSearch>([](TGeneralSearch *D) {
            D->db->Locate(QStringLiteral("Item_Id"), 2);
            D->btnOk->Click();
        });
        L->findChild<QPushButton *>(QStringLiteral("btn_xcontract"))->click();
        // The filter keeps two things: Value holds the id that is searched for, and Shown the name
        // in the interface language.
        QCOMPARE(L->Filter(QStringLiteral("xcontract"))->Value->text(), QStringLiteral("2"));
        QCOMPARE(L->Filter(QStringLiteral("xcontract"))->Shown->text(), Rtl ? QStringLiteral("منتهي") : QStringLiteral("Ended"));
    }
}

void tst_Employees::deleteAsksAndReportsRefusal()
{
    Employee(800, QStringLiteral("Leaving"), QStringLiteral("م"), 1, 1);
    // A user without the delete right: asked, refused by the server, told.
    QVERIFY(S.LoginAs(QStringLiteral("clerk"), QStringLiteral("c1")));
    TEmpList *L = ShowEmpList();
    QVERIFY(L);
    FOpen << L;
    QVERIFY(L->db->Locate(QStringLiteral("Emp_id"), 800));
    // One answer is enough: the first box is the question and the second only reports the refusal.
    FBoxes->Answers = {true};
    L->btnDelete->Click();
    QCOMPARE(FBoxes->Count(), 2);
    QCOMPARE(FBoxes->Shown[0].Kind, mkQuestion);
    QVERIFY(!FBoxes->LastText().isEmpty());
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Employees"), QStringLiteral("Emp_id=800")), 1);
    // The administrator: No keeps it, Yes deletes it; the row stays listed until the next search.
    QVERIFY(S.LoginAdmin());
    // The same list stays open across the change of login and still stands on employee 800, so the
    // next clicks on Delete mean the same row.
    FBoxes->Clear();
    FBoxes->Answers = {false};
    L->btnDelete->Click();
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Employees"), QStringLiteral("Emp_id=800")), 1);
    FBoxes->Answers = {true};
    L->btnDelete->Click();
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Employees"), QStringLiteral("Emp_id=800")), 0);
    QVERIFY(L->db->Locate(QStringLiteral("Emp_id"), 800));
    L->btnSearch->Click();
    QVERIFY(!L->db->Locate(QStringLiteral("Emp_id"), 800));
}

void tst_Employees::listPrintsInBothDirections_data() { LanguageRows(); }

void tst_Employees::listPrintsInBothDirections()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    TEmpList *L = ShowEmpList();
    QVERIFY(L);
    FOpen << L;
    TfrxPreview Preview;
    L->frxReport->SetPreview(&Preview);
    QVERIFY(L->PrintClick());
    // Each direction has a report file of its own, chosen when printing starts.
    QCOMPARE(L->frxReport->FileName, AppPath() + QStringLiteral("Reports/") + (Rtl ? "Employees_List.fr3" : "EEmployees_List.fr3"));
    // Mirrored for the right-to-left list: the number column moves to the right edge.
    auto *Num = dynamic_cast<TfrxView *>(L->frxReport->FindObject(QStringLiteral("H0")));
    QVERIFY(Num);
    QCOMPARE(Num->Left > 600, Rtl);
    const QString File = Pdf(*L->frxReport, Rtl ? QStringLiteral("list-ar.pdf") : QStringLiteral("list-en.pdf"));
    QVERIFY(!File.isEmpty());
    const QString Text = Run(QStringLiteral("pdftotext"), {File, QStringLiteral("-")});
    if (Rtl) {
        // The PDF holds shaped Arabic letters; their plain forms compare.
        const QString Plain = Text.normalized(QString::NormalizationForm_KC);
        QVERIFY2(Plain.contains(QStringLiteral("قائمة الموظفين")) && Plain.contains(QStringLiteral("سامي نور")) &&
                     Plain.contains(QStringLiteral("شركة الأمل")),
                 qPrintable(Plain));
    } else {
        QVERIFY2(Text.contains(QStringLiteral("Employee List")) && Text.contains(QStringLiteral("Sami Noor")) &&
                     Text.contains(QStringLiteral("Amal Co")),
                 qPrintable(Text));
    }
    L->frxReport->SetPreview(nullptr);
    // A missing report file: nothing shown, nothing said.
    const QString Report = AppPath() + QStringLiteral("Reports/") + TEmpList::ReportFileName();
    QVERIFY(QFile::rename(Report, Report + QStringLiteral(".bak")));
    FBoxes->Clear();
    // Kept in a variable so that the report gets its name back before a failed check can end the
    // test.
    const bool Shown = L->PrintClick();
    QVERIFY(QFile::rename(Report + QStringLiteral(".bak"), Report));
    QVERIFY(!Shown);
    QCOMPARE(FBoxes->Count(), 0);
}

void tst_Employees::listGridFollowsTheLanguage_data() { LanguageRows(); }

void tst_Employees::listGridFollowsTheLanguage()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    TEmpList *L = ShowEmpList();
    QVERIFY(L);
    FOpen << L;
    L->window()->resize(1100, 600);
    // The clicks below need real cell positions, which the grid has only once its window is on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(L->window()));
    TsDBGridMod *G = L->G;
    QCOMPARE(G->objectName(), QStringLiteral("G"));
    QCOMPARE(G->Columns().Count(), 9);
    // The name columns show the interface language's names under its titles.
    QCOMPARE(G->Columns()[1]->FieldName(), Rtl ? QStringLiteral("Name_a") : QStringLiteral("Name_e"));
    QCOMPARE(G->Columns()[3]->FieldName(), Rtl ? QStringLiteral("FirmsA") : QStringLiteral("FirmsE"));
    QCOMPARE(G->Columns()[1]->Title()->Caption(), Rtl ? QStringLiteral("اسم الموظف") : QStringLiteral("Emp Name"));
    QVERIFY(L->db->Locate(QStringLiteral("Emp_id"), 2));
    // RecNo counts from 1 and the model's rows from 0, so record 2 is row 1.
    const int Row = L->db->RecNo() - 1;
    QCOMPARE(G->model()->index(Row, 1).data().toString(), Rtl ? QStringLiteral("علياء عمر") : QStringLiteral("Alia Omar"));
    QCOMPARE(G->model()->index(Row, 3).data().toString(), Rtl ? QStringLiteral("شركة الأمل") : QStringLiteral("Amal Co"));
    // Read-only: a typed key starts no editor; a click selects the whole row.
    const QRect Cell = G->visualRect(G->model()->index(Row, 1));
    QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, Cell.center());
    QTest::keyClick(G, Qt::Key_X);
    // An editor in a cell would be a line edit inside the viewport.
    QVERIFY(!G->viewport()->findChild<QLineEdit *>());
    QCOMPARE(L->db->State(), dsBrowse);
    // One selected index for each of the nine columns means one whole row and no other.
    QCOMPARE(G->selectionModel()->selectedIndexes().size(), G->Columns().Count());
    // A double click opens that employee.
    QTest::mouseDClick(G->viewport(), Qt::LeftButton, {}, Cell.center());
    TEmpForm *F = nullptr;
    // The double click hands back no pointer, so the form is looked for among the top-level
    // windows, passing over forms already noted in FOpen.
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *E = qobject_cast<TEmpForm *>(W); E && !FOpen.contains(E))
            F = E;
    QVERIFY(F);
    FOpen << F;
    QCOMPARE(F->EmpId(), 2);
}

void tst_Employees::screenshots_data() { LanguageRows(); }

void tst_Employees::screenshots()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QString Tag = QLatin1String(Rtl ? "ar" : "en");
    TEmpList *L = ShowEmpList();
    QVERIFY(L);
    FOpen << L;
    L->window()->resize(1100, 600);
    QVERIFY(L->window()->grab().save(Shots() + QStringLiteral("employee-list-%1.png").arg(Tag)));
    // Employee 3 is the one given a photo by the earlier test, so the picture of the form shows
    // it.
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 3);
    QVERIFY(F);
    FOpen << F;
    F->window()->resize(900, 700);
    QVERIFY(F->window()->grab().save(Shots() + QStringLiteral("employee-form-%1.png").arg(Tag)));
}

// Inside the main window, Exit closes the employee's window or the list's
// child window, never the main window holding it.
void tst_Employees::exitClosesOnlyItsChildWindow()
{
    QMainWindow Main;
    auto *Area = new QMdiArea(&Main);
    Main.setCentralWidget(Area);
    Main.show();
    // From here on the forms open as child windows of this area and not as windows of their own.
    SetMainMdiArea(Area);
    // True when the form was the only child window, its Exit removed that window, and the main
    // window is still visible. A form that did not open gives false before its button is touched.
    const auto Closes = [&](QWidget *Form, Tk11BitBtn *Exit) {
        if (!Form || Area->subWindowList().size() != 1)
            return false;
        Exit->Click();
        // Lets the event loop run for a moment, so that a close finished by a later event is done
        // before the windows are counted.
        QTest::qWait(20);
        return Main.isVisible() && Area->subWindowList().isEmpty();
    };
    TEmpForm *F = ShowEmpForm({}, {}, {}, {}, {}, {}, 1);
    const bool FormClosed = Closes(F, F ? F->btnExit : nullptr);
    TEmpList *L = ShowEmpList();
    const bool ListClosed = Closes(L, L ? L->btnExit : nullptr);
    // The area dies with this function, so it is taken back before the checks, which may return
    // early. The grid test that follows also needs its form to open as a top-level window.
    SetMainMdiArea(nullptr);
    QVERIFY(FormClosed);
    QVERIFY(ListClosed);
}

QTEST_MAIN(tst_Employees)
#include "tst_Employees.moc"
