// Child windows keep their size and their texts whole while the user works
// in the real program against a real halvero-server, in English and in
// Arabic: the employee list, an employee whose names fill their fields (and
// the calendar of one of its dates), a new employee left with Escape, the
// security window opened from the side menu over them with a group and a
// user whose names fill theirs (and the card report's user picker), and About.
#include "Client/Source/Core/ClientMainForm.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Support/Program/ProgramScript.h"
#include "Support/FieldList.h"
#include "Support/TypeText.h"
#include "Support/JourneyServer.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ServerMethods.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

// Names as long as their fields (50 letters) allow.
const QString LongNameE = QStringLiteral("Mohammed Abdulrahman Saleh Al-Ahmad Al-Qahtani III");
const QString LongNameA = QStringLiteral("محمد عبدالرحمن صالح الأحمد القحطاني العتيبي الحربي");
const QString LongGroup = QStringLiteral("Regional Administrators of the Eastern Province HR");
const QString LongUser = QStringLiteral("Abdulrahman.Al-Qahtani.Eastern.Province.Office.HR");

// Looks a child window up by the object name of its inner widget and counts it only while it is
// visible. The steps use the answer both ways: a pointer means the window has come up, null means
// it was closed or hidden. Callers that use the pointer at once rely on an earlier wait having
// seen that window.
QMdiSubWindow *ChildWindow(TProgramScript &S, const QString &Name)
{
    // A subwindow may hold no inner widget, so that is tested before its name is read.
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (W->widget() && W->widget()->objectName() == Name && W->isVisible())
            return W;
    return nullptr;
}

QString SizeText(const QSize &Size) { return QStringLiteral("%1 x %2").arg(Size.width()).arg(Size.height()); }

// Fails what the clipping check finds in Window and pictures it.
void Faults(QWidget *Window, const QString &When)
{
    // The running program's reading direction tells the language, so the English and the Arabic
    // run put their pictures in separate folders. In an English run "EmpList under security"
    // becomes sizes/en/EmpList-under-security.
    const QString Language = QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en");
    QStringList Found = ClipFaults(Window);
    // What SaveShot hands back joins the clipping faults and is failed by the same loop.
    Found << SaveShot(Window, QStringLiteral("sizes/%1/%2").arg(Language, QString(When).replace(u' ', u'-')));
    for (const QString &F : Found)
        TProgramScript::Fail(When + QStringLiteral(": ") + F);
}

// Fails what ClipFaults finds in the child window Name, under the name When.
void CheckWindow(TProgramScript &S, const QString &Name, const QString &When)
{
    QMdiSubWindow *W = ChildWindow(S, Name);
    // A window that has vanished becomes a recorded failure here, and Faults is not handed a null
    // window.
    if (!W)
        return TProgramScript::Fail(When + QStringLiteral(": ") + Name + QStringLiteral(" is gone"));
    Faults(W->widget(), When);
}

