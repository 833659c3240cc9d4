// The clock setup window as a user works it in the real program against a
// real halvero-server, in English and in Arabic: a ZKTeco clock on a COM port
// is added and saved, found again with its values after reopening; an Amano
// clock's employee table is picked in the table picker and its columns are
// offered. The window is checked for clipped controls and pictured. The
// attendance search opens from its menu entry and its Close button (and
// Esc) takes its child window away, with and after polling. A program
// killed right after a clock was cleared shows that clock's punches at its
// next start.
#include "Client/Source/Clocks/Finger_Search.h"
#include "Client/Source/Clocks/Setup_Clock.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/ProviderData.h"
#include "Platform/Devices/ClockTrans.h"
#include "Platform/Devices/ZkSimulatedClock.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/FieldList.h"
#include "Support/Program/ProgramScript.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

// Yields the setup window while it is the active modal widget. While a message box or the table
// picker is the active one the cast fails and the result is null, so the Then steps can use it as
// their condition and work in the window once it is on top again.
TSetupClock *SetupWindow()
{
    auto *W = qobject_cast<TSetupClock *>(QApplication::activeModalWidget());
    return W && W->isVisible() ? W : nullptr;
}

// The language is read off the layout direction, so the scenarios need no argument for it. Check()
// uses it as the folder of its pictures, as in "ar/setup-zk-serial", which keeps the English and
// the Arabic run from overwriting each other's.
QString Lang() { return QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en"); }

// Types Text into the settings cell of Key: the cell is clicked, its editor
// opened with F2, the text typed over what it held and Enter pressed.
void TypeSetting(QTableWidget *T, const QString &Key, const QString &Text)
{
    // The row is found by the exact text of column 0, so the order of the settings does not
    // matter. Callers choose the clock type and connection before they type settings.
    for (int R = 0; R < T->rowCount(); ++R)
        if (T->item(R, 0)->text() == Key) {
            const QRect Cell = T->visualItemRect(T->item(R, 1));
            // The window is active again (a box may just have closed).
            QApplication::setActiveWindow(T->window());
            // visualItemRect() answers in viewport coordinates, so the click has to go to the
            // viewport; sent to the table itself it would land off by the headers.
            QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, Cell.center());
            QTest::keyClick(T, Qt::Key_F2);   // the cell's editor opens and takes the keys
            // The open editor normally has the focus. If the focus is outside the table, the line
            // edit below the viewport, where item views put their editors, is taken instead.
            QWidget *Editor = QApplication::focusWidget();
            if (!Editor || !T->isAncestorOf(Editor))
                Editor = T->viewport()->findChild<QLineEdit *>();
            if (!Editor)
                TProgramScript::Fail(QStringLiteral("no editor for ") + Key);
            // Selecting everything first makes the new text replace the old value; otherwise "3"
            // would be joined to what the cell already held.
            QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
            TypeText(Editor, Text);
            // Return commits the editor's text to the item. Without it the value would still sit
            // in the editor, and the item would keep the old one.
            QTest::keyClick(Editor, Qt::Key_Return);
            return;
        }
    TProgramScript::Fail(QStringLiteral("no settings row ") + Key);
}

QString Setting(QTableWidget *T, const QString &Key)
{
    for (int R = 0; R < T->rowCount(); ++R)
        if (T->item(R, 0)->text() == Key)
            return T->item(R, 1)->text();
    return QStringLiteral("<none>");
}

// Chooses a list entry as a user does with the keyboard: focus, first letters.
void Pick(QComboBox *C, const QString &Letters)
{
    C->setFocus();
    // Letters typed in quick succession are joined to one prefix, and the list moves to an entry
    // that begins with it: "ZK" finds ZKEM and "S" finds Serial. The same letters serve both
    // languages, as the test expects the same entry texts in each.
    QTest::keyClicks(C, Letters);
}

// Checks the window for faults and saves its picture in one go. Each fault becomes a Fail of its
// own that starts with the picture's name, so the test's output tells which state of the window it
// belongs to.
void Check(QWidget *W, const QString &Shot)
{
    QStringList Faults = WindowFaults(W);
    Faults << SaveShot(W, Lang() + u'/' + Shot);
    for (const QString &F : Faults)
        TProgramScript::Fail(Shot + QStringLiteral(": ") + F);
}

// The menu entry is triggered in a step of its own. Work in the window belongs in a following Then
// that waits for SetupWindow(), because the window is not there before this step has run.
void OpenSetup(TProgramScript &S, const QString &What)
{
    S.Do(What, [&S] { S.Main()->findChild<QAction *>(QStringLiteral("Setupclocks1"))->trigger(); });
}

