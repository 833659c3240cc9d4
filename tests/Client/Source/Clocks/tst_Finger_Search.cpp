// The attendance search window against a real halvero-server: an employee
// table chosen from the server's catalogue, a pass over a clock of the
// Clocks table through its stand-in program, employees matched by badge as
// a bound value, pictures from a BLOB column and from the archive (fetched
// once), the filter, the table search, and closing; with a picture of the
// window in both languages.
#include "Client/Source/Clocks/Finger_Search.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11_Colors.h"
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/ZkSimulatedClock.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60_Ctrls.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Devices/ClockTestFiles.h"
#include "Platform/Devices/ClockTrans.h"
#include "Platform/Report/ReportTestUtil.h"

#include "Support/FieldList.h"
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

// The tests tell pictures apart by colour: red is stored in Ann's row, blue is the archived one.
// Reading a single pixel of the shown photo is then enough to know whose picture it is.
QByteArray Png(Qt::GlobalColor Colour) { return ReportTest::PngOf(Colour, 8, 8); }

// findText gives -1 for a name that is not offered, which clears the selection, so the comparison
// afterwards catches a missing column. A failing QVERIFY2 returns from this helper but not from
// its caller.
void Pick(QComboBox *C, const QString &Name)
{
    C->setCurrentIndex(C->findText(Name));
    QVERIFY2(C->currentText() == Name, qPrintable(Name));
}

// Reads a column from top to bottom, so comparing the list checks the row order as well as the
// values. Each row needs an item in that column, since the item is used without a null check.
QStringList Column(QTableWidget *G, int Col)
{
    QStringList L;
    for (int R = 0; R < G->rowCount(); ++R)
        L << G->item(R, Col)->text();
    return L;
}

} // namespace

// QtTest runs the slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. They share one server, one Staff table and one clock memory file, and the
// layout direction belongs to the whole application, so a test that changes the memory file or the
// direction sets it back for the tests after it.
class tst_Finger_Search : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableFromTheCatalogue();
    void passMatchesEmployees();
    void archivedPictureFetchedOnce();
    void filterAndTableSearch();
    void closing();
    void tablePicker();
    void progressWhileTransactionsAreProcessed();
    void unreadableLinesReported();
    void pictures();
    void failedClockShown();
    void photoFollowsThePageInView();
    void passShowsItsClockAndStopsOnEsc();
    void readingShowsHowMuchHasCome();
    void portraitKeepsItsShapeAndPlace();
    void styledWhenOpened();

private:
    // Started once for all the tests. Its temporary folder also holds the memory file that the
    // clock program answers from.
    TSecurityServer FServer;
    // Counts the messages raised: none are expected from a good pass, and one from a filter id
    // that is not a number.
    std::unique_ptr<TMsgRecorder> FMsgs;
    // The reference the archive gave for the blue picture. Bob's row stores it in PicRef, so his
    // photo can be found through that column and not through Pic.
    QString FRef;
    // Gives back null when the table is refused, so callers check the result before using the
    // window.
    std::unique_ptr<TFullAutoPullForm> Open(const QString &Photo);
};

