// Groups, users and permissions against a real halvero-server: the editors
// save what the boxes say, passwords go only one way and only when typed, bad
// input is refused with the editor's message and nothing saved, the windows
// check the logged-in user's rights, and the server refuses the same things
// for a client that skips its own checks.
#include "Client/Source/Core/GroupDetails.h"
#include "Client/Source/Core/GroupsUsersSec.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectUser.h"
#include "Client/Source/Core/UserDetails.h"
#include "Client/Source/Core/UserLog.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_dbControls.h"
#include "SecurityTestSupport.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QtTest>

// Drives the group and user editors, the tree window, the user picker and the menu openers in
// process, then reads the result back from the server's rows. S owns one server for the whole run,
// so rows added by one test stay for those after it. A login through S also fills the global
// CurrentUserInfo, which the windows consult, while the server judges by its own session. init()
// signs the administrator in again because tests may end as another user. Message boxes are caught
// by a TMsgRecorder, whose count and last text show what the user would have been told.
class tst_Security : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls these slots in the order declared here, with init() before each test and again
    // before each row of a _data table.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void newGroupAndUserAreSavedWithTheirRights();
    void givenAndTakenRightsApplyAtLogin();
    void passwordIsNeverShownAndKeptUnlessTyped();
    void badUserInputIsRefusedAndKept_data();
    void badUserInputIsRefusedAndKept();
    void badGroupNamesAreRefused();
    void windowChecksTheLoggedInUsersRights();
    void deleteRules();
    void serverRefusesWhatTheClientWouldHaveStopped();
    void pickerReturnsTheChosenRow();
    void mainMenuEntriesOpenTheWindows();
    void groupsWindowKeepsItsPlaceAndSize();
    void editorsFollowTheLanguage_data();
    void editorsFollowTheLanguage();

private:
    // Started in initTestCase() and stopped in cleanupTestCase(). AddRow gives the new row's id,
    // or 0 when the server refuses it.
    TSecurityServer S;
    int FClerks = 0;  // group with Features 12 and Op_Table 8
    int FClerk = 0;   // its member "clerk" / "pw1"
};

// Sends keystrokes to the edit, so its own key handling runs as it would for a user. A line edit
// is selected first, so the text replaces what was there; other widgets just receive the keys. An
// empty Text sends no key and leaves the old content standing.
static void Type(QWidget *Edit, const QString &Text)
{
    if (auto *L = qobject_cast<QLineEdit *>(Edit))
        L->selectAll();
    QTest::keyClicks(Edit, Text);
}

void tst_Security::initTestCase()
{
    // The second text covers a Start() that fails before there is a server object to ask.
    QVERIFY2(S.Start(), S.Server ? qPrintable(S.Server->Error()) : "no server");
    // Added in the session that Start() leaves, since init() has not run yet. Parent 0 makes it a
    // top-level group, and 12 is 4 + 8, the rights behind boxes 2 and 3.
    FClerks = S.AddRow(0, QStringLiteral("Clerks"), QString(), 12, 8);
    QVERIFY(FClerks > 0);
    FClerk = S.AddRow(FClerks, QStringLiteral("clerk"), QStringLiteral("pw1"), 12, 8);
    QVERIFY(FClerk > 0);
}

void tst_Security::cleanupTestCase() { S.Stop(); }

void tst_Security::init() { QVERIFY(S.LoginAdmin()); }