// Each Then pairs a condition to wait for with the action to take once it holds, so a step can
// count on what the earlier ones waited for. The steps hold Sizes through a shared pointer
// captured by value, which keeps the map alive even for a step that runs after this function has
// returned.
void Journey(TProgramScript &S)
{
    S.LogInAdmin();
    // The size of each child window when it was last seen whole.
    auto Sizes = std::make_shared<QHash<QString, QSize>>();
    // Stores the size first and then checks for clipping, so the later comparison has a value even
    // if the check fails. The window has to be up, because the pointer is used without a test. The
    // SIZE line it writes for EmpList is the first of the two that journey() counts.
    const auto Take = [&S, Sizes](const QString &Name) {
        Sizes->insert(Name, ChildWindow(S, Name)->widget()->size());
        TProgramScript::Report(QStringLiteral("SIZE %1 %2").arg(Name, SizeText(Sizes->value(Name))));
        CheckWindow(S, Name, Name);
    };
    S.Do(QStringLiteral("choose Employee Data"), [&S] { S.Main()->mEmployeeDate1->trigger(); });
    S.Then(
        QStringLiteral("the employee list shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpList")) != nullptr; },
        [&S, Take] {
            S.Settle(200);
            Take(QStringLiteral("EmpList"));
            auto *Grid = ChildWindow(S, QStringLiteral("EmpList"))->widget()->findChild<QAbstractItemView *>(QStringLiteral("G"));
            // Row 0 is taken to be the employee the test inserted; the next step proves it by the
            // name in the form. visualRect answers in viewport coordinates, which is why both
            // clicks go to the viewport and not to the grid itself.
            const QPoint At = Grid->visualRect(Grid->model()->index(0, 1)).center();
            QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, At);
            QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, At);
        });
    S.Then(
        QStringLiteral("the long-named employee shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) != nullptr; },
        [&S] {
            S.Settle(200);
            QWidget *F = ChildWindow(S, QStringLiteral("EmpForm"))->widget();
            CheckWindow(S, QStringLiteral("EmpForm"), QStringLiteral("employee"));
            auto *Name = F->findChild<QLineEdit *>(QStringLiteral("xName_e"));
            // The field must give back the whole 50-letter name. A text cut anywhere between the
            // server row and the edit box fails here, and so does a missing field, which is
            // reported with an empty text.
            if (!Name || Name->text() != LongNameE)
                TProgramScript::Fail(QStringLiteral("the English name shows as ") + (Name ? Name->text() : QString()));
            QWidget *Pick = F->findChild<QWidget *>(QStringLiteral("btnCard_Date"));
            QTest::mouseClick(Pick, Qt::LeftButton, {}, Pick->rect().center());
        });
    // The object name is compared as well, so some other dialog coming up, such as a message, does
    // not pass for the calendar.
    S.Then(
        QStringLiteral("the calendar shows"),
        [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == QLatin1String("TFormCalendar"); },
        [&S] {
            S.Settle(200);
            Faults(QApplication::activeModalWidget(), QStringLiteral("calendar"));
            // Closed without choosing a date; the step is about how the calendar looks.
            QApplication::activeModalWidget()->close();
        });
    // The exit button is pressed only after the calendar has gone, so nothing modal stands over
    // the form at that moment.
    S.Then(
        QStringLiteral("back in the employee"), [] { return !QApplication::activeModalWidget(); },
        [&S] {
            QWidget *Exit = ChildWindow(S, QStringLiteral("EmpForm"))->widget()->findChild<QWidget *>(QStringLiteral("btnExit"));
            QTest::mouseClick(Exit, Qt::LeftButton, {}, Exit->rect().center());
        });
    // This wait keeps the two employee forms apart. Both carry the object name EmpForm, so without
    // it the next wait would be met at once by the old form, and the size would be taken from the
    // wrong window.
    S.Then(
        QStringLiteral("the employee closes"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) == nullptr; },
        [&S] {
            QWidget *Add = ChildWindow(S, QStringLiteral("EmpList"))->widget()->findChild<QWidget *>(QStringLiteral("btnAdd"));
            QTest::mouseClick(Add, Qt::LeftButton, {}, Add->rect().center());
        });
    S.Then(
        QStringLiteral("the employee form shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) != nullptr; },
        [&S, Take] {
            S.Settle(200);
            // The size stored for EmpForm is that of the new, empty form, not of the employee
            // shown before.
            Take(QStringLiteral("EmpForm"));
            // Escape where the user is typing: in the English name.
            QWidget *Name = ChildWindow(S, QStringLiteral("EmpForm"))->widget()->findChild<QWidget *>(QStringLiteral("xName_e"));
            QTest::mouseClick(Name, Qt::LeftButton, {}, Name->rect().center());
            // The key goes to the widget that really has the focus, as it would for a user, and
            // falls back to the name field when nothing has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Name, Qt::Key_Escape);
            // Nothing is failed here if the form should stay open. It is still in Sizes, so the
            // security step would then compare its size like the list's.
            S.Settle(300);
            TClientMainForm *M = S.Main();
            // The group button is pressed before EntryButtons is read, the same order as in
            // ChooseEntry. An entry's Tag is its index in CmpsArray, where the name of the menu
            // item it stands for is found.
            QTest::mouseClick(M->GroupButtons[3], Qt::LeftButton);
            for (TsSpeedButtonMod *B : M->EntryButtons())
                if (M->CmpsArray[B->Tag()].ComponentName == QLatin1String("mSecurity"))
                    QTest::mouseClick(B, Qt::LeftButton);
        });
    S.Then(
        QStringLiteral("the security window shows"),
        [&S] { return ChildWindow(S, QStringLiteral("GroupsUsersSec")) != nullptr; },
        [&S, Sizes] {
            S.Settle(300);
            // Measures again the windows noted by Take, now that security lies over them, and
            // fails any change of width or height. A window that is gone is skipped without a
            // word, so a lost employee list would not fail in this loop; it shows in journey(),
            // which insists on two SIZE lines for EmpList.
            for (auto It = Sizes->cbegin(); It != Sizes->cend(); ++It) {
                QMdiSubWindow *W = ChildWindow(S, It.key());
                if (!W)
                    continue; // closed by Escape
                const QSize Now = W->widget()->size();
                TProgramScript::Report(QStringLiteral("SIZE %1 %2").arg(It.key(), SizeText(Now)));
                if (Now != It.value())
                    TProgramScript::Fail(QStringLiteral("%1 went from %2 to %3").arg(It.key(), SizeText(It.value()), SizeText(Now)));
                CheckWindow(S, It.key(), It.key() + QStringLiteral(" under security"));
            }
            // This window opens with the saved width of 360 and height of 460 that journey() wrote
            // into the settings, so the check covers a stored size too small for the long names.
            CheckWindow(S, QStringLiteral("GroupsUsersSec"), QStringLiteral("security"));
            // The caption bar's about item speaks the interface's language only.
            const QString About = S.Main()->lblAboutItem->text();
            // The whole text is compared, so a caption holding both languages fails as well as one
            // in the wrong language.
            if (About != (QApplication::isRightToLeft() ? QStringLiteral("معلومات البرنامج") : QStringLiteral("About")))
                TProgramScript::Fail(QStringLiteral("the about item reads ") + About);
            S.Main()->mabout->trigger();
        });
    S.Then(
        QStringLiteral("About shows"),
        [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == QLatin1String("AppAbout"); },
        [&S] {
            S.Settle(200);
            Faults(QApplication::activeModalWidget(), QStringLiteral("about"));
            QApplication::activeModalWidget()->close();
        });
    // The card report is chosen only when no dialog is left over the main window.
    S.Then(
        QStringLiteral("About closes"), [] { return !QApplication::activeModalWidget(); },
        [&S] { S.Main()->mCardreport->trigger(); });
    // The card report's user picker lists the same groups and users.
    S.Then(
        QStringLiteral("the card report shows"), [&S] { return ChildWindow(S, QStringLiteral("RepUserTable")) != nullptr; },
        [&S] {
            S.Settle(200);
            QWidget *Pick = ChildWindow(S, QStringLiteral("RepUserTable"))->widget()->findChild<QWidget *>(QStringLiteral("btnUserName"));
            QTest::mouseClick(Pick, Qt::LeftButton, {}, Pick->rect().center());
        });
    // The long group and user names are shown here a second time, in a dialog with its own layout.
    S.Then(
        QStringLiteral("the user picker shows"),
        [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == QLatin1String("SelectUser"); },
        [&S] {
            S.Settle(200);
            Faults(QApplication::activeModalWidget(), QStringLiteral("user picker"));
            QApplication::activeModalWidget()->close();
        });
    S.Then(
        QStringLiteral("the user picker closes"), [] { return !QApplication::activeModalWidget(); },
        [&S] {
            // The answer is set before the program is told to end, so that a question asked on the
            // way out finds it ready.
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    S.ExpectEnd(10000);
}

// "WINDOWS <When> <active window> <front window> | <title strip>".
void ReportWindows(TProgramScript &S, const QString &When)
{
    // The active window and the front window are looked up separately because activation and
    // stacking can disagree after a close; the line shows both, and the tests expect them to be
    // the same.
    QMdiSubWindow *Active = S.Main()->MdiArea->activeSubWindow();
    QString Front = QStringLiteral("-");
    // Stacking order lists the topmost window last, so the last visible one written to Front is
    // the one in front. With EmpList below EmpForm the loop sets EmpList first and ends on
    // EmpForm. With nothing visible the dash stays.
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList(QMdiArea::StackingOrder))
        if (W->isVisible() && W->widget())
            Front = W->widget()->objectName();
    // The four texts are put in by one arg call, so a percent sign with a digit inside a window
    // title would not be taken for a place to fill.
    TProgramScript::Report(QStringLiteral("WINDOWS %1 %2 %3 | %4")
                               .arg(When, Active && Active->widget() ? Active->widget()->objectName() : QStringLiteral("-"), Front,
                                    S.Main()->sImgLabel1->text()));
}

// Clicks the button Name of the child window Window.
void ClickIn(TProgramScript &S, const QString &Window, const QString &Name)
{
    // Both the window and the button must exist, as neither pointer is tested. The click goes to
    // the middle of the button.
    QWidget *B = ChildWindow(S, Window)->widget()->findChild<QWidget *>(Name);
    QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
}

// Security opened from the side menu over an employee opened from the
// list: each window closed brings back the one it was opened over, and the
// title strip names the window in front.
void Closing(TProgramScript &S)
{
    // The six reports below are compared by closingBringsBackTheWindowBelow() as one list, so
    // their tags, their number and their order must match the list there.
    S.LogInAdmin();
    S.Do(QStringLiteral("choose Employee Data"), [&S] { S.Main()->mEmployeeDate1->trigger(); });
    S.Then(
        QStringLiteral("the employee list shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpList")) != nullptr; },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("list"));
            auto *Grid = ChildWindow(S, QStringLiteral("EmpList"))->widget()->findChild<QAbstractItemView *>(QStringLiteral("G"));
            const QPoint At = Grid->visualRect(Grid->model()->index(0, 1)).center();
            QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, At);
            QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, At);
        });
    S.Then(
        QStringLiteral("the employee shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) != nullptr; },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("employee"));
            TClientMainForm *M = S.Main();
            // Security is opened while the employee form is still up, which leaves three windows
            // on top of each other: the list, the employee and security.
            QTest::mouseClick(M->GroupButtons[3], Qt::LeftButton);
            for (TsSpeedButtonMod *B : M->EntryButtons())
                if (M->CmpsArray[B->Tag()].ComponentName == QLatin1String("mSecurity"))
                    QTest::mouseClick(B, Qt::LeftButton);
        });
    S.Then(
        QStringLiteral("the security window shows"), [&S] { return ChildWindow(S, QStringLiteral("GroupsUsersSec")) != nullptr; },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("security"));
            ClickIn(S, QStringLiteral("GroupsUsersSec"), QStringLiteral("btnClose"));
        });
    S.Then(
        QStringLiteral("security closes"), [&S] { return ChildWindow(S, QStringLiteral("GroupsUsersSec")) == nullptr; },
        [&S] {
            // The report comes after the wait and a further pause, so that the window below has
            // had time to become active and the strip to change.
            S.Settle(200);
            ReportWindows(S, QStringLiteral("security-closed"));
            ClickIn(S, QStringLiteral("EmpForm"), QStringLiteral("btnExit"));
        });
    S.Then(
        QStringLiteral("the employee closes"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) == nullptr; },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("employee-closed"));
            ClickIn(S, QStringLiteral("EmpList"), QStringLiteral("btnExit"));
        });
    S.Then(
        QStringLiteral("the list closes"), [&S] { return ChildWindow(S, QStringLiteral("EmpList")) == nullptr; },
        [&S] {
            S.Settle(200);
            // With no child window left, both window names are reported as dashes and the strip is
            // expected to fall back to the program's name.
            ReportWindows(S, QStringLiteral("all-closed"));
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    S.ExpectEnd(10000);
}

// Chooses the side-menu entry of the menu item Item in group Group.
void ChooseEntry(TProgramScript &S, int Group, const QString &Item)
{
    // Presses the group first and then looks for the entry whose Tag leads to Item in CmpsArray.
    // It returns right after the click, so the buttons are not touched again once the entry has
    // done its work, and reaching the end of the loop means that no entry matched. That aborts the
    // script, since the steps after it wait for a window that could not come.
    TClientMainForm *M = S.Main();
    QTest::mouseClick(M->GroupButtons[Group], Qt::LeftButton);
    for (TsSpeedButtonMod *B : M->EntryButtons())
        if (M->CmpsArray[B->Tag()].ComponentName == Item) {
            QTest::mouseClick(B, Qt::LeftButton);
            return;
        }
    TProgramScript::Abort(QStringLiteral("no side-menu entry ") + Item);
}

// The modal window of that object name when it is up.
QWidget *Modal(const char *Name)
{
    // Serves as the condition of a wait and as the way to reach the dialog's buttons. A dialog of
    // another name, or one not visible yet, gives null.
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->objectName() == QLatin1String(Name) ? W : nullptr;
}

// "STRIP <When> | <title strip>" while a dialog an entry opened shows.
void ReportStrip(TProgramScript &S, const QString &When)
{
    // A modal dialog is not a child window of the MDI area, so the active and front windows would
    // say nothing about it; the strip alone is reported.
    TProgramScript::Report(QStringLiteral("STRIP %1 | %2").arg(When, S.Main()->sImgLabel1->text()));
}

// Dialogs opened from the side menu over the data-entry window, and one
// with no window open: while each shows the strip names it; once it is
// closed the strip names the window in front, or the program. The card
// designer's empty preview shows no block of another colour.
void Dialogs(TProgramScript &S)
{
    S.LogInAdmin();
    S.Do(QStringLiteral("make a table and choose General Data Entry"), [&S] {
        auto *Schema = new QBuffer;
        // The data has to be set before the buffer is opened, because QBuffer ignores setData
        // while it is open.
        Schema->setData(FieldListPacket({{QStringLiteral("FullName"), 0, 100}}));
        Schema->open(QIODevice::ReadOnly);
        // Without the table none of the later steps can work, so this aborts where a plain check
        // would record a failure and go on.
        if (!MethodAdminClient->CreateTableSchema(QStringLiteral("Staff"), Schema, nullptr, 0))
            TProgramScript::Abort(QStringLiteral("no table: ") + MethodAdminClient->ErrorMessage());
        ChooseEntry(S, 2, QStringLiteral("mData"));
    });
    // OK is pressed with whatever the dialog offers as its choice.
    S.Then(
        QStringLiteral("take the table"), [] { return Modal("TableSearch") != nullptr; },
        [] { ClickWidget(Modal("TableSearch")->findChild<QWidget *>(QStringLiteral("btnOk"))); });
    // Both halves are needed: the table dialog must be gone and the form visible, or the side menu
    // would be used while the dialog is still up.
    S.Then(
        QStringLiteral("the data entry shows"),
        [&S] { return !QApplication::activeModalWidget() && ChildWindow(S, QStringLiteral("GeneralTableForm")); },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("entry"));
            ChooseEntry(S, 3, QStringLiteral("mCardDesign"));
        });
    S.Then(
        QStringLiteral("the card designer shows"), [] { return Modal("CardDesignForm2") != nullptr; },
        [&S] {
            ReportStrip(S, QStringLiteral("card-design"));
            // Its empty preview is one even colour inside its frame.
            const QImage Empty = Modal("CardDesignForm2")->findChild<QWidget *>(QStringLiteral("frxPreview1"))->grab().toImage();
            // Three pixels on each side are left out so that the frame does not count. A picture
            // of 200 x 100 is looked at from 3 to 196 across and from 3 to 96 down.
            const QRect Inner = QRect(QPoint(0, 0), Empty.size()).adjusted(3, 3, -3, -3);
            int Other = 0;
            // The centre pixel is the measure. Each comparison adds 0 or 1, so Other ends as the
            // number of pixels that differ from it, and a single one fails the step.
            for (int Y = Inner.top(); Y <= Inner.bottom(); ++Y)
                for (int X = Inner.left(); X <= Inner.right(); ++X)
                    Other += Empty.pixel(X, Y) != Empty.pixel(Inner.center());
            if (Other)
                TProgramScript::Fail(QStringLiteral("the empty preview has %1 pixels of another colour").arg(Other));
            ClickWidget(Modal("CardDesignForm2")->findChild<QWidget *>(QStringLiteral("btnClose")));
        });
    S.Then(
        QStringLiteral("the card designer closes"), [] { return !QApplication::activeModalWidget(); },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("card-design-closed"));
            ChooseEntry(S, 3, QStringLiteral("Setupclocks1"));
        });
    S.Then(
        QStringLiteral("the clock setup shows"), [] { return Modal("SetupClock") != nullptr; },
        [&S] {
            ReportStrip(S, QStringLiteral("clocks"));
            ClickWidget(Modal("SetupClock")->findChild<QWidget *>(QStringLiteral("btn_Close")));
        });
    S.Then(
        QStringLiteral("the clock setup closes"), [] { return !QApplication::activeModalWidget(); },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("clocks-closed"));
            ClickWidget(ChildWindow(S, QStringLiteral("GeneralTableForm"))->widget()->findChild<QWidget *>(QStringLiteral("btnClose")));
        });
    // The same clock dialog is opened again with no child window behind it, which is the case
    // where the strip has no window to go back to and must show the program's name.
    S.Then(
        QStringLiteral("the data entry closes"), [&S] { return ChildWindow(S, QStringLiteral("GeneralTableForm")) == nullptr; },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("entry-closed"));
            ChooseEntry(S, 3, QStringLiteral("Setupclocks1"));
        });
    S.Then(
        QStringLiteral("the clock setup shows alone"), [] { return Modal("SetupClock") != nullptr; },
        [&S] {
            ReportStrip(S, QStringLiteral("clocks-alone"));
            ClickWidget(Modal("SetupClock")->findChild<QWidget *>(QStringLiteral("btn_Close")));
        });
    S.Then(
        QStringLiteral("the clock setup closes again"), [] { return !QApplication::activeModalWidget(); },
        [&S] {
            S.Settle(200);
            ReportWindows(S, QStringLiteral("clocks-alone-closed"));
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    S.ExpectEnd(10000);
}

// The keys are the names the tests pass to J.Run; a scenario renamed here must be renamed there
// too.
const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("sizes"), Journey}, {QStringLiteral("closing"), Closing}, {QStringLiteral("dialogs"), Dialogs}};

} // namespace