// The order matters: the server has to run before anything is sent to it, the Staff table before
// its rows, and the archived picture before Bob's row, which stores its reference. The clock and
// its settings come last, ready for the first pass.
void tst_Finger_Search::initTestCase()
{
    QVERIFY(FServer.Tmp.isValid());
    QVERIFY(FServer.Start());
    FMsgs = std::make_unique<TMsgRecorder>();
    // Pic and PicRef are two ways to a photo: the bytes in the row itself, or a reference to a
    // picture in the archive. Tests choose between them through the photo field of the window.
    const QByteArray X = FieldListPacket({{QStringLiteral("AutoNo"), 1},
                                          {QStringLiteral("Emp_Name"), 0},
                                          {QStringLiteral("Badge"), 0},
                                          {QStringLiteral("Pic"), 6, 250, true},
                                          {QStringLiteral("PicRef"), 0, 250, true}});
    auto *Stream = new QBuffer;
    // QBuffer ignores setData while it is open, so the bytes go in before the call to open.
    Stream->setData(X);
    Stream->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(QStringLiteral("Staff"), Stream, nullptr, 0),
             qPrintable(MethodAdminClient->ErrorMessage()));

    auto *Pic = new QBuffer;
    Pic->setData(Png(Qt::blue));
    Pic->open(QIODevice::ReadOnly);
    // Checked in before the rows are written because Bob's row needs the returned reference. An
    // empty reference means that the check-in failed.
    FRef = MethodAdminClient->DocCheckIn(2, CurrentUserInfo.UserId, QStringLiteral("Staff"), QStringLiteral("PicRef"), Pic,
                                         nullptr, QStringLiteral("Photo"));
    QVERIFY2(!FRef.isEmpty(), qPrintable(MethodAdminClient->ErrorMessage()));

    TClientDataSet D;
    // The condition matches no row, so the data set opens with the table's columns and nothing in
    // it, ready for appending.
    OpenProviderDataSet(&D, QStringLiteral("TestStaff"), QStringLiteral("Select * From Staff Where 1=0"), QString(), true);
    QVERIFY(D.Active());
    // The rows cover the three photo cases: Ann has bytes in the row, Bob has just an archive
    // reference, Cy has neither. The badges cover a number with leading zeros and one with
    // letters.
    const struct {
        int Id;
        const char *Name, *Badge;
        QByteArray Pic;
        QString Ref;
    } Rows[] = {{1, "Ann", "00045", Png(Qt::red), QString()}, {2, "Bob", "00046", QByteArray(), FRef},
                {3, "Cy", "AB-12", QByteArray(), QString()}};
    for (const auto &R : Rows) {
        D.Append();
        D.FieldByName(QStringLiteral("AutoNo"))->SetAsInteger(R.Id);
        D.FieldByName(QStringLiteral("Emp_Name"))->SetAsString(QLatin1String(R.Name));
        D.FieldByName(QStringLiteral("Badge"))->SetAsString(QLatin1String(R.Badge));
        // Pic is left unset for Bob and Cy, so with the Pic column chosen they have no photo at
        // all.
        if (!R.Pic.isEmpty())
            D.FieldByName(QStringLiteral("Pic"))->SetValue(R.Pic);
        D.FieldByName(QStringLiteral("PicRef"))->SetAsString(R.Ref);
        D.Post();
    }
    // Post keeps a row in the client's data set; this call sends the three rows to the server
    // together.
    QVERIFY2(ApplyProviderUpdates(&D, QStringLiteral("TestStaff"), false), qPrintable(MethodAdminClient->ErrorMessage()));

    // One DuoPass clock, answered by its stand-in program.
    TClientDataSet Ck;
    OpenProviderDataSet(&Ck, QStringLiteral("TestClocks"), QStringLiteral("Select * From Clocks Where Clock_ID=0"), QString(),
                        true);
    Ck.Append();
    Ck.FieldByName(QStringLiteral("Clock_ID"))->SetAsInteger(4);
    Ck.FieldByName(QStringLiteral("Clock_Type"))->SetAsInteger(9);
    Ck.FieldByName(QStringLiteral("Connection_Type"))->SetAsInteger(2);
    // The settings are one text of name=value lines. The clock program answers for this clock, so
    // no device has to exist at the address.
    Ck.FieldByName(QStringLiteral("Settings"))->SetAsString(QStringLiteral("IP Address=10.0.0.5\r\nTCP Port=5005"));
    Ck.FieldByName(QStringLiteral("Terminal_ID"))->SetAsString(QStringLiteral("9"));
    Ck.FieldByName(QStringLiteral("Clock_Name"))->SetAsString(QStringLiteral("Door"));
    Ck.Post();
    QVERIFY2(ApplyProviderUpdates(&Ck, QStringLiteral("TestClocks"), false), qPrintable(MethodAdminClient->ErrorMessage()));

    // HV_BIN_DIR has to be set by whoever runs the test, as the clock programs are looked for in a
    // folder below it. The entry is written before any test runs a pass.
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("ProgramFolder"),
                  qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/clock-programs"));
    const QString Memory = FServer.Tmp.filePath(QStringLiteral("memory.txt"));
    // Set in this process's environment, which the programs it starts inherit; that is how the
    // clock program learns where its memory file is.
    qputenv("HV_CLOCK_MEMORY", Memory.toLocal8Bit());
    // A line holds the date, the time without a colon, the badge and a flag: "20240309 805 45 0"
    // is badge 45 at 08:05 on 9 March 2024. Badge 99 belongs to no one in Staff, and AB-12 checks
    // that a badge need not be a number.
    WriteAll(Memory, "20240309 805 45 0\n20240309 900 46 1\n20240309 910 99 0\n20240309 915 AB-12 0\n");
    // Clock badges are padded to this width before they are compared with Staff: 45 becomes 00045
    // and finds Ann, 99 becomes 00099, and AB-12 stays as it is.
    ClientSetup.BadgeDigits = 5;
}

// The recorder is released before the server it was set up after is stopped.
void tst_Finger_Search::cleanupTestCase()
{
    FMsgs.reset();
    FServer.Stop();
}

// ChooseTable fills the column lists, so the columns can be picked only after it has succeeded.
// Photo names the column for pictures, Pic or PicRef. The window is shown first because the tests
// check what is visible in it.
std::unique_ptr<TFullAutoPullForm> tst_Finger_Search::Open(const QString &Photo)
{
    auto F = std::make_unique<TFullAutoPullForm>();
    F->show();
    if (!F->ChooseTable(QStringLiteral("Staff")))
        return nullptr;
    Pick(F->cmbIdField, QStringLiteral("AutoNo"));
    Pick(F->cmbNameField, QStringLiteral("Emp_Name"));
    Pick(F->cmbBadgeField, QStringLiteral("Badge"));
    Pick(F->cmbPhotoField, Photo);
    return F;
}

// A name is accepted if the server's catalogue lists it. A real name with more text after it is
// refused just like an unknown or empty one, and a refusal leaves the table name empty.
void tst_Finger_Search::tableFromTheCatalogue()
{
    TFullAutoPullForm F;
    for (const char *Bad : {"NoSuchTable", "Staff] --", "Staff; DELETE FROM Staff", ""})
        QVERIFY2(!F.ChooseTable(QLatin1String(Bad)), Bad);
    QVERIFY(F.edtTableName->text().isEmpty());
    QVERIFY(F.ChooseTable(QStringLiteral("Staff")));
    // The table's own columns are offered (the server adds its system
    // columns to every user table, so there are more).
    for (const char *Column : {"AutoNo", "Emp_Name", "Badge", "Pic", "PicRef"})
        QVERIFY2(F.cmbIdField->findText(QLatin1String(Column)) >= 0, Column);
    QVERIFY(F.cmbPhotoField->findText(QStringLiteral("PicRef")) >= 0);
    // Without the columns chosen nothing is looked up.
    F.cmbIdField->setCurrentIndex(-1);
    // Badge 00045 is Ann's and would be found with the columns set; with no id column chosen the
    // lookup reports no match instead.
    QVERIFY(!F.FindEmployee("00045").Found);
}