// Saves a new group and a new user through their editors, compares the stored columns and then
// logs in as the user. GroupId and UserId are read after OkClick(), when they name the new rows;
// both editors were opened with id 0.
void tst_Security::newGroupAndUserAreSavedWithTheirRights()
{
    TMsgRecorder Rec;
    TGroupDetails G(nullptr, 0);
    QVERIFY(G.OpenGroup());
    // A new group: every administration box ticked, no table right.
    for (int I = 0; I < 13; ++I)
        QCOMPARE(G.Perm->Boxes[I]->Checked(), I < 6);
    // The group editor has no fourteenth box and leaves its place in Boxes null, while the user
    // editor below fills all 14.
    QVERIFY(!G.Perm->Boxes[13]);
    Type(G.edtName, QStringLiteral("Printers"));
    G.Perm->Box(QStringLiteral("GGDelete"))->Click();
    G.Perm->Box(QStringLiteral("Print_Report"))->Click();
    G.OkClick();
    QCOMPARE(G.result(), int(QDialog::Accepted));
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(S.Column(G.GroupId, "User_name"), QStringLiteral("Printers"));
    QCOMPARE(S.Column(G.GroupId, "Features"), QStringLiteral("61"));
    QCOMPARE(S.Column(G.GroupId, "Op_Table"), QStringLiteral("64"));
    QCOMPARE(S.Column(G.GroupId, "Parent_id"), QStringLiteral("0"));

    // A new user of the clerks' group starts with the group's Features (12).
    TUserDetails U(nullptr, 0, FClerks, 12);
    QVERIFY(U.OpenUser());
    QCOMPARE(U.edtGroup->text(), QStringLiteral("Clerks"));
    // 12 = 4 + 8 ticks boxes 2 and 3. The group's Op_Table of 8 does not carry over: the table
    // boxes start empty.
    for (int I = 0; I < 14; ++I)
        QCOMPARE(U.Perm->Boxes[I]->Checked(), I == 2 || I == 3);
    Type(U.edtName, QStringLiteral("newclerk"));
    Type(U.edtPassword, QStringLiteral("s3cret"));
    Type(U.edtConfirm, QStringLiteral("s3cret"));
    Type(U.edtPhone, QStringLiteral("555"));
    U.OkClick();
    QCOMPARE(U.result(), int(QDialog::Accepted));
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(S.Column(U.UserId, "Parent_id"), QString::number(FClerks));
    QCOMPARE(S.Column(U.UserId, "Features"), QStringLiteral("12"));
    QCOMPARE(S.Column(U.UserId, "Phone"), QStringLiteral("555"));
    // The password never comes back, not even hashed.
    QCOMPARE(S.Column(U.UserId, "User_pass"), QString());
    // Logging in proves that the typed password was stored, which the empty column above cannot
    // show.
    QVERIFY(S.LoginAs(QStringLiteral("newclerk"), QStringLiteral("s3cret")));
    QVERIFY(CurrentUserInfo.GAddUser && CurrentUserInfo.GDeleteUser);
    QVERIFY(!CurrentUserInfo.GGAdd && !CurrentUserInfo.TAdd_Data);
    QVERIFY(!S.LoginAs(QStringLiteral("newclerk"), QStringLiteral("wrong")));
}

void tst_Security::givenAndTakenRightsApplyAtLogin()
{
    TMsgRecorder Rec;
    const int Id = S.AddRow(FClerks, QStringLiteral("rights"), QStringLiteral("r1"), 0, 0);
    QVERIFY(Id > 0);
    // Opens the stored user in a fresh editor, clicks one box and saves, so a second call with the
    // same flag takes the right away again. The other boxes must come back as saved: after GGAdd
    // and TAdd_Data both rights are expected at login. A failing check returns from the lambda
    // only, but the test is still marked as failed.
    auto Toggle = [&](const char *Flag) {
        TUserDetails U(nullptr, Id, FClerks, 0);
        QVERIFY(U.OpenUser());
        U.Perm->Box(QLatin1String(Flag))->Click();
        U.OkClick();
        QCOMPARE(U.result(), int(QDialog::Accepted));
    };
    Toggle("GGAdd");
    Toggle("TAdd_Data");
    QCOMPARE(Rec.Count(), 0);
    // CurrentUserInfo describes the signed-in user, so the change is looked at after logging in as
    // that user.
    QVERIFY(S.LoginAs(QStringLiteral("rights"), QStringLiteral("r1")));
    QVERIFY(CurrentUserInfo.GGAdd && CurrentUserInfo.TAdd_Data && !CurrentUserInfo.GEditPerm);
    // The right is real on the server: the user may now add a group.
    QVERIFY(S.AddRow(0, QStringLiteral("MadeByRights"), QString(), 0, 0) > 0);

    // The user under test has no GEditPerm, so the administrator must be back before a box can be
    // changed again.
    QVERIFY(S.LoginAdmin());
    Toggle("GGAdd");
    QVERIFY(S.LoginAs(QStringLiteral("rights"), QStringLiteral("r1")));
    QVERIFY(!CurrentUserInfo.GGAdd && CurrentUserInfo.TAdd_Data);
    // The name is looked up as well, to show that the 0 means a refusal and not merely a lost id.
    QCOMPARE(S.AddRow(0, QStringLiteral("NotAllowed"), QString(), 0, 0), 0);
    QCOMPARE(S.IdOf(QStringLiteral("NotAllowed")), 0);
}