// Every test has two halves. The test function starts a server and runs the program with the name
// of a scenario; the scenario then works the windows and writes report lines. Afterwards the test
// asks that the program finished with exit code 0 and recorded no failure, and compares the lines
// picked out by their first word, which Starting removes.
class tst_WindowSizesJourney : public QObject {
    Q_OBJECT
private slots:
    void journey_data();
    void journey();
    void closingBringsBackTheWindowBelow_data() { JourneyLanguages(); }
    void closingBringsBackTheWindowBelow();
    void closedDialogLeavesTheStrip_data() { JourneyLanguages(); }
    void closedDialogLeavesTheStrip();
};

void tst_WindowSizesJourney::journey_data()
{ JourneyLanguages(); }

void tst_WindowSizesJourney::journey()
{
    QFETCH(QString, Language);
    // The server and its rows must be in place before the program is run, since the journey opens
    // the employee by clicking the first row of the list. InsertRow answers with an empty text
    // when it succeeds.
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    const auto Insert = [&J](const QString &Table, const QJsonObject &Row) { return InsertRow(J.Admin, Table, Row); };
    QCOMPARE(Insert(QStringLiteral("Employees"), {{"Emp_id", 7}, {"Name_a", LongNameA}, {"Name_e", LongNameE}}), QString());
    // The group is a row with parent 0, and the user hangs below it by naming the group's id 20 as
    // its parent.
    QCOMPARE(Insert(QStringLiteral("secUsers"), {{"User_ID", 20}, {"Parent_id", 0}, {"User_name", LongGroup}}), QString());
    QCOMPARE(Insert(QStringLiteral("secUsers"), {{"User_ID", 21}, {"Parent_id", 20}, {"User_name", LongUser}, {"User_pass", "Pass-2026"}}),
             QString());
    const TProgramResult R = J.Run(QStringLiteral("sizes"), Language, 180000, [](TProgramLauncher &L) {
        // The security window as an earlier version saved it: narrower than
        // it opens now.
        L.SetIni(QStringLiteral("GroupsUsersSec.Fx"), QStringLiteral("Width"), QStringLiteral("360"));
        L.SetIni(QStringLiteral("GroupsUsersSec.Fx"), QStringLiteral("Height"), QStringLiteral("460"));
    });
    // Whether the program ended properly is asked first. A run that broke off could have an empty
    // list of failures and would pass the second check.
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    // The list's size was taken before and after.
    QCOMPARE(R.Starting(QStringLiteral("SIZE EmpList ")).size(), 2);
}

