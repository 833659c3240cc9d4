// The user log and the record log against a real halvero-server: filters by
// user, dates, record and table; who may see whose rows; clearing with and
// without the right; printing through the report engine to PDF in both
// languages.
#include "Client/Source/Core/RecordLog.h"
#include "Client/Source/Core/SelectUser.h"
#include "Client/Source/Core/UserLog.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"
#include "SecurityTestSupport.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <memory>

// Runs Act on the first modal dialog of class T that opens; server calls made
// before the dialog shows run nested event loops, so the timer keeps polling.
template <class T, class F>
static QPointer<QTimer> WhenModal(F Act)
{
    auto *Timer = new QTimer;
    Timer->setInterval(20);
    QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
        // The cast gives null when no modal window is open or when it is of another class; the
        // timer then simply tries again 20 ms later.
        if (auto *D = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Polling stops before Act runs, because Act may start an event loop of its own and
            // would otherwise be called again. Deletion is deferred, as the lambda being executed
            // belongs to this timer.
            Timer->stop();
            Timer->deleteLater();
            Act(D);
        }
    });
    Timer->start();
    // If the dialog does not appear within ten seconds the watch ends by itself. Timer is also the
    // context object, so this call is dropped when the timer is deleted earlier.
    QTimer::singleShot(10000, Timer, [Timer] { Timer->deleteLater(); });
    // The QPointer turns null once the timer is gone, so a caller may delete what it holds at any
    // time.
    return Timer;
}

// One server and one set of log rows serve all the tests, and Qt runs the slots in the order
// declared here. That order matters: clearLogNeedsTheRight removes Alice's rows, so tests that
// count them come before it and the printing test uses Bob's. Each test starts logged in as
// administrator and changes user when it needs narrower rights. A login itself adds a log row,
// which is why later tests check for a minimum and not an exact number.
class tst_UserLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void operationNamesAndMasks_data();
    void operationNamesAndMasks();
    void listsTheUsersRowsOfToday();
    void filtersByUserDatesRecordAndTable();
    void userFilterTakesThePickedUser();
    void ownRowsOnlyWithoutTheRight();
    void clearLogNeedsTheRight();
    void printsThroughTheReportFile_data();
    void printsThroughTheReportFile();
    void recordLogListsOneRecord();
    void logWindowsKeepTheirSize();

private:
    // A closed list gives -1, which keeps a failed search apart from one that found nothing.
    int Rows(TUserLog &L) const { return L.cdsLog->Active() ? L.cdsLog->RecordCount() : -1; }
    static QString PdfText(const QString &Pdf);
    TSecurityServer S;
    // Row ids from AddRow; initTestCase treats 0 as a failed insert.
    int FGroup = 0, FAlice = 0, FBob = 0;
    // Today as the integer date that Log_date holds, so it can be compared with the field
    // directly.
    int FToday = 0;
};

QString tst_UserLog::PdfText(const QString &Pdf)
{
    QProcess P;
    // The final "-" sends the text to standard output. If the tool cannot be run the result is
    // empty, and the checks on the text fail.
    P.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    P.waitForFinished(20000);
    return QString::fromUtf8(P.readAllStandardOutput());
}

void tst_UserLog::initTestCase()
{
    // Start can fail before there is a server object, so the object is tested before its error
    // text is asked for.
    QVERIFY2(S.Start(), S.Server ? qPrintable(S.Server->Error()) : "no server");
    // The reports the program ships, beside the program.
    const QString Src = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/Client/Resources/Reports/");
    // The directory has to exist first, since QFile::copy does not create it.
    QDir().mkpath(AppPath() + QStringLiteral("Reports"));
    for (const char *Name : {"UserLog.fr3", "eUserLog.fr3", "RecordLog.fr3", "eRecordLog.fr3"})
        QVERIFY(QFile::copy(Src + QLatin1String(Name), AppPath() + QStringLiteral("Reports/") + QLatin1String(Name)));
    FToday = DateToDateInt(QDate::currentDate());
    FGroup = S.AddRow(0, QStringLiteral("Staff"), QString(), 0, 0);
    FAlice = S.AddRow(FGroup, QStringLiteral("alice"), QStringLiteral("a1"), 0, 0);       // no log rights
    FBob = S.AddRow(FGroup, QStringLiteral("bob"), QStringLiteral("b1"), 32, 128);         // view and clear
    QVERIFY(FGroup && FAlice && FBob);
    // Logins (security code 32) and table rows written by the client.
    QVERIFY(S.LoginAs(QStringLiteral("alice"), QStringLiteral("a1")));
    // The rows are chosen for the filter tests: record 12 occurs in table 3 and again in table 4
    // below, and record 13 in table 3. Filtering on record 12 therefore finds two rows, and adding
    // table 3 leaves one.
    MethodAdminClient->UpdateLogUser(FAlice, 0, 64, QStringLiteral("Card printed"), 3, 12);
    MethodAdminClient->UpdateLogUser(FAlice, 0, 16, QStringLiteral("Record deleted"), 3, 13);
    QVERIFY(S.LoginAs(QStringLiteral("bob"), QStringLiteral("b1")));
    MethodAdminClient->UpdateLogUser(FBob, 0, 4, QStringLiteral("Card design saved"), 4, 12);
}