// Saves the same user twice: first with only the phone typed, where the old password must go on
// working, then with a new password, where the old one must stop working. Each editor lives in its
// own block, so the second starts from what the server holds.
void tst_Security::passwordIsNeverShownAndKeptUnlessTyped()
{
    TMsgRecorder Rec;
    const int Id = S.AddRow(FClerks, QStringLiteral("keeper"), QStringLiteral("old-pw"), 12, 8);
    QVERIFY(Id > 0);
    {
        TUserDetails U(nullptr, Id, FClerks, 0);
        QVERIFY(U.OpenUser());
        QVERIFY(U.edtPassword->text().isEmpty());
        QVERIFY(U.edtConfirm->text().isEmpty());
        // The data set behind the boxes is empty too, so the blank boxes are not just hiding a
        // value.
        QVERIFY(U.cdsUser->FieldByName("User_pass")->AsString().isEmpty());
        Type(U.edtPhone, QStringLiteral("777"));
        U.OkClick();
        QCOMPARE(U.result(), int(QDialog::Accepted));
    }
    QCOMPARE(S.Column(Id, "Phone"), QStringLiteral("777"));
    QVERIFY(S.LoginAs(QStringLiteral("keeper"), QStringLiteral("old-pw")));
    QVERIFY(S.LoginAdmin());
    {
        TUserDetails U(nullptr, Id, FClerks, 0);
        QVERIFY(U.OpenUser());
        Type(U.edtPassword, QStringLiteral("new-pw"));
        Type(U.edtConfirm, QStringLiteral("new-pw"));
        U.OkClick();
        QCOMPARE(U.result(), int(QDialog::Accepted));
    }
    QCOMPARE(Rec.Count(), 0);
    QVERIFY(!S.LoginAs(QStringLiteral("keeper"), QStringLiteral("old-pw")));
    QVERIFY(S.LoginAs(QStringLiteral("keeper"), QStringLiteral("new-pw")));
}

// Each row spoils one thing and keeps the rest valid, so the message points to one check. CLERK
// shows that names are compared without regard to case, and Clerks that users and groups share one
// set of names. An empty ExpireDate leaves the expiry box alone. 2026-02-30 has the form of a date
// but names no day, since February ends at 28 that year.
void tst_Security::badUserInputIsRefusedAndKept_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Password");
    QTest::addColumn<QString>("Confirm");
    QTest::addColumn<QString>("ExpireDate");
    QTest::addColumn<QString>("Message");
    QTest::newRow("duplicate name") << "CLERK" << "a" << "a" << "" << "User name already exist";
    QTest::newRow("name of a group") << "Clerks" << "a" << "a" << "" << "User name already exist";
    QTest::newRow("blank name") << "  " << "a" << "a" << "" << "Invalid user name";
    QTest::newRow("no password") << "fresh1" << "" << "" << "" << "Password is empty";
    QTest::newRow("confirmation differs") << "fresh2" << "a" << "b" << "" << "Password not the same";
    QTest::newRow("expiry no date") << "fresh3" << "a" << "a" << "2026-02-30" << "Invalid expire date";
    QTest::newRow("expiry not digits") << "fresh4" << "a" << "a" << "soon" << "Invalid expire date";
}

void tst_Security::badUserInputIsRefusedAndKept()
{
    QFETCH(QString, Name);
    QFETCH(QString, Password);
    QFETCH(QString, Confirm);
    QFETCH(QString, ExpireDate);
    QFETCH(QString, Message);
    TMsgRecorder Rec;
    // Counted beforehand, since earlier tests have left rows of their own.
    const int Rows = CountRecords(QStringLiteral("secUsers"), QString());
    TUserDetails U(nullptr, 0, FClerks, 12);
    QVERIFY(U.OpenUser());
    Type(U.edtName, Name);
    Type(U.edtPassword, Password);
    Type(U.edtConfirm, Confirm);
    if (!ExpireDate.isEmpty()) {
        // Clicking Expires enables the date box, so the typing has to come after it.
        U.ExpiresClick();
        QVERIFY(U.edtExpireDate->isEnabled());
        Type(U.edtExpireDate, ExpireDate);
    }
    GuardSlot([&] { U.OkClick(); });
    QCOMPARE(Rec.LastText(), Message);
    QCOMPARE(Rec.Shown.last().Kind, mkError);
    QVERIFY(U.result() != QDialog::Accepted);
    // Nothing saved; the editor still holds the input.
    QCOMPARE(CountRecords(QStringLiteral("secUsers"), QString()), Rows);
    // The record is still being inserted, so the user can correct the input and press Ok again.
    QCOMPARE(U.cdsUser->State(), dsInsert);
    QCOMPARE(U.edtName->text(), Name);
    QCOMPARE(U.edtPassword->text(), Password);
}