// The attendance window is a child of the main form's MDI area and not modal, so it is looked for
// below the main form. A form that exists but is hidden counts as not open.
TFullAutoPullForm *AttendanceWindow(TProgramScript &S)
{
    auto *F = S.Main()->findChild<TFullAutoPullForm *>();
    return F && F->isVisible() ? F : nullptr;
}

void OpenAttendance(TProgramScript &S, const QString &What)
{
    S.Do(What, [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mniFingureSearch1"))->trigger(); });
}

// Asks the server, not the window, so the answer is what was really saved. The line breaks between
// settings become semicolons to keep the report on one line: "COM=3\r\nBaude=9600" turns into
// "COM=3;Baude=9600".
QString StoredSettings(const QString &Name)
{
    return MethodAdminClient
        ->DLookup(QStringLiteral("Clocks"), QStringLiteral("Settings"), QStringLiteral("Clock_Name='%1'").arg(Name))
        .replace(QStringLiteral("\r\n"), QStringLiteral(";"));
}

// Reports the number of clocks on the server under a label, for example "COUNT before 2". The test
// compares these numbers with each other and not with fixed ones, since other tests add clocks to
// the same server.
void ReportCount(const QString &When)
{
    TProgramScript::Report(QStringLiteral("COUNT %1 %2").arg(When).arg(MethodAdminClient->DCount(QStringLiteral("Clocks"),
                                                                                                  QStringLiteral("Clock_ID>0"))));
}

// The steps played inside the launched program, keyed by the name the tests hand to Run(). A
// scenario passes its findings to the test as Report lines, so the words at their start must match
// those given to Starting() below. Steps look their windows up anew, because a window may have
// been closed and reopened in between.
const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("clockNumbers"),
     [](TProgramScript &S) {
         // Number boxes typed as a user types them: letters are refused,
         // naming the box, each time; Arabic-Indic digits are the number.
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         OpenSetup(S, QStringLiteral("choose Setup clocks"));
         S.Then(QStringLiteral("a network clock with a port of letters"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             // The base for the two later counts; it has to be taken before the first save.
             ReportCount(QStringLiteral("before"));
             TSetupClock *W = SetupWindow();
             QTest::mouseClick(W->btn_Add, Qt::LeftButton);
             Pick(W->cmbType, QStringLiteral("ZK"));
             Pick(W->cmbConnType, QStringLiteral("T"));
             W->edtName->setFocus();
             // Select first, so that the typed name replaces what the entry holds after Add.
             W->edtName->selectAll();
             QTest::keyClicks(W->edtName, QStringLiteral("Net"));
             TypeSetting(W->SettingsVal, QStringLiteral("IP Address"), QStringLiteral("127.0.0.1"));
             TypeSetting(W->SettingsVal, QStringLiteral("TCP Port"), QStringLiteral("abc"));
             // The password is typed in Arabic-Indic digits as well, in the same save as the bad
             // port. The test itself looks at the port in the stored text.
             TypeSetting(W->SettingsVal, QStringLiteral("Password"), QStringLiteral("\u0664\u0662\u0664\u0662"));
             // The port still holds "abc", so this save must be refused with a box naming TCP
             // Port. The next step waits until that box is gone.
             QTest::mouseClick(W->btn_Save, Qt::LeftButton);
         });
         S.Then(QStringLiteral("save it again"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             // Nothing was changed since the refusal, so the same box must come a second time: a
             // refused value may not slip through on the second try.
             QTest::mouseClick(SetupWindow()->btn_Save, Qt::LeftButton);
         });
         S.Then(QStringLiteral("the port in Arabic-Indic digits"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             // Taken after both refused saves; it must equal the count before them, which shows
             // that no half-filled clock reached the server.
             ReportCount(QStringLiteral("refused"));
             TSetupClock *W = SetupWindow();
             // The four escapes are the Arabic-Indic digits 3, 3, 7 and 1. The server is expected
             // to hold them as plain "3371".
             TypeSetting(W->SettingsVal, QStringLiteral("TCP Port"), QStringLiteral("\u0663\u0663\u0667\u0661"));
             QTest::mouseClick(W->btn_Save, Qt::LeftButton);
         });
         S.Then(QStringLiteral("a terminal id of letters"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             ReportCount(QStringLiteral("saved"));
             TProgramScript::Report(QStringLiteral("SAVED ") + StoredSettings(QStringLiteral("Net")));
             TSetupClock *W = SetupWindow();
             W->edtTerminal->setFocus();
             W->edtTerminal->selectAll();
             // The clock is stored by now, so this is a change to an existing record. It must be
             // refused with the third box, this time naming the terminal id.
             QTest::keyClicks(W->edtTerminal, QStringLiteral("ab"));
             QTest::mouseClick(W->btn_Save, Qt::LeftButton);
         });
         S.Then(QStringLiteral("cancel and close"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             TSetupClock *W = SetupWindow();
             // Drops the refused "ab". The terminal id is then read from the server, where it must
             // still be the 1 of the successful save.
             QTest::mouseClick(W->btn_Cancel, Qt::LeftButton);
             TProgramScript::Report(QStringLiteral("TERMINAL ") +
                                    MethodAdminClient->DLookup(QStringLiteral("Clocks"), QStringLiteral("Terminal_ID"),
                                                               QStringLiteral("Clock_Name='Net'")));
             QTest::mouseClick(W->btn_Close, Qt::LeftButton);
         });
         OpenSetup(S, QStringLiteral("choose Setup clocks again"));
         S.Then(QStringLiteral("the port is shown as stored"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             TSetupClock *W = SetupWindow();
             // The server is shared and may hold other clocks, so the reopened window is first
             // moved to "Net". The settings table is read after that.
             W->db->Locate(QStringLiteral("Clock_Name"), QStringLiteral("Net"));
             TProgramScript::Report(QStringLiteral("SHOWN port=") + Setting(W->SettingsVal, QStringLiteral("TCP Port")));
             QTest::mouseClick(W->btn_Close, Qt::LeftButton);
         });
         S.Do(QStringLiteral("click Exit"), [&S] {
             S.Answers.clear();
             QTest::mouseClick(S.Main()->btnExit, Qt::LeftButton);
         });
         S.ExpectEnd();
     }},
    {QStringLiteral("attendanceAfterCrash"),
     [](TProgramScript &S) {
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         S.Do(QStringLiteral("a ZKTeco clock on the loopback address, cleared after reading"), [] {
             // Stands before the early return on purpose: this scenario is run twice, and the
             // second start needs the setting too although it finds the clock already there.
             ClientSetup.ClockReset = true;
             // The second start meets the clock added by the first and must not add it again under
             // the same id.
             if (!MethodAdminClient->DLookup(QStringLiteral("Clocks"), QStringLiteral("Clock_ID"), QStringLiteral("Clock_ID=7"))
                      .isEmpty())
                 return;
             TClientDataSet Ck;
             // Opened for its columns: the new row is appended to this set and sent to the server
             // from it.
             OpenProviderDataSet(&Ck, QStringLiteral("TestClocks"), QStringLiteral("Select * From Clocks Where Clock_ID=0"),
                                 QString(), true);
             Ck.Append();
             Ck.FieldByName(QStringLiteral("Clock_ID"))->SetAsInteger(7);
             // Type 6 is the one the setup window shows as ZKEM. Connection 2 goes with the
             // address and port below, where 0 would be Serial.
             Ck.FieldByName(QStringLiteral("Clock_Type"))->SetAsInteger(6);
             Ck.FieldByName(QStringLiteral("Connection_Type"))->SetAsInteger(2);
             // The simulated clock gets its port when the test starts it, so the number can reach
             // this process just through the environment.
             Ck.FieldByName(QStringLiteral("Settings"))
                 ->SetAsString(QStringLiteral("IP Address=127.0.0.1\r\nTCP Port=") + qEnvironmentVariable("HV_CLOCK_PORT"));
             Ck.FieldByName(QStringLiteral("Terminal_ID"))->SetAsString(QStringLiteral("1"));
             Ck.FieldByName(QStringLiteral("Clock_Name"))->SetAsString(QStringLiteral("Gate"));
             // Post() puts the row into the local data set; ApplyProviderUpdates() is what carries
             // it to the server, and a refusal there ends in a Fail with the server's message.
             Ck.Post();
             if (!ApplyProviderUpdates(&Ck, QStringLiteral("TestClocks"), false))
                 TProgramScript::Fail(QStringLiteral("no clock: ") + MethodAdminClient->ErrorMessage());
         });
         OpenAttendance(S, QStringLiteral("choose Fingure Search"));
         S.Then(QStringLiteral("switch polling on"), [&S] { return AttendanceWindow(S) != nullptr; }, [&S] {
             TFullAutoPullForm *F = AttendanceWindow(S);
             // Killed the moment the clock's punches are handed to the window:
             // the clock is cleared, nothing is shown yet.
             if (qEnvironmentVariableIsSet("HV_CRASH"))
                 F->Poller->ClockDone = [](const TClockOutcome &O) {
                     // A failed outcome does not kill the program, since the test is about a clock
                     // that was read and cleared.
                     if (O.Ok) {
                         // Reported before the signal, as nothing runs after it. The test asks for
                         // this line to tell the intended kill from any other bad exit.
                         TProgramScript::Report(QStringLiteral("KILLED"));
                         // SIGKILL cannot be caught: no destructor runs and no buffer is flushed.
                         // What the next start shows must therefore have been stored before this
                         // point.
                         std::raise(SIGKILL);
                     }
                 };
             // The handler above is set before polling goes on, so the first outcome cannot be
             // missed.
             QTest::mouseClick(F->btnOn, Qt::LeftButton);
         });
         S.Then(
             QStringLiteral("the first pass has ended"),
             [&S] {
                 // The condition can be asked before the window exists, hence the null check. An
                 // empty LastPass means that no pass has ended yet, and Busy() rules out one that
                 // is still running.
                 TFullAutoPullForm *F = AttendanceWindow(S);
                 return F && !F->Poller->LastPass.isEmpty() && !F->Poller->Busy();
             },
             [&S] {
                 TFullAutoPullForm *F = AttendanceWindow(S);
                 TProgramScript::Report(QStringLiteral("ROWS %1").arg(F->grdTrans->rowCount()));
                 // One line for each outcome, in the order of the pass. A recovered one reads
                 // "CLOCK left ok" and an ordinary one "CLOCK ok"; a failure carries its error
                 // text in place of "ok".
                 for (const TClockOutcome &O : std::as_const(F->Poller->LastPass))
                     TProgramScript::Report(QStringLiteral("CLOCK %1%2").arg(O.Recovered ? QStringLiteral("left ") : QString(),
                                                                            O.Ok ? QStringLiteral("ok") : O.Error));
                 // The same button switches polling off again before the program is left.
                 QTest::mouseClick(F->btnOn, Qt::LeftButton);
             },
             30000);
         S.ClickExit();
     }},
    {QStringLiteral("attendanceClose"),
     [](TProgramScript &S) {
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         OpenAttendance(S, QStringLiteral("choose Fingure Search"));
         S.Then(QStringLiteral("click Close"), [&S] { return AttendanceWindow(S) != nullptr; }, [&S] {
             S.Settle(100);
             const QList<QMdiSubWindow *> Subs = S.Main()->MdiArea->subWindowList();
             // The number of child windows comes before the title, so "1 Employee attendance
             // Search" also proves that the menu entry opened a single one.
             TProgramScript::Report(QStringLiteral("TITLE %1 %2").arg(Subs.size()).arg(Subs.value(0)->windowTitle()));
             QTest::mouseClick(AttendanceWindow(S)->btn_Cancel, Qt::LeftButton);
         });
         // Waits for the list of child windows to be empty, not just for the form to hide: an
         // empty frame left in the MDI area would keep this step waiting.
         S.Then(QStringLiteral("the child window is gone"), [&S] { return S.Main()->MdiArea->subWindowList().isEmpty(); },
                [] { TProgramScript::Report(QStringLiteral("CLOSED")); });
         OpenAttendance(S, QStringLiteral("choose Fingure Search again"));
         S.Then(QStringLiteral("switch polling on, click Close"), [&S] { return AttendanceWindow(S) != nullptr; }, [&S] {
             S.Settle(100);
             TFullAutoPullForm *F = AttendanceWindow(S);
             QTest::mouseClick(F->btnOn, Qt::LeftButton);
             // Polling has just been switched on, so this Close is expected to leave the window
             // open. The next step checks that.
             QTest::mouseClick(F->btn_Cancel, Qt::LeftButton);
         });
         S.Do(QStringLiteral("switch polling off, click Close"), [&S] {
             S.Settle(100);
             TFullAutoPullForm *F = AttendanceWindow(S);
             // Gives 0 when the form is gone or hidden, even if its frame is still there. "KEPT 1"
             // thus stands for a visible form in one child window.
             TProgramScript::Report(QStringLiteral("KEPT %1").arg(F ? S.Main()->MdiArea->subWindowList().size() : 0));
             // With polling off again the Close that was held back before must now take the window
             // away.
             QTest::mouseClick(F->btnOn, Qt::LeftButton);
             QTest::mouseClick(F->btn_Cancel, Qt::LeftButton);
         });
         S.Then(QStringLiteral("the child window is gone again"),
                [&S] { return S.Main()->MdiArea->subWindowList().isEmpty(); },
                [] { TProgramScript::Report(QStringLiteral("CLOSED")); });
         OpenAttendance(S, QStringLiteral("choose Fingure Search a third time"));
         S.Then(QStringLiteral("press Esc"), [&S] { return AttendanceWindow(S) != nullptr; }, [&S] {
             S.Settle(100);
             // In an entry of the window: the entry leaves Esc to the window.
             QTest::keyClick(AttendanceWindow(S)->edtFilterName, Qt::Key_Escape);
         });
         S.Then(QStringLiteral("the child window is gone once more"),
                [&S] { return S.Main()->MdiArea->subWindowList().isEmpty(); },
                [] { TProgramScript::Report(QStringLiteral("CLOSED")); });
         S.Do(QStringLiteral("click Exit"), [&S] {
             S.Answers.clear();
             QTest::mouseClick(S.Main()->btnExit, Qt::LeftButton);
         });
         S.ExpectEnd();
     }},
    {QStringLiteral("clockSetup"),
     [](TProgramScript &S) {
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         S.Do(QStringLiteral("an employee table"), [] {
             const QString Name = QStringLiteral("ClockStaff");
             // The English and the Arabic run share one server, so the second finds the table in
             // place and leaves it as it is.
             if (MethodAdminClient->CheckIfTableExist(Name))
                 return;
             auto *Stream = new QBuffer;
             // The data must be set before the buffer is opened, because QBuffer ignores setData()
             // while it is open.
             Stream->setData(FieldListPacket({{QStringLiteral("AutoNo"), 1}, {QStringLiteral("Badge"), 0},
                                              {QStringLiteral("Name_a"), 0}}));
             Stream->open(QIODevice::ReadOnly);
             if (!MethodAdminClient->CreateTableSchema(Name, Stream, nullptr, 0))
                 TProgramScript::Fail(QStringLiteral("no table: ") + MethodAdminClient->ErrorMessage());
         });
         OpenSetup(S, QStringLiteral("choose Setup clocks"));
         S.Then(QStringLiteral("add a ZKTeco clock on COM 3"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             TSetupClock *W = SetupWindow();
             QTest::mouseClick(W->btn_Add, Qt::LeftButton);
             Pick(W->cmbType, QStringLiteral("ZK"));
             Pick(W->cmbConnType, QStringLiteral("S"));
             W->edtName->setFocus();
             W->edtName->selectAll();
             QTest::keyClicks(W->edtName, QStringLiteral("Door"));
             TypeSetting(W->SettingsVal, QStringLiteral("COM"), QStringLiteral("3"));
             TypeSetting(W->SettingsVal, QStringLiteral("Baude"), QStringLiteral("9600"));
             QTest::mouseClick(W->btn_Save, Qt::LeftButton);
         });
         S.Do(QStringLiteral("what the server holds"), [] {
             const QString Where = QStringLiteral("Clock_Name='Door'");
             // Read from the server right after the save, so it shows the stored codes: type 6 and
             // connection 0 here, where the window shows the words ZKEM and Serial.
             TProgramScript::Report(QStringLiteral("SAVED type=%1 conn=%2 settings=%3")
                                        .arg(MethodAdminClient->DLookup(QStringLiteral("Clocks"), QStringLiteral("Clock_Type"), Where),
                                             MethodAdminClient->DLookup(QStringLiteral("Clocks"), QStringLiteral("Connection_Type"), Where),
                                             MethodAdminClient->DLookup(QStringLiteral("Clocks"), QStringLiteral("Settings"), Where)
                                                 .replace(QStringLiteral("\r\n"), QStringLiteral(";"))));
         });
         // Closing and reopening makes the window load the clock afresh; without it the values
         // could be those still standing in its controls.
         S.Do(QStringLiteral("close the window"), [] { QTest::mouseClick(SetupWindow()->btn_Close, Qt::LeftButton); });
         OpenSetup(S, QStringLiteral("choose Setup clocks again"));
         S.Then(QStringLiteral("the clock is shown"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             TSetupClock *W = SetupWindow();
             W->db->Locate(QStringLiteral("Clock_Name"), QStringLiteral("Door"));
             TProgramScript::Report(QStringLiteral("SHOWN type=%1 conn=%2 com=%3 baud=%4")
                                        .arg(W->cmbType->currentText(), W->cmbConnType->currentText(),
                                             Setting(W->SettingsVal, QStringLiteral("COM")),
                                             Setting(W->SettingsVal, QStringLiteral("Baude"))));
             // The picture has to be taken here, before Add empties the serial settings for the
             // next clock.
             Check(W, QStringLiteral("setup-zk-serial"));
             // An Amano clock: its panel, and the employee table from the picker.
             QTest::mouseClick(W->btn_Add, Qt::LeftButton);
             Pick(W->cmbType, QStringLiteral("Am"));
             Pick(W->cmbConnType, QStringLiteral("T"));
             W->edtName->setFocus();
             W->edtName->selectAll();
             QTest::keyClicks(W->edtName, QStringLiteral("Gate"));
             TypeSetting(W->SettingsVal, QStringLiteral("IP Address"), QStringLiteral("10.0.0.9"));
             QTest::mouseClick(W->btn_Save, Qt::LeftButton);
             // isVisible() is true when the panel and all its parents are shown, so 1 means that
             // choosing the Amano type really brought the panel up.
             TProgramScript::Report(QStringLiteral("AMANO panel=%1").arg(W->pnlAmano->isVisible() ? 1 : 0));
         });
         S.Then(QStringLiteral("open the table picker"), [] { return SetupWindow() != nullptr; }, [] {
             QTest::mouseClick(SetupWindow()->xbtntable, Qt::LeftButton);
         });
         S.Then(
             QStringLiteral("pick the employee table"),
             [] {
                 // SetupWindow() gives null while the picker lies on top, so the picker is
                 // recognised by its object name instead.
                 QWidget *W = QApplication::activeModalWidget();
                 return W && W->objectName() == QLatin1String("TableSearch") && W->isVisible();
             },
             [] {
                 QWidget *W = QApplication::activeModalWidget();
                 // Moves the picker's data set to the wanted table; OK then takes the current row.
                 W->findChild<TClientDataSet *>(QStringLiteral("db"))->Locate(QStringLiteral("Table_Name"),
                                                                               QStringLiteral("ClockStaff"));
                 QTest::mouseClick(W->findChild<QAbstractButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
             });
         S.Then(QStringLiteral("the table's columns are offered"), [] { return SetupWindow() != nullptr; }, [&S] {
             S.Settle(100);
             TSetupClock *W = SetupWindow();
             QStringList Badge;
             // The entries are gathered into a list so that two columns can be asked for, which
             // shows that the box offers the table's fields and not just one match.
             for (int I = 0; I < W->cmbAmanoBadge->count(); ++I)
                 Badge << W->cmbAmanoBadge->itemText(I);
             // The first arg() fills in both texts at once, so a percent sign in the table's name
             // could not be taken for a later placeholder.
             TProgramScript::Report(QStringLiteral("PICKED id=%1 table=%2 badge-has=%3,%4 name-has=%5")
                                        .arg(W->edtAmanoTableId->text(), W->edtAmanoTable->text())
                                        .arg(Badge.contains(QStringLiteral("Badge")) ? 1 : 0)
                                        .arg(Badge.contains(QStringLiteral("Name_a")) ? 1 : 0)
                                        .arg(W->cmbAmanoName->findText(QStringLiteral("Name_a")) >= 0 ? 1 : 0));
             // The id is given by the server and differs between servers, so it is reported
             // separately for the test to compare with the one in the window.
             TProgramScript::Report(QStringLiteral("TABLEID ") +
                                    MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("Table_id"),
                                                               QStringLiteral("Table_Name='ClockStaff'")));
             Check(W, QStringLiteral("setup-amano-panel"));
             QTest::mouseClick(W->btn_Close, Qt::LeftButton);
         });
         S.Do(QStringLiteral("click Exit"), [&S] {
             S.Answers.clear();
             QTest::mouseClick(S.Main()->btnExit, Qt::LeftButton);
         });
         S.ExpectEnd();
     }},
};

} // namespace