void tst_UserLog::cleanupTestCase() { S.Stop(); }

void tst_UserLog::init() { QVERIFY(S.LoginAdmin()); }

// The direction is application-wide. It is reset here and not in the printing test, because a
// failed check leaves a test early while cleanup still runs.
void tst_UserLog::cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

void tst_UserLog::operationNamesAndMasks_data()
{
    QTest::addColumn<int>("OpSecurity");
    QTest::addColumn<int>("OpTable");
    QTest::addColumn<QString>("Name");
    QTest::newRow("login") << 32 << 0 << " Log_in_user";
    // Both codes have a name of their own here; the one for the table operation is used.
    QTest::newRow("table code wins") << 1 << 1 << " Create_Edit_Table";
    QTest::newRow("print") << 0 << 64 << " Print_Report";
    QTest::newRow("group") << 2 << 0 << " Delete_group";
    QTest::newRow("unknown") << 3 << 0 << "";
    // 3 is no known table code, so the name comes from security code 16. The leading space is part
    // of every name found.
    QTest::newRow("unknown table code falls back") << 16 << 3 << " Edit_permissions";
}

void tst_UserLog::operationNamesAndMasks()
{
    QFETCH(int, OpSecurity);
    QFETCH(int, OpTable);
    QFETCH(QString, Name);
    QCOMPARE(LogOperationName(OpSecurity, OpTable), Name);
    // The grid's masks for dates and times.
    QCOMPARE(FormatDigits(20260305, QStringLiteral("####-##-##")), QStringLiteral("2026-03-05"));
    // The mask is filled from the right: 9052145 has seven digits, so the first group gets just
    // the 9. With five digits, as below, the leading group and its colon disappear.
    QCOMPARE(FormatDigits(9052145, QStringLiteral("##:##:##:##")), QStringLiteral("9:05:21:45"));
    QCOMPARE(FormatDigits(52145, QStringLiteral("##:##:##:##")), QStringLiteral("5:21:45"));
}

void tst_UserLog::listsTheUsersRowsOfToday()
{
    TMsgRecorder Rec;
    TUserLog L(nullptr, FAlice);
    QCOMPARE(L.edtUserId->text(), QString::number(FAlice));
    // The window starts with today as its From date, so the first search needs no input.
    QCOMPARE(L.DateFrom, FToday);
    QVERIFY(!L.edtFrom->text().isEmpty());
    L.Search();
    QCOMPARE(Rows(L), 3); // login, print, delete
    for (L.cdsLog->First(); !L.cdsLog->Eof(); L.cdsLog->Next()) {
        QCOMPARE(L.cdsLog->FieldByName("User_name")->AsString(), QStringLiteral("alice"));
        QCOMPARE(L.cdsLog->FieldByName("Log_date")->AsInteger(), FToday);
    }
    QVERIFY(L.cdsLog->Locate("Op_Table", 64));
    QCOMPARE(L.cdsLog->FieldByName("Operation")->AsString(), QStringLiteral(" Print_Report"));
    QCOMPARE(L.cdsLog->FieldByName("Log_date")->DisplayText(), FormatDigits(FToday, QStringLiteral("####-##-##")));
    // Sorting on the operation column orders by the table code.
    L.TitleClick(QStringLiteral("Operation"));
    // The codes of Alice's three rows are 0, 16 and 64, so in ascending order the print row is
    // last.
    L.cdsLog->Last();
    QCOMPARE(L.cdsLog->FieldByName("Op_Table")->AsInteger(), 64);
    // No message box may have appeared on the way; the recorder would have counted it.
    QCOMPARE(Rec.Count(), 0);
}