// One pass takes a name in use in another case (clerks against Clerks), the other a name of a
// single space. Each pass opens a new editor; one row count around both shows that neither left a
// record.
void tst_Security::badGroupNamesAreRefused()
{
    TMsgRecorder Rec;
    const int Rows = CountRecords(QStringLiteral("secUsers"), QString());
    for (const auto &[Name, Message] : {std::pair{"clerks", "Group name already Exist"}, std::pair{" ", "Invalid group name"}}) {
        TGroupDetails G(nullptr, 0);
        QVERIFY(G.OpenGroup());
        Type(G.edtName, QLatin1String(Name));
        GuardSlot([&] { G.OkClick(); });
        QCOMPARE(Rec.LastText(), QLatin1String(Message));
        QVERIFY(G.result() != QDialog::Accepted);
        QCOMPARE(G.cdsGroup->State(), dsInsert);
    }
    QCOMPARE(CountRecords(QStringLiteral("secUsers"), QString()), Rows);
}

// Goes from a user with one administration right to one with none. The texts are compared letter
// for letter, and AddGroupClick() and ModifyClick() refuse in different words, so a message
// changed in the windows must be changed here too.
void tst_Security::windowChecksTheLoggedInUsersRights()
{
    TMsgRecorder Rec;
    // Only "View user log": the window opens, adding a group is refused.
    QVERIFY(S.AddRow(FClerks, QStringLiteral("viewer"), QStringLiteral("v"), 32, 0) > 0);
    QVERIFY(S.LoginAs(QStringLiteral("viewer"), QStringLiteral("v")));
    TGroupsUsersSec W;
    QVERIFY(W.OpenTree());
    QVERIFY(W.Tree->SelectNodeById(FClerks));
    GuardSlot([&] { W.TaskMenuPopup(); });
    // The menu is arranged by the kind of node, not by rights: this user may not add a group, yet
    // the entry is visible and the refusal comes on the click. On a group the two add entries
    // show, on a user the log entry.
    QVERIFY(W.actAddGroup->isVisible() && W.actAddUser->isVisible() && !W.actLog->isVisible());
    QVERIFY(W.Tree->SelectNodeById(FClerk));
    GuardSlot([&] { W.TaskMenuPopup(); });
    QVERIFY(!W.actAddGroup->isVisible() && !W.actAddUser->isVisible() && W.actLog->isVisible());
    QCOMPARE(Rec.Count(), 0);
    GuardSlot([&] { W.AddGroupClick(); });
    QCOMPARE(Rec.LastText(), QStringLiteral("You don't have permission to do this task"));
    GuardSlot([&] { W.ModifyClick(); });
    QCOMPARE(Rec.LastText(), QStringLiteral("You have no premission to do this task"));
    // A permission box cannot be changed without "Edit permissions".
    TGroupDetails G(nullptr, FClerks);
    // Opening is allowed without the right to edit; the refusal comes at the box and again at Ok.
    QVERIFY(G.OpenGroup());
    Tk11CheckBox *B = G.Perm->Box(QStringLiteral("DeleteTable"));
    const bool Before = B->Checked();
    GuardSlot([&] { B->Click(); });
    QCOMPARE(B->Checked(), Before);
    QCOMPARE(Rec.LastText(), QStringLiteral("You have no premission to do this task"));
    GuardSlot([&] { G.OkClick(); });
    QCOMPARE(Rec.LastText(), QStringLiteral("You have no premission to do this task"));
    QVERIFY(G.result() != QDialog::Accepted);

    // Nothing selected: message 5.
    W.Tree->setCurrentItem(nullptr);
    Rec.Clear();
    GuardSlot([&] { W.TaskMenuPopup(); });
    QCOMPARE(Rec.LastText(), QStringLiteral("Please select user or group first."));

    // Without any of the four rights the window does not open.
    QVERIFY(S.LoginAdmin());
    // Features 0 with Op_Table 255: even all eight table bits together do not open the window.
    QVERIFY(S.AddRow(FClerks, QStringLiteral("nobody"), QStringLiteral("n"), 0, 255) > 0);
    QVERIFY(S.LoginAs(QStringLiteral("nobody"), QStringLiteral("n")));
    Rec.Clear();
    bool Aborted = false;
    try {
        // Called without GuardSlot, so the EAbort that ends a refused opening reaches the catch
        // below and is seen.
        ShowGroupsUsers();
    } catch (const EAbort &) {
        Aborted = true;
    }
    QVERIFY(Aborted);
    QCOMPARE(Rec.LastText(), QStringLiteral("You have no premission to do this task"));
}