// Follows the four lines of the memory file through a pass: badge padding, the match in Staff, the
// grid's cells, the counters and the photo, and then a second pass over the same lines.
void tst_Finger_Search::passMatchesEmployees()
{
    auto F = Open(QStringLiteral("Pic"));
    QVERIFY(F);
    // The badge travels as a bound value: text that would widen a statement finds no one.
    QVERIFY(!F->FindEmployee("' OR '1'='1").Found);
    QVERIFY(!F->FindEmployee("00045' --").Found);
    FMsgs->Clear();
    // PollPass returns when the pass has ended, so its results can be checked on the next line.
    // LastPass holds an outcome for the clock, and value(0) gives an empty one if there is none.
    QVERIFY(F->Poller->PollPass());
    QVERIFY2(F->Poller->LastPass.value(0).Ok, qPrintable(F->Poller->LastPass.value(0).Error));
    // The first column shows the employee's id. Badge 99 matched no one, so its row shows the
    // clock's own number there and "New Employee" as the name.
    QCOMPARE(Column(F->grdTrans, 0), (QStringList{"1", "2", "99", "3"}));
    QCOMPARE(Column(F->grdTrans, 2), (QStringList{"Ann", "Bob", "New Employee", "Cy"}));
    QCOMPARE(Column(F->grdTrans, 1), (QStringList{"00045", "00046", "00099", "AB-12"}));
    QCOMPARE(Column(F->grdTrans, 4), (QStringList{"08:05", "09:00", "09:10", "09:15"}));
    // Four lines were read and all carry the same date, hence four processed and one day.
    QCOMPARE(F->lblProcessed->text(), QStringLiteral("4"));
    QCOMPARE(F->lblDays->text(), QStringLiteral("1"));
    QCOMPARE(FMsgs->Count(), 0);
    // Every value shows whole on one line, and the columns use the grid's
    // width rather than leave it empty beside them.
    QTableWidget *G = F->grdTrans;
    auto Used = [G] {
        int W = 0;
        for (int C = 0; C < G->columnCount(); ++C)
            W += G->columnWidth(C);
        return W;
    };
    // Column widths may settle only when pending layout events have run, so the comparison is
    // repeated until it holds or times out.
    QTRY_COMPARE(Used(), G->viewport()->width());
    const QFontMetrics Fm(G->font());
    // The style insets a cell's text on both sides by the focus frame margin plus one pixel. With
    // a margin of 2 that is 2 * (2 + 1) = 6 pixels that the text cannot use.
    const int Margins = 2 * (G->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, G) + 1);
    for (int C = 0; C < G->columnCount(); ++C)
        for (const QString &T : Column(G, C))
            QVERIFY2(Fm.horizontalAdvance(T) + Margins <= G->columnWidth(C),
                     qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(T).arg(G->columnWidth(C))));

    F->grdTrans->setCurrentCell(0, 0);
    QVERIFY(!F->imgEmployee->pixmap().isNull());
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    // Row 2 is the unmatched badge 99. Ann's red photo from the step before must be cleared, not
    // left beside a stranger's punch.
    F->grdTrans->setCurrentCell(2, 0); // no picture
    QVERIFY(F->imgEmployee->pixmap().isNull());

    // The same clock read again adds nothing.
    QVERIFY(F->Poller->PollPass());
    QCOMPARE(F->grdTrans->rowCount(), 4);
}