void tst_UserLog::filtersByUserDatesRecordAndTable()
{
    TMsgRecorder Rec;
    TUserLog L(nullptr, FAlice);
    // Backspace empties a date box; user 0 is everyone.
    QTest::keyClick(L.edtFrom, Qt::Key_Backspace);
    QTest::keyClick(L.edtTo, Qt::Key_Backspace);
    QVERIFY(L.edtFrom->text().isEmpty() && L.DateFrom == 0 && L.DateTo == 0);
    L.edtUserId->setText(QStringLiteral("0"));
    // With empty dates and user 0 nothing is left to filter on, and the condition is an empty
    // string without a "Where".
    QCOMPARE(L.SearchCondition(), QString());
    L.Search();
    const int All = Rows(L);
    QCOMPARE(All, CountRecords(QStringLiteral("secLog"), QString()));
    // Alice's three rows and Bob's two make five; the rest are other logins, whose number depends
    // on the tests run before. The exact total is compared with the server's count above.
    QVERIFY(All >= 7);
    // Record 12 of any table, then of table 3 only.
    L.edtAutoNo->setText(QStringLiteral("12"));
    L.Search();
    QCOMPARE(Rows(L), 2);
    L.edtTableId->setText(QStringLiteral("3"));
    L.Search();
    QCOMPARE(Rows(L), 1);
    QCOMPARE(L.cdsLog->FieldByName("OP_Remarks")->AsString(), QStringLiteral("Card printed"));
    // A range that ends yesterday holds nothing of today.
    L.edtAutoNo->clear();
    // Table 0 means no table filter, just as user 0 means every user.
    L.edtTableId->setText(QStringLiteral("0"));
    L.edtUserId->setText(QString::number(FBob));
    // The text merely has to be non-empty to switch the date filter on; the values used are
    // DateFrom and DateTo, set below.
    L.edtFrom->setText(QStringLiteral("x"));
    L.edtTo->setText(QStringLiteral("x"));
    L.DateFrom = FToday;
    L.DateTo = FToday;
    L.Search();
    // Bob's login and his saved card design. This holds as long as no earlier test logs in as Bob.
    QCOMPARE(Rows(L), 2);
    L.DateFrom = L.DateTo = DateToDateInt(QDate::currentDate().addDays(-1));
    L.Search();
    QCOMPARE(Rows(L), 0);
    // A box that is no whole number: the search fails, the list stays closed.
    L.edtUserId->setText(QStringLiteral("abc"));
    L.Search();
    // The previous search left the list open, so this shows that a failed search closes it and
    // does not keep the old rows on view.
    QVERIFY(!L.cdsLog->Active());
    QCOMPARE(Rec.Count(), 0);
}

void tst_UserLog::userFilterTakesThePickedUser()
{
    TMsgRecorder Rec;
    TUserLog L(nullptr, FAlice);
    // The watch must be set before the click, because the click does not return until the dialog
    // is closed.
    WhenModal<TSelectUser>([this](TSelectUser *P) {
        P->Tree->SelectNodeById(FBob);
        P->accept();
    });
    L.UserButtonClick();
    QCOMPARE(L.edtUserId->text(), QString::number(FBob));
    QCOMPARE(L.edtUserName->text(), QStringLiteral("bob"));
    // Typing in the name box does nothing; Backspace means every user.
    QTest::keyClicks(L.edtUserName, QStringLiteral("zz"));
    QCOMPARE(L.edtUserName->text(), QStringLiteral("bob"));
    QTest::keyClick(L.edtUserName, Qt::Key_Backspace);
    QVERIFY(L.edtUserName->text().isEmpty());
    QCOMPARE(L.edtUserId->text(), QStringLiteral("0"));
    QCOMPARE(Rec.Count(), 0);
    // Esc closes the window from either name box too.
    for (QLineEdit *Box : {static_cast<QLineEdit *>(L.edtUserName), static_cast<QLineEdit *>(L.edtTableName)}) {
        // The window is shown again for each box, since Esc closed it in the previous round.
        L.show();
        QVERIFY(QTest::qWaitForWindowActive(&L));
        Box->setFocus();
        // Focus may arrive later than the call that asks for it, so the test waits before it sends
        // the key.
        QTRY_VERIFY(Box->hasFocus());
        QTest::keyClick(Box, Qt::Key_Escape);
        QTRY_VERIFY(!L.isVisible());
    }
}