// Takes one group and its single member through the deletion rules in an order that matters: the
// group is refused while the member exists and can go once the member is gone. W stays the same
// object, and OpenTree() is called again after each change of login.
void tst_Security::deleteRules()
{
    TMsgRecorder Rec;
    const int Group = S.AddRow(0, QStringLiteral("Temp group"), QString(), 0, 0);
    const int Member = S.AddRow(Group, QStringLiteral("temp member"), QStringLiteral("t"), 0, 0);
    QVERIFY(Group > 0 && Member > 0);
    TGroupsUsersSec W;
    QVERIFY(W.OpenTree());

    // A group with members: message 1, no question, nothing deleted.
    QVERIFY(W.Tree->SelectNodeById(Group));
    GuardSlot([&] { W.DeleteClick(); });
    QCOMPARE(Rec.Count(), 1);
    QCOMPARE(Rec.LastText(), QStringLiteral("This Group contain groups or users"));

    // Deleting a user needs "Delete user", a group "Delete group".
    QVERIFY(S.AddRow(FClerks, QStringLiteral("groupdeleter"), QStringLiteral("g"), 2 | 16, 0) > 0);
    // Providers belong to a session: a new login opens the window afresh.
    QVERIFY(S.LoginAs(QStringLiteral("groupdeleter"), QStringLiteral("g")));
    QVERIFY(W.OpenTree());
    QVERIFY(W.Tree->SelectNodeById(Member));
    GuardSlot([&] { W.DeleteClick(); });
    QCOMPARE(Rec.LastText(), QStringLiteral("You don't have permission to do this task"));
    QVERIFY(S.LoginAdmin());
    QVERIFY(W.OpenTree());

    // A user: asked, deleted on Yes; then the empty group goes too.
    Rec.Clear();
    // The answer given to the next question; true stands for Yes.
    Rec.Answers = {true};
    QVERIFY(W.Tree->SelectNodeById(Member));
    GuardSlot([&] { W.DeleteClick(); });
    QCOMPARE(Rec.Count(), 1);
    QCOMPARE(Rec.Shown[0].Kind, mkQuestion);
    QVERIFY(Rec.Shown[0].Text.startsWith(QStringLiteral("This record will be deleted : \ntemp member\n")));
    QCOMPARE(S.IdOf(QStringLiteral("temp member")), 0);
    // The node has to disappear without another OpenTree().
    QVERIFY(!W.Tree->FindNode(Member));
    Rec.Answers = {true};
    QVERIFY(W.Tree->SelectNodeById(Group));
    GuardSlot([&] { W.DeleteClick(); });
    QCOMPARE(S.IdOf(QStringLiteral("Temp group")), 0);
    // The server's own answer: one's own account cannot be deleted.
    Rec.Clear();
    QVERIFY(W.Tree->SelectNodeById(CurrentUserInfo.UserId));
    GuardSlot([&] { W.DeleteClick(); });
    QCOMPARE(Rec.LastText(), QStringLiteral("You can't delete this record it has related data"));
    QVERIFY(S.IdOf(QStringLiteral("admin")) > 0);
}