// Runs in the test process: it starts the server and the program, then judges the reports,
// failures and message boxes that a scenario left behind. The language tests share one server, so
// what one run stores is there for the next.
class tst_ClockJourney : public QObject {
    Q_OBJECT
    std::unique_ptr<THalveroServerProcess> FServer;

private slots:
    void initTestCase()
    {
        // Started once for all tests. If this fails, Qt Test skips the test functions, so they can
        // use the server without asking again.
        FServer = std::make_unique<THalveroServerProcess>();
        QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    }
    // One row for each language; clockNumbers and attendanceClose borrow these rows as well.
    void clockSetup_data()
    {
        QTest::addColumn<QString>("Language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void clockSetup()
    {
        QFETCH(QString, Language);
        TProgramLauncher L(*FServer);
        // The language is chosen in the program's ini before it starts: 1 is Arabic, 0 English.
        L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
        const TProgramResult R = L.Run(QStringLiteral("clockSetup"), 120000);
        // The way the program ended is judged first, so a crash is told as a crash and not as a
        // missing report. After that come the failed steps and then unexpected boxes.
        QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
        QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Fails().join(u'\n')));
        QVERIFY2(R.Boxes().isEmpty(), qPrintable(R.Boxes().join(u'\n')));
        // Starting() hands back the rest of each line that begins with the word, so "SAVED type=6
        // ..." is compared from "type=6" on. Comparing the whole list also catches a line reported
        // twice.
        QCOMPARE(R.Starting(QStringLiteral("SAVED ")), QStringList{QStringLiteral("type=6 conn=0 settings=COM=3;Baude=9600")});
        QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("type=ZKEM conn=Serial com=3 baud=9600")});
        QCOMPARE(R.Starting(QStringLiteral("AMANO ")), QStringList{QStringLiteral("panel=1")});
        // value(0) gives an empty text when the line is missing. toInt() then makes 0 of it, and
        // the next check fails in plain view.
        const QString TableId = R.Starting(QStringLiteral("TABLEID ")).value(0);
        QVERIFY(TableId.toInt() > 0);
        QCOMPARE(R.Starting(QStringLiteral("PICKED ")),
                 QStringList{QStringLiteral("id=%1 table=ClockStaff badge-has=1,1 name-has=1").arg(TableId)});
    }

    void clockNumbers_data() { clockSetup_data(); }
    void clockNumbers()
    {
        QFETCH(QString, Language);
        const bool Arabic = Language == QLatin1String("ar");
        TProgramLauncher L(*FServer);
        L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Arabic ? "1" : "0");
        const TProgramResult R = L.Run(QStringLiteral("clockNumbers"), 120000);
        QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
        QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Fails().join(u'\n')));
        const QStringList Boxes = R.Boxes();
        // Two refusals of the port and one of the terminal id. A fourth box would mean that the
        // save with the Arabic-Indic port was refused too.
        QCOMPARE(Boxes.size(), 3);
        // The placeholder takes the name of the refused box. "TCP Port" is a settings key and
        // stays the same in both languages, while the terminal id's label is translated.
        const QString Refusal = Arabic ? QStringLiteral("\"%1\" أرقاماً فقط") : QStringLiteral("The value of \"%1\" must be a whole number");
        for (int I : {0, 1})
            QVERIFY2(Boxes[I].contains(Refusal.arg(QStringLiteral("TCP Port"))), qPrintable(Boxes[I]));
        QVERIFY2(Boxes[2].contains(Refusal.arg(Arabic ? QStringLiteral("معرف الساعة") : QStringLiteral("Terminal ID"))),
                 qPrintable(Boxes[2]));
        const QStringList Counts = R.Starting(QStringLiteral("COUNT "));
        QCOMPARE(Counts.size(), 3);
        // Takes the number after the label: "before 2" gives 2. The other two must then read
        // "refused 2" and "saved 3".
        const int Before = Counts[0].section(u' ', 1).toInt();
        QCOMPARE(Counts[1], QStringLiteral("refused %1").arg(Before));
        QCOMPARE(Counts[2], QStringLiteral("saved %1").arg(Before + 1));
        const QString Saved = R.Starting(QStringLiteral("SAVED ")).value(0);
        // The semicolon belongs to the check: it marks the end of the value, so a port of 33710
        // would not pass.
        QVERIFY2(Saved.contains(QStringLiteral("TCP Port=3371;")), qPrintable(Saved));
        QCOMPARE(R.Starting(QStringLiteral("TERMINAL ")), QStringList{QStringLiteral("1")});
        QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("port=3371")});
    }

    void attendanceAfterCrash()
    {
        // A clock taking punches throughout; the program is killed right
        // after it cleared the clock. At the next start the window shows
        // those punches: every punch made is shown or still on the clock.
        THalveroServerProcess Server; // this clock alone
        // A server of its own keeps clocks from the other tests out of the polling pass, whose
        // outcomes are compared one by one below.
        QVERIFY2(Server.Started(), qPrintable(Server.Error()));
        TZkClockFixture F;
        // Forty punches to begin with: users 5000 to 5039, one a minute from 07:00 to 07:39. The
        // index is also the minute, so it must stay below 60.
        for (int I = 0; I < 40; ++I) {
            ZkProtocol::TAttRecord A;
            A.UserId = QString::number(5000 + I);
            A.Time = QDateTime(QDate(2026, 11, 20), QTime(7, I));
            F.Records << A;
        }
        // New punches arrive while the clock is being read, and the slowed replies stretch that
        // time. This gives punches the chance to fall between reading and clearing, where they
        // could be lost.
        F.PunchEveryMs = 100;
        F.ReplyDelayMs = 20;
        F.ReplyDelayMaxMs = 150;
        TZkSimulatedClock Clock(F);
        // Port 0 means that the simulated clock did not start.
        const quint16 Port = Clock.Start();
        QVERIFY(Port);
        TProgramLauncher L(Server);
        L.Environment.insert(QStringLiteral("HV_CLOCK_PORT"), QString::number(Port));
        L.Environment.insert(QStringLiteral("HV_CRASH"), QStringLiteral("1"));
        const TProgramResult Killed = L.Run(QStringLiteral("attendanceAfterCrash"), 60000);
        QVERIFY2(Killed.Finished && Killed.ExitCode != 0, qPrintable(Killed.Describe()));
        QCOMPARE(Killed.Starting(QStringLiteral("KILLED")).size(), 1);
        // Cleared exactly once, so the first punches are no longer on the clock and the window
        // never showed them. The killed program must not have left the clock locked either, or the
        // next start could not use it.
        QCOMPARE(Clock.State().ClearCount(), 1);
        QVERIFY(!Clock.State().Locked());

        L.Environment.insert(QStringLiteral("HV_CRASH"), QString());
        // The same launcher and server again, so that this start meets what the killed one left
        // behind.
        const TProgramResult R = L.Run(QStringLiteral("attendanceAfterCrash"), 60000);
        QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
        QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Fails().join(u'\n')));
        QVERIFY2(R.Boxes().isEmpty(), qPrintable(R.Boxes().join(u'\n')));
        // Two outcomes in this order: first the punches left over from the killed run, then a
        // fresh reading of the clock.
        QCOMPARE(R.Starting(QStringLiteral("CLOCK ")), (QStringList{QStringLiteral("left ok"), QStringLiteral("ok")}));
        // Punching must stop before the sums below, as a punch made between two of the reads would
        // upset the balance.
        Clock.StopPunching();
        const int Rows = R.Starting(QStringLiteral("ROWS ")).value(0).toInt();
        // More than the first forty, so punches made while the test ran must be among the rows
        // too.
        QVERIFY(Rows > 40);
        QCOMPARE(Clock.State().ErasedUnread(), 0);
        // The balance of all punches. With 55 made on top of the first 40 there are 95, say 90 in
        // the window and 5 still on the clock. A lost punch makes the left side too small, one
        // shown twice makes it too large.
        QCOMPARE(Rows + Clock.State().LogSize(), 40 + Clock.State().PunchesMade());
    }

    void attendanceClose_data() { clockSetup_data(); }
    void attendanceClose()
    {
        QFETCH(QString, Language);
        TProgramLauncher L(*FServer);
        const bool Arabic = Language == QLatin1String("ar");
        L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Arabic ? "1" : "0");
        const TProgramResult R = L.Run(QStringLiteral("attendanceClose"), 120000);
        QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
        QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Fails().join(u'\n')));
        QVERIFY2(R.Boxes().isEmpty(), qPrintable(R.Boxes().join(u'\n')));
        // The leading 1 is the number of child windows. The Arabic title ends in a blank, which
        // has to stay for the texts to match.
        QCOMPARE(R.Starting(QStringLiteral("TITLE ")),
                 QStringList{Arabic ? QStringLiteral("1 البحث عن حضور موظف ") : QStringLiteral("1 Employee attendance Search")});
        QCOMPARE(R.Starting(QStringLiteral("KEPT ")), QStringList{QStringLiteral("1")});
        // One for each way out: Close, Close after polling was switched off, and Esc. The Close
        // tried while polling was on adds none.
        QCOMPARE(R.Starting(QStringLiteral("CLOSED")).size(), 3);
    }
};

HV_PROGRAM_TEST_MAIN(tst_ClockJourney, Scenarios)
#include "tst_ClockJourney.moc"