void tst_UserLog::ownRowsOnlyWithoutTheRight()
{
    TMsgRecorder Rec;
    QVERIFY(S.LoginAs(QStringLiteral("alice"), QStringLiteral("a1")));
    QVERIFY(!CurrentUserInfo.GViewUserLog);
    // Another user's log: refused.
    bool Aborted = false;
    // The refusal is a message followed by EAbort. Only that type is caught, so another exception
    // would fail the test.
    try {
        ShowUserLog(FBob);
    } catch (const EAbort &) {
        Aborted = true;
    }
    QVERIFY(Aborted);
    QCOMPARE(Rec.LastText(), QStringLiteral("You have no premission to do this task"));
    // Her own: the user filter is locked to her.
    TUserLog L(nullptr, FAlice);
    QVERIFY(L.edtUserId->isReadOnly());
    // Setting the text from code gets past the read-only box and asks for everyone's rows. The
    // search must still return Alice's alone.
    L.edtUserId->setText(QStringLiteral("0"));
    QTest::keyClick(L.edtFrom, Qt::Key_Backspace);
    QTest::keyClick(L.edtTo, Qt::Key_Backspace);
    L.Search();
    // At least three and not exactly three, because the login at the start of this test was logged
    // too.
    QVERIFY(Rows(L) >= 3);
    for (L.cdsLog->First(); !L.cdsLog->Eof(); L.cdsLog->Next())
        QCOMPARE(L.cdsLog->FieldByName("User_id")->AsInteger(), FAlice);
    // A client that builds its own statement still sees no one else's
    // security events: only her rows and the table operations.
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("Peek"), QStringLiteral("Select * From secLog"), QString(), true);
    QVERIFY(D.Active());
    for (D.First(); !D.Eof(); D.Next())
        QVERIFY(D.FieldByName("User_id")->AsInteger() == FAlice || D.FieldByName("Table_ID")->AsInteger() != 0);
    // The restriction must not go too far either: Bob's row for table 4 is a table operation and
    // stays visible to her.
    QVERIFY(D.Locate("User_id;Table_ID", QVariantList{FBob, 4}));
    // Counting is held to the same rule as reading: Bob's logins exist, but the count she gets is
    // 0.
    QCOMPARE(MethodAdminClient->DCount(LetterEncode(QStringLiteral("secLog")),
                                       UrlAndLetterEncode(QStringLiteral("Op_security=32 and User_id=%1").arg(FBob))), 0);
    // Nor through a qualified name or an expression over the password.
    OpenProviderDataSet(&D, QStringLiteral("Peek"), QStringLiteral("Select count(*) as N From main.secLog"), QString(), true);
    // D was open from the query before, so a closed data set means that this statement was
    // refused.
    QVERIFY(!D.Active());
    Rec.Clear();
    OpenProviderDataSet(&D, QStringLiteral("Peek"), QStringLiteral("Select substr(User_pass, 1, 50) as P From secUsers"), QString(), true);
    // Unlike the qualified name, this query is answered, but the password expression comes back
    // empty in each row.
    QVERIFY(D.Active());
    for (D.First(); !D.Eof(); D.Next())
        QVERIFY(D.FieldByName("P")->AsString().isEmpty());
}