// Signs in as clerk, whose rights are Features 12 and Op_Table 8, and sends changes past the
// client's checks: by AddRow, by writing to the editor's data set, by altering CurrentUserInfo or
// by calling the proxy itself. Where a right is missing, the server must refuse and the stored
// data stay as it was.
void tst_Security::serverRefusesWhatTheClientWouldHaveStopped()
{
    TMsgRecorder Rec;
    QVERIFY(S.LoginAs(QStringLiteral("clerk"), QStringLiteral("pw1")));
    QVERIFY(!CurrentUserInfo.GGAdd && !CurrentUserInfo.GEditPerm && CurrentUserInfo.GAddUser);
    // Adding a group without the right.
    QCOMPARE(S.AddRow(0, QStringLiteral("Sneaky"), QString(), 0, 0), 0);
    // Adding a user is allowed, but only with the group's own rights.
    QCOMPARE(S.AddRow(FClerks, QStringLiteral("sneaky1"), QStringLiteral("x"), 63, 255), 0);
    QVERIFY(S.AddRow(FClerks, QStringLiteral("honest1"), QStringLiteral("x"), 12, 8) > 0);
    // Raising one's own rights through an editor whose checks are skipped.
    TUserDetails U(nullptr, CurrentUserInfo.UserId, FClerks, 0);
    QVERIFY(U.OpenUser());
    // Writing the field directly bypasses the permission boxes. The false given to
    // ApplyProviderUpdates() keeps its message box away.
    U.cdsUser->Edit();
    U.cdsUser->FieldByName("Features")->SetAsInteger(63);
    U.cdsUser->Post();
    QVERIFY(!ApplyProviderUpdates(U.cdsUser, QStringLiteral("TUserDetails"), false));
    QCOMPARE(S.Column(CurrentUserInfo.UserId, "Features"), QStringLiteral("12"));
    // An editor whose client believes in a right the server does not grant:
    // the save is refused and the editor keeps what was typed.
    CurrentUserInfo.GEditPerm = true;
    {
        TUserDetails N(nullptr, 0, FClerks, 12);
        QVERIFY(N.OpenUser());
        Type(N.edtName, QStringLiteral("promoted"));
        Type(N.edtPassword, QStringLiteral("p"));
        Type(N.edtConfirm, QStringLiteral("p"));
        N.Perm->Box(QStringLiteral("GEditPerm"))->Click();
        GuardSlot([&] { N.OkClick(); });
        // The "Error: " in front marks a text that came from the server; the window's own refusal
        // has the same words without it.
        QCOMPARE(Rec.LastText(), QStringLiteral("Error: You have no premission to do this task"));
        QVERIFY(N.result() != QDialog::Accepted);
        QCOMPARE(N.edtName->text(), QStringLiteral("promoted"));
        QVERIFY(N.Perm->Box(QStringLiteral("GEditPerm"))->Checked());
        QCOMPARE(S.IdOf(QStringLiteral("promoted")), 0);
        // Emptied because no box is expected from here on, which the count of 0 at the end checks.
        Rec.Clear();
    }
    // Clearing the log without its right.
    QVERIFY(!UserSecurityClient->CLearUserLog(0, 0, 0));
    QCOMPARE(MethodAdminClient->ErrorMessage(), QStringLiteral("You have no premission to do this task"));
    // Even the administrator cannot delete a group that has members.
    QVERIFY(S.LoginAdmin());
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("TestUsers"), QStringLiteral("Select * From secUsers Where User_ID=%1").arg(FClerks),
                        QString(), true);
    QCOMPARE(D.RecordCount(), 1);
    // Delete() changes the local data set; the server hears of it in ApplyProviderUpdates().
    D.Delete();
    QVERIFY(!ApplyProviderUpdates(&D, QStringLiteral("TestUsers"), false));
    QCOMPARE(MethodAdminClient->ErrorMessage(), QStringLiteral("You can't delete this record it has related data"));
    QVERIFY(S.IdOf(QStringLiteral("Clerks")) > 0);
    // A duplicate name sent without the editor's check.
    QCOMPARE(S.AddRow(FClerks, QStringLiteral("Clerk"), QStringLiteral("x"), 12, 8), 0);
    QCOMPARE(MethodAdminClient->ErrorMessage(), QStringLiteral("User name already exist"));
    QCOMPARE(Rec.Count(), 0);
}

// CurrentUser() hands back the selected row through its two reference arguments. They start as 0
// and empty, so a call that fills nothing would be noticed.
void tst_Security::pickerReturnsTheChosenRow()
{
    TSelectUser P;
    QVERIFY(P.OpenUsers());
    QVERIFY(P.Tree->SelectNodeById(FClerk));
    int Id = 0;
    QString Name;
    QVERIFY(P.CurrentUser(Id, Name));
    QCOMPARE(Id, FClerk);
    QCOMPARE(Name, QStringLiteral("clerk"));
    // Users hang under their groups.
    QTreeWidgetItem *Node = P.Tree->FindNode(FClerk);
    QVERIFY(Node && Node->parent());
    QCOMPARE(Tk11dbTreeView::NodeKey(Node->parent()), FClerks);
}