void tst_WindowSizesJourney::closingBringsBackTheWindowBelow()
{
    QFETCH(QString, Language);
    const bool Arabic = Language == QLatin1String("ar");
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    QCOMPARE(InsertRow(J.Admin, QStringLiteral("Employees"), {{"Emp_id", 7}, {"Name_a", LongNameA}, {"Name_e", LongNameE}}), QString());
    const TProgramResult R = J.Run(QStringLiteral("closing"), Language, 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    const QString List = Arabic ? QStringLiteral("قائمة الموظفين") : QStringLiteral("Employee List");
    const QString Employee = Arabic ? QStringLiteral("بيانات الموظفين") : QStringLiteral("Employee Data");
    // The strip's text is compared as it is stored, with the ampersand doubled.
    const QString Security = Arabic ? QStringLiteral("المجموعات والمستخدمين") : QStringLiteral("Groups && Users");
    // The order of the lines is the proof: after security closes, the employee and not the list is
    // active and in front, and after the employee closes it is the list.
    QCOMPARE(R.Starting(QStringLiteral("WINDOWS ")),
             (QStringList{QStringLiteral("list EmpList EmpList | ") + List,
                          QStringLiteral("employee EmpForm EmpForm | ") + Employee,
                          QStringLiteral("security GroupsUsersSec GroupsUsersSec | ") + Security,
                          QStringLiteral("security-closed EmpForm EmpForm | ") + Employee,
                          QStringLiteral("employee-closed EmpList EmpList | ") + List,
                          QStringLiteral("all-closed - - | Halvero")}));
}

void tst_WindowSizesJourney::closedDialogLeavesTheStrip()
{
    QFETCH(QString, Language);
    const bool Arabic = Language == QLatin1String("ar");
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    const TProgramResult R = J.Run(QStringLiteral("dialogs"), Language, 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    // One text serves three of the expected lines, because closing the card designer or the clock
    // setup must leave both the window and the strip exactly as they were before.
    const QString Entry = QStringLiteral("GeneralTableForm GeneralTableForm | ") +
                          (Arabic ? QStringLiteral("ادخال البيانات") : QStringLiteral("Data Entry"));
    QCOMPARE(R.Starting(QStringLiteral("WINDOWS ")),
             (QStringList{QStringLiteral("entry ") + Entry, QStringLiteral("card-design-closed ") + Entry,
                          QStringLiteral("clocks-closed ") + Entry, QStringLiteral("entry-closed - - | Halvero"),
                          QStringLiteral("clocks-alone-closed - - | Halvero")}));
    const QString Design = Arabic ? QStringLiteral("تصميم كارت") : QStringLiteral("Card Design");
    const QString Clocks = Arabic ? QStringLiteral("بيانات الساعات") : QStringLiteral("Setup clocks");
    // The clock setup is expected twice with the same title, once over the data entry and once
    // alone, so the title does not depend on what lies behind the dialog.
    QCOMPARE(R.Starting(QStringLiteral("STRIP ")),
             (QStringList{QStringLiteral("card-design | ") + Design, QStringLiteral("clocks | ") + Clocks,
                          QStringLiteral("clocks-alone | ") + Clocks}));
}

HV_PROGRAM_TEST_MAIN(tst_WindowSizesJourney, Scenarios)
#include "tst_WindowSizesJourney.moc"