void tst_UserLog::clearLogNeedsTheRight()
{
    TMsgRecorder Rec;
    // Alice has no right: the message, and no range is asked.
    QVERIFY(S.LoginAs(QStringLiteral("alice"), QStringLiteral("a1")));
    {
        TUserLog L(nullptr, FAlice);
        L.Search();
        const int Before = Rows(L);
        bool Asked = false;
        // Should the range dialog open after all, it is rejected at once, so the test fails on
        // Asked and does not hang.
        QPointer<QTimer> Watch = WhenModal<TAskForRangeF>([&Asked](TAskForRangeF *R) {
            Asked = true;
            R->reject();
        });
        GuardSlot([&] { L.ClearLogClick(); });
        // 60 ms is three rounds of the 20 ms timer, enough for a dialog that opens late to be
        // noticed.
        QTest::qWait(60);
        // The watch would otherwise live on for up to ten seconds with a reference to the local
        // Asked. If it has already gone the pointer is null and the delete does nothing.
        delete Watch.data();
        QVERIFY(!Asked);
        QCOMPARE(Rec.LastText(), QStringLiteral("You do not have permission to do this task"));
        L.Search();
        QCOMPARE(Rows(L), Before);
    }
    // Bob has it: today's rows of the window's user go.
    QVERIFY(S.LoginAs(QStringLiteral("bob"), QStringLiteral("b1")));
    const QString AliceRows = QStringLiteral("User_id=%1").arg(FAlice);
    // There must be rows to remove, or the zero expected after clearing would prove nothing.
    QVERIFY(CountRecords(QStringLiteral("secLog"), AliceRows) >= 3);
    TUserLog L(nullptr, FAlice);
    // Alice's refusal is still recorded; it is dropped so that the count below concerns Bob's
    // attempt alone.
    Rec.Clear();
    WhenModal<TAskForRangeF>([](TAskForRangeF *R) {
        R->DateFrom = R->DateTo = DateToDateInt(QDate::currentDate());
        R->accept();
    });
    GuardSlot([&] { L.ClearLogClick(); });
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(CountRecords(QStringLiteral("secLog"), AliceRows), 0);
    // Bob is the one logged in, yet his rows stay: clearing follows the user shown in the window,
    // not the current one.
    QVERIFY(CountRecords(QStringLiteral("secLog"), QStringLiteral("User_id=%1").arg(FBob)) > 0);
    // 0 and not -1: the list is open and empty, although this test has not called Search on this
    // window.
    QCOMPARE(Rows(L), 0);
}

void tst_UserLog::printsThroughTheReportFile_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::addColumn<QString>("File");
    QTest::newRow("English") << false << "eUserLog.fr3";
    QTest::newRow("Arabic") << true << "UserLog.fr3";
}

void tst_UserLog::printsThroughTheReportFile()
{
    QFETCH(bool, Arabic);
    QFETCH(QString, File);
    TMsgRecorder Rec;
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    // The layout direction alone selects the report file.
    QCOMPARE(TUserLog::ReportFileName(), File);
    TUserLog L(nullptr, FBob);
    L.Search();
    QVERIFY(Rows(L) >= 2);
    // The cursor is put on the last row because printing walks through the list; the row number
    // compared afterwards shows that it is moved back.
    L.cdsLog->Last();
    const int Bookmark = L.cdsLog->RecNo();
    TfrxPreview Preview;
    L.frxReport->SetPreview(&Preview);
    L.PrintClick();
    QCOMPARE(L.frxReport->FileName, AppPath() + QStringLiteral("Reports/") + File);
    QVERIFY(L.frxReport->PreparedPageCount() >= 1);
    QCOMPARE(L.cdsLog->RecNo(), Bookmark);
    // Controls left disabled would freeze the grid after printing.
    QVERIFY(!L.cdsLog->ControlsDisabled());
    // A picture of the window is saved only when this variable names a directory; an ordinary run
    // skips the block.
    if (const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT"); !Out.isEmpty()) {
        QDir().mkpath(Out);
        L.show();
        QVERIFY(QTest::qWaitForWindowExposed(&L));
        L.grab().save(Out + QStringLiteral("/UserLog_") + (Arabic ? QStringLiteral("a") : QStringLiteral("e")) + QStringLiteral(".png"));
        L.hide();
    }
    const QString Pdf = S.Tmp.filePath(File + QStringLiteral(".pdf"));
    QVERIFY(L.frxReport->ExportToPDF(Pdf));
    const QString Text = PdfText(Pdf);
    QVERIFY2(Text.contains(QStringLiteral("bob")), qPrintable(Text));
    QVERIFY(Text.contains(QStringLiteral("Log_in_user")));
    QVERIFY(Text.contains(QStringLiteral("Card design saved")));
    // A missing report file prints nothing and says nothing.
    QFile::rename(AppPath() + QStringLiteral("Reports/") + File, AppPath() + QStringLiteral("Reports/") + File + ".bak");
    // The pages of the first print are dropped, so the page count of 0 below can only come from
    // the second attempt.
    L.frxReport->Clear();
    L.PrintClick();
    // The file gets its name back before the checks, so a failure there does not leave it missing
    // for later tests.
    QFile::rename(AppPath() + QStringLiteral("Reports/") + File + ".bak", AppPath() + QStringLiteral("Reports/") + File);
    QCOMPARE(L.frxReport->PreparedPageCount(), 0);
    QCOMPARE(Rec.Count(), 0);
    // Preview was declared after L and is destroyed first; the report must not keep a pointer to
    // it.
    L.frxReport->SetPreview(nullptr);
}