// Runs the registered openers as the main menu would: mSecurity as a window of its own, then as a
// child of an MDI area, then mUserReport, and at last mSecurity for a user without rights. The
// test gets no window from the calls, so it looks for them among the top-level widgets or in the
// area.
void tst_Security::mainMenuEntriesOpenTheWindows()
{
    TMsgRecorder Rec;
    RegisterSecurityOpeners();
    QVERIFY(HasMenuOpener(QStringLiteral("mSecurity")));
    QVERIFY(HasMenuOpener(QStringLiteral("mUserReport")));
    // The administrator gets the groups window.
    MenuOpener(QStringLiteral("mSecurity"))();
    QList<TGroupsUsersSec *> Open;
    // Hidden forms are passed over, as a closed window may still exist as an object.
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *G = qobject_cast<TGroupsUsersSec *>(W); G && G->isVisible())
            Open << G;
    QCOMPARE(Open.size(), 1);
    QVERIFY(Open[0]->Tree->FindNode(FClerk));
    Open[0]->CloseClick();
    QCOMPARE(Rec.Count(), 0);
    // Inside the main window's area: a child window without a title bar,
    // moved by its title panel.
    QMdiArea Area;
    Area.resize(900, 700);
    Area.show();
    // The main area is kept as a global pointer to this local, so it is set back to nullptr below
    // before Area goes out of scope.
    SetMainMdiArea(&Area);
    MenuOpener(QStringLiteral("mSecurity"))();
    QCOMPARE(Area.subWindowList().size(), 1);
    QMdiSubWindow *Sub = Area.subWindowList().first();
    QVERIFY(Sub->windowFlags() & Qt::FramelessWindowHint);
    auto *W = qobject_cast<TGroupsUsersSec *>(Sub->widget());
    QVERIFY(W);
    const QPoint Start = Sub->pos();
    QTest::mousePress(W->pnlTitle, Qt::LeftButton, {}, QPoint(50, 10));
    // Built by hand so that it reports the left button as held, which makes it a drag. From (50,
    // 10) to (90, 30) is 40 right and 20 down, the distance the subwindow must have moved.
    QMouseEvent Move(QEvent::MouseMove, QPointF(90, 30), W->pnlTitle->mapToGlobal(QPointF(90, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W->pnlTitle, &Move);
    QCOMPARE(Sub->pos(), Start + QPoint(40, 20));
    W->CloseClick();
    SetMainMdiArea(nullptr);
    // "User report" opens the signed-in user's own log, already searched.
    int LogUser = -1, LogRows = -1;
    QString UserBox;
    QTimer Watch;
    // The opener below returns after the log window is closed, so the timer does the looking from
    // the event loop that runs inside that call. It reads the values first and closes the window
    // last, which lets the opener return.
    connect(&Watch, &QTimer::timeout, [&] {
        for (QWidget *T : QApplication::topLevelWidgets())
            // Not while its opening still waits for the server.
            if (auto *L = qobject_cast<TUserLog *>(T); L && L->isVisible() && !DM->Conn->Busy()) {
                LogUser = L->LogUserId;
                UserBox = L->edtUserId->text();
                LogRows = L->cdsLog->Active() ? L->cdsLog->RecordCount() : -1;
                L->CloseClick();
            }
    });
    Watch.start(20);
    MenuOpener(QStringLiteral("mUserReport"))();
    Watch.stop();
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(LogUser, CurrentUserInfo.UserId);
    QCOMPARE(UserBox, QString::number(CurrentUserInfo.UserId));
    QVERIFY2(LogRows > 0, "the administrator's logins of today are in the log");
    // A user without any of its rights gets the message instead.
    QVERIFY(S.AddRow(FClerks, QStringLiteral("menuless"), QStringLiteral("m"), 0, 0) > 0);
    QVERIFY(S.LoginAs(QStringLiteral("menuless"), QStringLiteral("m")));
    GuardSlot([] { MenuOpener(QStringLiteral("mSecurity"))(); });
    QCOMPARE(Rec.LastText(), QStringLiteral("You have no premission to do this task"));
    // The registrations outlive the test, so they are taken back here.
    UnregisterMenuOpener(QStringLiteral("mSecurity"));
    UnregisterMenuOpener(QStringLiteral("mUserReport"));
}

void tst_Security::editorsFollowTheLanguage_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

// Opens the user editor in one layout direction per row. From left to right the edit's x is
// greater than its label's, from right to left it is smaller. The direction holds for the whole
// application, so it is set before the editor is built and put back at the end.
void tst_Security::editorsFollowTheLanguage()
{
    QFETCH(bool, Arabic);
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    TUserDetails U(nullptr, FClerk, FClerks, 0);
    QVERIFY(U.OpenUser());
    U.show();
    // Positions are read once the window is on screen, when its layout has been done.
    QVERIFY(QTest::qWaitForWindowExposed(&U));
    // The name box sits on the reading side's far end from its label.
    const int LabelX = U.lblName->mapTo(&U, QPoint()).x(), EditX = U.edtName->mapTo(&U, QPoint()).x();
    QCOMPARE(EditX > LabelX, !Arabic);
    QCOMPARE(U.Perm->Box(QStringLiteral("TAdd_Data"))->_Caption_e(), QStringLiteral("Add date"));
    // Password boxes mask with "*".
    for (QLineEdit *Box : {static_cast<QLineEdit *>(U.edtPassword), static_cast<QLineEdit *>(U.edtConfirm)}) {
        Box->setText(QStringLiteral("abc"));
        QCOMPARE(Box->displayText(), QStringLiteral("***"));
    }
    // With HV_TEST_OUTPUT set to a folder, pictures of the three windows are saved there, ending
    // in _a for Arabic and _e for English. Otherwise the groups window and the group editor are
    // not opened here at all.
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT");
    if (!Out.isEmpty()) {
        QDir().mkpath(Out);
        U.grab().save(Out + (Arabic ? QStringLiteral("/UserDetails_a.png") : QStringLiteral("/UserDetails_e.png")));
        TGroupsUsersSec W;
        QVERIFY(W.OpenTree());
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        W.grab().save(Out + (Arabic ? QStringLiteral("/GroupsUsers_a.png") : QStringLiteral("/GroupsUsers_e.png")));
        TGroupDetails G(nullptr, FClerks);
        QVERIFY(G.OpenGroup());
        G.show();
        QVERIFY(QTest::qWaitForWindowExposed(&G));
        G.grab().save(Out + (Arabic ? QStringLiteral("/GroupDetails_a.png") : QStringLiteral("/GroupDetails_e.png")));
    }
    U.hide();
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// The groups window opens again where the user left it, at the size left.
void tst_Security::groupsWindowKeepsItsPlaceAndSize()
{
    // Registered again, because mainMenuEntriesOpenTheWindows() took the openers back.
    RegisterSecurityOpeners();
    QMdiArea Area;
    Area.resize(1000, 760);
    Area.show();
    SetMainMdiArea(&Area);
    // Gives the area's only subwindow, or null when there is none or more than one, so a window
    // left over from the first opening is noticed.
    auto Open = [&Area]() -> QMdiSubWindow * {
        MenuOpener(QStringLiteral("mSecurity"))();
        return Area.subWindowList().size() == 1 ? Area.subWindowList().first() : nullptr;
    };
    QMdiSubWindow *Sub = Open();
    QVERIFY(Sub);
    auto *W = qobject_cast<TGroupsUsersSec *>(Sub->widget());
    // The expected size is worked out before the resize. The subwindow grows by the same 50 by 30
    // and, having no frame, passes it on to the form in full.
    const QSize Left = W->size() + QSize(50, 30);
    Sub->move(40, 30);
    Sub->resize(Sub->size() + QSize(50, 30));
    QCOMPARE(W->size(), Left);
    W->CloseClick();
    QTRY_VERIFY(Area.subWindowList().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // gone, as when the user opens it again
    Sub = Open();
    QVERIFY(Sub);
    // The first form is gone, so the new one can have its place and size only from what was kept
    // when that one closed.
    QCOMPARE(Sub->pos(), QPoint(40, 30));
    QCOMPARE(Sub->widget()->size(), Left);
    QCOMPARE(Sub->size(), Left);  // no frame of its own: the window is the form
    qobject_cast<TGroupsUsersSec *>(Sub->widget())->CloseClick();
    SetMainMdiArea(nullptr);
}

QTEST_MAIN(tst_Security)
#include "tst_Security.moc"