// Fetches are counted by the files that appear in the temporary folder: the first view of Bob adds
// one, a second view adds none, and removing the local copy makes the next view fetch again.
void tst_Finger_Search::archivedPictureFetchedOnce()
{
    auto F = Open(QStringLiteral("PicRef"));
    QVERIFY(F);
    QVERIFY(F->Poller->PollPass());
    const QDir Temp(TempPath());
    // Counted after the pass, so that files already in the folder, including any left by the pass,
    // are not taken for a fetched picture.
    const int Before = int(Temp.entryList(QDir::Files).size());
    F->grdTrans->setCurrentCell(1, 0); // Bob
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
    const QStringList Fetched = Temp.entryList(QDir::Files);
    QCOMPARE(Fetched.size(), Before + 1);
    // Selecting the current cell again changes nothing and raises no signal, so the selection goes
    // to Ann and back to make the window look up Bob's photo afresh.
    F->grdTrans->setCurrentCell(0, 0);
    F->grdTrans->setCurrentCell(1, 0);
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
    QCOMPARE(Temp.entryList(QDir::Files), Fetched); // served from the local copy
    // A local copy that went away is fetched again.
    for (const QString &N : Fetched)
        QFile::remove(Temp.filePath(N));
    F->grdTrans->setCurrentCell(0, 0);
    F->grdTrans->setCurrentCell(1, 0);
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
    // The loop above removed every file listed, older ones included, so the expected count is 1
    // and not Before + 1.
    QCOMPARE(Temp.entryList(QDir::Files).size(), 1);

    // An employee id that is no 32-bit number (here a text column) keeps its photo.
    auto G = Open(QStringLiteral("PicRef"));
    // Changed before the pass because the pass does the matching. The ids in the grid are then
    // names such as "Bob", so a photo kept under the id as a number could not be found again.
    Pick(G->cmbIdField, QStringLiteral("Emp_Name"));
    QVERIFY(G->Poller->PollPass());
    QCOMPARE(G->grdTrans->item(1, 0)->text(), QStringLiteral("Bob"));
    G->grdTrans->setCurrentCell(1, 0);
    QVERIFY(!G->imgEmployee->pixmap().isNull());
    QCOMPARE(G->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
}

// The same two entries serve both buttons: Filter narrows the transactions already read, while the
// table search asks the Staff table and fills a grid of its own.
void tst_Finger_Search::filterAndTableSearch()
{
    auto F = Open(QStringLiteral("Pic"));
    QVERIFY(F);
    QVERIFY(F->Poller->PollPass());
    // A 0 in either entry means no limit on it, and two filled entries must both match: id 2 with
    // the name Ann gives no row, since id 2 is Bob.
    struct {
        const char *Id, *Name;
        QStringList Names;
    } Cases[] = {{"0", "Bob", {"Bob"}}, {"1", "0", {"Ann"}}, {"0", "0", {"Ann", "Bob", "New Employee", "Cy"}},
                 {"2", "Ann", {}}};
    // Each case starts again from the full list, not from what the last filter left: after the
    // case with just Ann, 0 and 0 bring back all four rows.
    for (const auto &K : Cases) {
        F->edtFilterId->setText(QLatin1String(K.Id));
        F->edtFilterName->setText(QLatin1String(K.Name));
        F->btnFilter->click();
        QCOMPARE(Column(F->grdTrans, 2), K.Names);
    }
    FMsgs->Clear();
    F->edtFilterId->setText(QStringLiteral("1 or 1=1"));
    F->btnFilter->click();
    // Text that is not a plain number is answered with one message to the user.
    QCOMPARE(FMsgs->Count(), 1);

    // The table search takes the same entries as bound values.
    F->edtFilterId->setText(QStringLiteral("0"));
    F->edtFilterName->setText(QStringLiteral("Ann"));
    F->btnSearchTable->click();
    QCOMPARE(Column(F->grdResult, 2), QStringList{"Ann"});
    F->grdResult->setCurrentCell(0, 0);
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    F->edtFilterName->setText(QStringLiteral("x' or ''='"));
    F->btnSearchTable->click();
    // Taken as a value, the text is a name that nobody has. Had it become part of the statement,
    // its condition would have matched every row.
    QCOMPARE(F->grdResult->rowCount(), 0);
    F->edtFilterName->setText(QStringLiteral("0"));
    F->btnSearchTable->click();
    // The search lists employees and not punches, so there are three rows here and none for the
    // unknown badge 99.
    QCOMPARE(Column(F->grdResult, 0), (QStringList{"1", "2", "3"}));
}

// The window deletes itself when closed, so it is made with new and watched through a QPointer,
// which turns null on deletion. Deletion happens later from the event loop, hence the waiting
// checks.
void tst_Finger_Search::closing()
{
    QPointer<TFullAutoPullForm> F = new TFullAutoPullForm;
    F->setAttribute(Qt::WA_DeleteOnClose);
    F->show();
    // The same button switches polling on and off. While it is on the timer fires every 5000 ms
    // and Cancel does not close the window.
    F->btnOn->click();
    QVERIFY(F->Poller->PollingOn());
    QCOMPARE(F->Poller->Timer()->interval(), 5000);
    F->btn_Cancel->click(); // refused while polling is on
    QVERIFY(F && F->isVisible());
    F->btnOn->click();
    QVERIFY(!F->Poller->Timer()->isActive());

    // A close during a pass waits for the pass.
    bool SeenDuring = false;
    // Called from inside the running pass, so this is a close at the worst moment. Events are
    // processed at once to give the close its chance, and the window must still be there, as the
    // pass goes on using it.
    F->Poller->ClockDone = [&](const TClockOutcome &) {
        F->close();
        QCoreApplication::processEvents();
        SeenDuring = F && F->isVisible();
    };
    QVERIFY(F->Poller->PollPass());
    QVERIFY(SeenDuring);
    // The close asked for during the pass was remembered: no second request is made here, and the
    // window goes once the pass is over.
    QTRY_VERIFY(!F);

    F = new TFullAutoPullForm;
    F->setAttribute(Qt::WA_DeleteOnClose);
    F->show();
    QTest::keyClick(F, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(F);
    QTest::keyClick(F, Qt::Key_Escape);
    QTRY_VERIFY(!F);
}

// Runs the picker twice, first cancelled and then accepted. Cancelling must leave the window
// without a table; OK must fill in the name, the id and the column lists.
void tst_Finger_Search::tablePicker()
{
    for (const bool Ok : {false, true}) {
        QPointer<TFullAutoPullForm> F = new TFullAutoPullForm;
        F->setAttribute(Qt::WA_DeleteOnClose);
        F->show();
        // Set up before the click because the picker is modal: the click returns only when the
        // dialog has closed, and this timer, running in the dialog's event loop, is what closes
        // it.
        QTimer::singleShot(200, [Ok] {
            if (auto *D = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                // Without the button, or when cancelling is being tested, the dialog is rejected,
                // so the test cannot hang in an open dialog.
                if (auto *B = D->findChild<QAbstractButton *>(QStringLiteral("btnOk")); B && Ok)
                    QTest::mouseClick(B, Qt::LeftButton);
                else
                    D->reject();
            }
        });
        // 0 is the id shown while no table is chosen; Backspace in the name brings it back further
        // down.
        QCOMPARE(F->edtTableId->text(), QStringLiteral("0"));
        QTest::mouseClick(F->xbtntable, Qt::LeftButton);
        QVERIFY(F);
        // OK takes the picked table (the first listed) and its columns; the
        // picker's edit shows the table's id.
        QCOMPARE(F->edtTableName->text().isEmpty(), !Ok);
        QCOMPARE(F->cmbIdField->count() > 0, Ok);
        if (Ok) {
            // The id is looked up on the server by the name shown, so the check holds whichever
            // table is listed first.
            QCOMPARE(F->edtTableId->text(),
                     MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("Table_id"),
                                                QStringLiteral("Table_Name='%1'").arg(F->edtTableName->text())));
            QVERIFY(F->edtTableId->text().toInt() > 0);
            // The name takes no typing; Backspace lets go of the table.
            QTest::keyClicks(F->edtTableName, QStringLiteral("xy"));
            QVERIFY(!F->edtTableName->text().isEmpty());
            QVERIFY(!F->edtTableName->text().contains(QStringLiteral("xy")));
            QTest::keyClick(F->edtTableName, Qt::Key_Backspace);
            QCOMPARE(F->edtTableId->text(), QStringLiteral("0"));
            QVERIFY(F->edtTableName->text().isEmpty());
            QVERIFY(!F->FindEmployee("00045").Found);
        }
        F->close();
        QTRY_VERIFY(!F);
    }
}

// The panel, the label and the bar change while PollPass runs and have changed back when it
// returns, so their state is collected from the bar's signal during the pass and judged
// afterwards.
void tst_Finger_Search::progressWhileTransactionsAreProcessed()
{
    auto F = Open(QStringLiteral("Pic"));
    QVERIFY(F);
    QVERIFY(F->pnlConnecting->isHidden());
    QVERIFY(!F->lblProcessing->isEnabled());
    QVERIFY(F->imgDone->isHidden());
    // What the window shows while the bar steps through the lines.
    int Steps = 0;
    bool PanelShown = true, LabelEnabled = true;
    QImage PanelPicture;
    // The start and end values are left out, as the panel may be just appearing or going there.
    // Each flag is combined with its earlier value, so one wrong step is remembered to the end.
    // With four lines stepped one by one, the values 1, 2 and 3 are looked at.
    connect(F->pbProgress, &QProgressBar::valueChanged, F.get(), [&](int V) {
        if (V == 0 || V == F->pbProgress->maximum())
            return;
        ++Steps;
        PanelShown = PanelShown && F->pnlConnecting->isVisible() && F->imgDone->isHidden();
        LabelEnabled = LabelEnabled && F->lblProcessing->isEnabled();
        // Grabbed while the panel is on view, since it is hidden again by the time the pass
        // returns.
        if (Steps == 1)
            PanelPicture = F->pnlConnecting->grab().toImage();
    });
    QVERIFY(F->Poller->PollPass());
    const QString Converted = F->Poller->LastPass.value(0).ConvertedFile;
    // The bar's range comes from the converted file, one step for each of its lines.
    QCOMPARE(F->pbProgress->maximum(), int(CountFileLines(Converted)));
    QCOMPARE(F->pbProgress->value(), F->pbProgress->maximum());
    QVERIFY(Steps >= 2);
    QVERIFY(PanelShown);
    QVERIFY(LabelEnabled);
    // The panel draws its caption: it is not one colour while it shows.
    QVERIFY(!PanelPicture.isNull());
    QCOMPARE(F->pnlConnecting->Caption(), QStringLiteral("Connecting Clock"));
    // A reference pixel from the top row; any pixel that differs from it shows that something was
    // drawn over the background.
    const QRgb First = PanelPicture.pixel(PanelPicture.width() / 2, 1);
    bool Drawn = false;
    for (int Y = 0; Y < PanelPicture.height() && !Drawn; ++Y)
        for (int X = 0; X < PanelPicture.width() && !Drawn; ++X)
            Drawn = PanelPicture.pixel(X, Y) != First;
    QVERIFY(Drawn);
    QVERIFY(F->pnlConnecting->isHidden());
    QVERIFY(F->imgDone->isVisible());
}

void tst_Finger_Search::unreadableLinesReported()
{
    const QString Memory = FServer.Tmp.filePath(QStringLiteral("memory.txt"));
    // The memory file is shared with the other tests, so its content is kept to be put back.
    const QByteArray Before = ReadAll(Memory);
    // The clock gives a line with a 13th month: counted, kept and named to the user.
    WriteAll(Memory, "20240309 805 45 0\n20241399 805 47 0\n");
    auto F = Open(QStringLiteral("Pic"));
    QVERIFY(F);
    QVERIFY(F->lblRejects->isHidden());
    QVERIFY(F->Poller->PollPass());
    // Put back before the outcome is examined, so that a failing check below does not leave the
    // bad line for the tests that follow.
    WriteAll(Memory, Before);
    const TClockOutcome O = F->Poller->LastPass.value(0);
    QVERIFY2(O.Ok, qPrintable(O.Error));
    // One bad line does not fail the clock: the outcome is still Ok, the good line is processed
    // and the other is counted here.
    QCOMPARE(F->lblErrors->text(), QStringLiteral("1"));
    QVERIFY(!O.RejectsFile.isEmpty());
    // The rejects file holds the date in its converted form: 20241399 is split into 2024, 13 and
    // 99.
    QVERIFY2(ReadAll(O.RejectsFile).contains("2024/13/99"), ReadAll(O.RejectsFile).constData());
    QVERIFY(F->lblRejects->isVisible());
    QVERIFY2(F->lblRejects->text().contains(O.RejectsFile), qPrintable(F->lblRejects->text()));
}

// Saves a picture of the window in each language for people to look at. Nothing in the image is
// compared; the test checks that the pass worked and the file was written.
void tst_Finger_Search::pictures()
{
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/clocks");
    QDir().mkpath(Out);
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Set before the window is made, because the window takes its side and its language from
        // the direction.
        QApplication::setLayoutDirection(Dir);
        auto F = Open(QStringLiteral("Pic"));
        QVERIFY(F);
        QVERIFY(F->Poller->PollPass());
        F->grdTrans->setCurrentCell(0, 0);
        // Lets pending layout and painting finish, so that the picture shows the selected photo
        // and the final column widths.
        QCoreApplication::processEvents();
        QVERIFY(F->grab().save(Out + (Dir == Qt::LeftToRight ? QStringLiteral("/FingerSearch-en.png")
                                                            : QStringLiteral("/FingerSearch-ar.png"))));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// One simulated clock goes through three passes in each language: cut off during the read, read in
// full, and too slow for the limit. The line about the clock must appear, vanish and appear again
// with another reason.
void tst_Finger_Search::failedClockShown()
{
    // The connection is cut in the middle of the log's read: the window
    // names the clock, the reason and what to check until a pass reads it.
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(Dir);
        TZkClockFixture Fx;
        ZkProtocol::TAttRecord A;
        A.UserId = QStringLiteral("45");
        A.Time = QDateTime(QDate(2026, 11, 20), QTime(8, 0));
        Fx.Records << A;
        // The simulated clock closes the connection when it receives this command; 0 further down
        // switches that off.
        Fx.DropAt = ZkProtocol::CMD_READ_BUFFER;
        TZkSimulatedClock Clock(Fx);
        const quint16 Port = Clock.Start();
        QVERIFY(Port);
        TFullAutoPullForm F;
        F.show();
        // Replaces the source of the clock list, so the pass reads the simulated clock and not the
        // one in the Clocks table. The number 1 and "Main gate" come back in the message.
        F.Poller->LoadClocks = [Port] {
            return QList<TPollClock>{{InternalCodeOfType(6), 1, 2,
                                      QStringLiteral("IP Address=127.0.0.1\nTCP Port=%1").arg(Port), QStringLiteral("1"),
                                      QStringLiteral("Main gate")}};
        };
        QVERIFY(F.lblClockErrors->isHidden());
        // The pass itself succeeds although its clock failed; the failure is told in the clock's
        // outcome and in the window.
        QVERIFY(F.Poller->PollPass());
        QVERIFY(F.lblClockErrors->isVisible());
        QCOMPARE(F.lblClockErrors->text(),
                 Dir == Qt::LeftToRight
                     ? QStringLiteral("Clock 1 (Main gate) was not read: The clock closed the connection. Check that the clock "
                                      "is on and reachable, and its address and port (or COM port) in the clock setup.")
                     : QStringLiteral("الساعة 1 (Main gate) لم تقرأ: أغلقت الساعة الاتصال. تحقق من أن الساعة تعمل ويمكن "
                                      "الوصول إليها، ومن عنوانها ومنفذها (أو منفذ COM) في إعداد الساعات."));
        QVERIFY(!Clock.State().Locked()); // unlocked over a new connection at once
        Clock.State().Change([](TZkClockFixture &X) { X.DropAt = 0; });
        QVERIFY(F.Poller->PollPass());
        QVERIFY2(F.Poller->LastPass.value(0).Ok, qPrintable(F.Poller->LastPass.value(0).Error));
        QVERIFY(F.lblClockErrors->isHidden());
        // A clock the pass gave up on: the pass's own words, in the window's
        // language, its seconds counted.
        Clock.State().Change([](TZkClockFixture &X) { X.ReplyDelayMs = 1500; });
        F.Poller->ClockLimitMs = 3000;
        QVERIFY(F.Poller->PollPass());
        // The message names the settings file without its folder.
        const QString Ini = QFileInfo(IniFileName()).fileName();
        QCOMPARE(F.lblClockErrors->text(),
                 Dir == Qt::LeftToRight
                     ? QStringLiteral("Clock 1 (Main gate) was not read: the clock did not finish within 3 s; raise TimeLimit in "
                                      "the [Clocks] section of %1 (now 120 s)")
                           .arg(Ini)
                     : QStringLiteral("الساعة 1 (Main gate) لم تقرأ: لم تنته الساعة خلال 3 ثوانٍ؛ زد قيمة TimeLimit في القسم "
                                      "[Clocks] من الملف %1 (الآن 120 ثانية)")
                           .arg(Ini));
        // The session given up on may still be talking to the clock. Answering at once lets it end
        // soon, and the wait below keeps the clock alive until it has.
        Clock.State().Change([](TZkClockFixture &X) { X.ReplyDelayMs = 0; });
        QTRY_COMPARE_WITH_TIMEOUT(ClockSessionsRunning(), 0, 20000); // the session given up on ends
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// The two grids have their own current rows but share one photo, which must belong to the row of
// the page in view. The test changes one page while the other is shown and switches between them.
void tst_Finger_Search::photoFollowsThePageInView()
{
    auto F = Open(QStringLiteral("Pic"));
    QVERIFY(F);
    QVERIFY(F->Poller->PollPass());
    F->grdTrans->setCurrentCell(1, 0); // Bob, who has no picture
    QVERIFY(F->imgEmployee->pixmap().isNull());
    // Filter is not clicked, so the entry affects the table search alone and the transactions keep
    // all their rows.
    F->edtFilterName->setText(QStringLiteral("Ann"));
    F->btnSearchTable->click();
    QCOMPARE(F->Pages->currentWidget(), F->grdResult);
    F->grdResult->setCurrentCell(0, 0);
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    // A pass while the result is in view leaves its photo.
    QVERIFY(F->Poller->PollPass());
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    // Back on the transactions, Bob's punch has no one's photo beside it.
    F->Pages->tabBar()->setCurrentIndex(0);
    QCOMPARE(F->grdTrans->item(F->grdTrans->currentRow(), 2)->text(), QStringLiteral("Bob"));
    QVERIFY(F->imgEmployee->pixmap().isNull());
    F->grdTrans->setCurrentCell(0, 0);
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    // Selecting Bob clears the photo; going back to the result page must bring Ann's picture again
    // without a click in that grid.
    F->grdTrans->setCurrentCell(1, 0);
    F->Pages->tabBar()->setCurrentIndex(1);
    QCOMPARE(F->imgEmployee->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
}

// The announced 78 KB at 30000 bytes a second take about 2.7 s (78 * 1024 / 30000), long enough
// for a look every 100 ms to catch several different figures.
void tst_Finger_Search::readingShowsHowMuchHasCome()
{
    // A large log over a slow link: while it comes the window says how much
    // of what the clock announced has arrived, and it grows.
    TZkClockFixture Fx;
    for (int I = 0; I < 2000; ++I) {
        ZkProtocol::TAttRecord A;
        // Every record has its own user and its own minute, so no two of them are alike.
        A.UserId = QString::number(1000 + I);
        A.Time = QDateTime(QDate(2026, 11, 20), QTime(8, 0)).addSecs(I * 60);
        Fx.Records << A;
    }
    Fx.BytesPerSecond = 30000;
    TZkSimulatedClock Clock(Fx);
    const quint16 Port = Clock.Start();
    QVERIFY(Port);
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(Dir);
        TFullAutoPullForm F;
        F.show();
        F.Poller->LoadClocks = [Port] {
            return QList<TPollClock>{{InternalCodeOfType(6), 1, 2, QStringLiteral("IP Address=127.0.0.1\nTCP Port=%1").arg(Port),
                                      QStringLiteral("1"), QStringLiteral("Main gate")}};
        };
        QStringList Seen;
        QTimer Look;
        Look.setInterval(100);
        // The timer can fire during PollPass because the pass keeps events running. A text is
        // noted only when it differs from the last one, so the list holds the changes and not one
        // entry per look.
        connect(&Look, &QTimer::timeout, &F, [&] {
            if (F.lblReading->isVisible() && (Seen.isEmpty() || Seen.last() != F.lblReading->text()))
                Seen << F.lblReading->text();
        });
        Look.start();
        QVERIFY(F.Poller->PollPass());
        Look.stop();
        QVERIFY2(F.Poller->LastPass.value(0).Ok, qPrintable(F.Poller->LastPass.value(0).Error));
        // The total must stay at 78 while the captured number, the part that has arrived, changes.
        const QRegularExpression Progress(Dir == Qt::LeftToRight ? QStringLiteral("\\((\\d+) of 78 KB\\)$")
                                                                 : QStringLiteral("\\((\\d+) من 78 كيلوبايت\\)$"));
        QList<int> Came;
        for (const QString &T : std::as_const(Seen))
            if (const auto M = Progress.match(T); M.hasMatch())
                Came << M.captured(1).toInt();
        // Texts without a figure were skipped above. The size is tested first, so first and last
        // are not asked of an empty list.
        QVERIFY2(Came.size() >= 2 && Came.last() > Came.first(), qPrintable(Seen.join(u'\n')));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// The first clock is slow enough for Esc to arrive while it is being read; the second would answer
// at once, so any request it has received shows that the pass went on after Esc.
void tst_Finger_Search::passShowsItsClockAndStopsOnEsc()
{
    // A clock that answers late: while the pass waits for it the window
    // names it; Esc then stops the pass (the next clock is not touched),
    // switches polling off, and the window closes once the pass has ended.
    TZkClockFixture Slow;
    // Each reply takes 700 ms, so three take 2100 ms and a fourth would still be awaited when the
    // key is pressed at 2400 ms.
    Slow.ReplyDelayMs = 700;
    TZkClockFixture Quick;
    ZkProtocol::TAttRecord A;
    A.UserId = QStringLiteral("45");
    A.Time = QDateTime(QDate(2026, 11, 20), QTime(8, 0));
    Quick.Records << A;
    TZkSimulatedClock First(Slow), Second(Quick);
    const quint16 P1 = First.Start(), P2 = Second.Start();
    QVERIFY(P1 && P2);
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(Dir);
        QPointer<TFullAutoPullForm> F = new TFullAutoPullForm;
        F->setAttribute(Qt::WA_DeleteOnClose);
        F->show();
        F->Poller->LoadClocks = [P1, P2] {
            return QList<TPollClock>{
                {InternalCodeOfType(6), 1, 2, QStringLiteral("IP Address=127.0.0.1\nTCP Port=%1").arg(P1), QStringLiteral("1"),
                 QStringLiteral("Main gate")},
                {InternalCodeOfType(6), 2, 2, QStringLiteral("IP Address=127.0.0.1\nTCP Port=%1").arg(P2), QStringLiteral("1"),
                 QString()}};
        };
        F->btnOn->click();
        // The button names what a click will do, so it reads Off while polling is on and On after
        // Esc.
        QCOMPARE(F->btnOn->text(), Dir == Qt::LeftToRight ? QStringLiteral("Off") : QStringLiteral("اطفاء"));
        QString Reading, Switch;
        // Fires inside the running pass. The texts are stored and compared later because the label
        // changes once the pass ends, and a failing check in here would leave the lambda but not
        // the test.
        QTimer::singleShot(2400, F, [&] {
            Reading = F->lblReading->isVisible() ? F->lblReading->text() : QString();
            QTest::keyClick(F, Qt::Key_Escape);
            Switch = F->btnOn->text();
        });
        QVERIFY(F->Poller->PollPass());
        // The seconds are counted while waiting: at 2400 ms the label shows 2, or 1 if it has not
        // been renewed yet. The Arabic text uses words for one and two seconds, so that pattern
        // has no digit.
        const QRegularExpression Shown(Dir == Qt::LeftToRight ? QStringLiteral("^Reading Clock 1 \\(Main gate\\) \\.\\.\\. [12] s$")
                                                               : QStringLiteral("^جارى قراءة الساعة 1 \\(Main gate\\) \\.\\.\\. (ثانية واحدة|ثانيتين)$"));
        QVERIFY2(Shown.match(Reading).hasMatch(), qPrintable(Reading));
        QCOMPARE(Switch, Dir == Qt::LeftToRight ? QStringLiteral("On") : QStringLiteral("تشغيل"));
        QVERIFY(!F->Poller->PollingOn());
        QVERIFY(Second.State().Requests().isEmpty());
        // A single Esc did it all: it stopped the pass, switched polling off and asked for the
        // close, which is carried out when the pass is over.
        QTRY_VERIFY(!F);
        // Stopping early must not leave the clock locked. The session may take a moment to say
        // goodbye after the pass has returned, so this waits up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!First.State().Locked() && First.State().Requests().contains(ZkProtocol::CMD_EXIT), 5000);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Needs neither server nor clock: the window's list is fed a converted file directly, with a
// lookup that answers every badge with Ann and the portrait.
void tst_Finger_Search::portraitKeepsItsShapeAndPlace()
{
    // A 300 x 400 portrait holding a circle.
    QImage Portrait(300, 400, QImage::Format_RGB32);
    Portrait.fill(Qt::white);
    {
        // The block ends the painter before the image is encoded, as an image should not be read
        // while a painter is still active on it.
        QPainter P(&Portrait);
        P.setBrush(Qt::black);
        P.drawEllipse(QPoint(150, 200), 140, 140);
    }
    QByteArray Png;
    QBuffer B(&Png);
    B.open(QIODevice::WriteOnly);
    Portrait.save(&B, "PNG");

    TFullAutoPullForm F;
    F.resize(1000, 640);
    F.show();
    // Until the window is on screen its layout may not be final, and the grid width noted next
    // would be no fair measure.
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    const int GridWidth = F.Pages->width();
    const QString Conv = TempPath() + QStringLiteral("portrait.Tmp");
    QDir().mkpath(TempPath());
    // Two punches on different days give two rows, so the current row can be moved away from the
    // first one later on.
    WriteAll(Conv, "20261201,00045,485,0,3,\r\n20261120,00045,600,1,3,\r\n");
    TProcessCounters C;
    F.List.ProcessFile(Conv, 5, [&Png](const QByteArray &) {
        TEmployeeMatch M;
        M.Found = true;
        M.Id = 1;
        M.Name = QStringLiteral("Ann");
        M.Picture = Png;
        return M;
    }, C);
    F.RefreshGrid();
    QCoreApplication::processEvents();
    QCOMPARE(Column(F.grdTrans, 3), (QStringList{"01-12-2026", "20-11-2026"}));
    // The photo shows at once, keeps its shape, and the grid keeps its room.
    const QPixmap Shown = F.imgEmployee->pixmap();
    QVERIFY(!Shown.isNull());
    // Width to height must stay 300 to 400, compared by cross-multiplying to avoid fractions: 150
    // x 200 gives 60000 - 60000 = 0. The allowance of 400 is what one pixel of rounding in the
    // width makes.
    QVERIFY2(qAbs(Shown.width() * 400 - Shown.height() * 300) <= 400,
             qPrintable(QStringLiteral("%1 x %2").arg(Shown.width()).arg(Shown.height())));
    QCOMPARE(F.Pages->width(), GridWidth);

    // After Filter the first row's photo shows without another click.
    F.grdTrans->setCurrentCell(1, 0);
    F.edtFilterId->setText(QStringLiteral("1"));
    F.btnFilter->click();
    QCoreApplication::processEvents();
    QCOMPARE(F.grdTrans->currentRow(), 0);
    QVERIFY(!F.imgEmployee->pixmap().isNull());
    QCOMPARE(F.Pages->width(), GridWidth);
}

// Opens the window through ShowFingerSearch, unlike the other tests, which construct the form
// themselves, and checks that the theme colours and the direction reach it.
void tst_Finger_Search::styledWhenOpened()
{
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(Dir);
        ShowFingerSearch();
        QPointer<TFullAutoPullForm> F;
        // ShowFingerSearch returns no window, so it is searched for among the application's
        // top-level windows.
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *Form = qobject_cast<TFullAutoPullForm *>(W); Form && Form->isVisible())
                F = Form;
        QVERIFY(F);
        QCOMPARE(F->layoutDirection(), Dir);
        // The theme colours the search panel.
        QVERIFY(F->pnlSearch->autoFillBackground());
        QCOMPARE(F->pnlSearch->palette().color(QPalette::Window), TkColor(std::uint32_t(SetupData.Maincolor)));
        F->close();
        // Waits for the deletion, so that the search in the next round cannot find this window
        // again.
        QTRY_VERIFY(!F);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Supplies main with an application object and runs the slots. The moc include that follows is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_Finger_Search)
#include "tst_Finger_Search.moc"