void tst_UserLog::recordLogListsOneRecord()
{
    TMsgRecorder Rec;
    QVERIFY(S.LoginAs(QStringLiteral("bob"), QStringLiteral("b1")));
    MethodAdminClient->UpdateLogUser(FBob, 0, 64, QStringLiteral("Printed again"), 3, 77);
    // The same record number in another table: the search for table 3 must leave this row out.
    MethodAdminClient->UpdateLogUser(FBob, 0, 64, QStringLiteral("Other table"), 5, 77);
    TUserLogHistory H(nullptr, 77, 3, QStringLiteral("People"));
    // The history of a record starts without a From date, unlike the user log, which starts with
    // today.
    QVERIFY(H.edtFrom->text().isEmpty());
    QCOMPARE(H.SearchCondition(), QStringLiteral("Where  ([secLog].[Auto_No] =77) and  ([secLog].[table_ID] =3)"));
    H.Search();
    QVERIFY(H.cdsLog->Active());
    QCOMPARE(H.cdsLog->RecordCount(), 1);
    QCOMPARE(H.cdsLog->FieldByName("OP_Remarks")->AsString(), QStringLiteral("Printed again"));
    QCOMPARE(H.cdsLog->FieldByName("Operation")->AsString(), QStringLiteral(" Print_Report"));
    // A From date comes first, introduced by " Where ".
    H.edtFrom->setText(QStringLiteral("x"));
    H.DateFrom = FToday;
    QCOMPARE(H.SearchCondition(),
             QStringLiteral(" Where ([secLog].[Log_Date] >=%1) and  ([secLog].[Auto_No] =77) and  ([secLog].[table_ID] =3)").arg(FToday));
    H.Search();
    // The row was logged today and the comparison is >=, so a From date of today still includes
    // it.
    QCOMPARE(H.cdsLog->RecordCount(), 1);
    // Print to PDF through the English report.
    TfrxPreview Preview;
    H.frxReport->SetPreview(&Preview);
    H.PrintClick();
    QVERIFY(H.frxReport->PreparedPageCount() >= 1);
    const QString Pdf = S.Tmp.filePath(QStringLiteral("record.pdf"));
    QVERIFY(H.frxReport->ExportToPDF(Pdf));
    QVERIFY(PdfText(Pdf).contains(QStringLiteral("Printed again")));
    // Detached for the same reason as in the user log test: Preview goes out of scope before H.
    H.frxReport->SetPreview(nullptr);
    // A record never logged: an empty list.
    TUserLogHistory None(nullptr, 999, 3, QStringLiteral("People"));
    None.Search();
    // Finding nothing is not a failure: the list is open with no rows, where a failed search would
    // leave it closed.
    QVERIFY(None.cdsLog->Active());
    QCOMPARE(None.cdsLog->RecordCount(), 0);
    QCOMPARE(Rec.Count(), 0);
}

// The user log and the record log open again at the size the user left.
void tst_UserLog::logWindowsKeepTheirSize()
{
    // Make is a factory, so the same steps serve both window classes. The result is a bool,
    // because a QVERIFY in here would leave just the lambda and not the test.
    auto Reopened = [](auto Make) {
        QSize Left;
        {
            auto W = Make();
            W->show();
            if (!QTest::qWaitForWindowExposed(W.get()))
                return false;
            // The new size differs from the one the window opened with, so a window that merely
            // comes up at its default size does not pass.
            Left = W->size() - QSize(60, 40);  // the test screen is small
            W->resize(Left);
        }
        // The first window has been destroyed by the end of the block above, so its size must have
        // been stored by then for this one to find it.
        auto Again = Make();
        Again->show();
        return QTest::qWaitForWindowExposed(Again.get()) && Again->size() == Left;
    };
    QVERIFY(Reopened([this] { return std::make_unique<TUserLog>(nullptr, FBob); }));
    QVERIFY(Reopened([] { return std::make_unique<TUserLogHistory>(nullptr, 77, 3, QStringLiteral("People")); }));
}

QTEST_MAIN(tst_UserLog)
#include "tst_UserLog.moc"
