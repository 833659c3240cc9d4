// The program's start-up against a real halvero-server: connect, database
// type, version check and login up to "ready"; every way it ends; the
// connection dialog; "Switch user"; the language switch; and pictures of
// the main window and the login in both languages.
#include "Client/Source/Core/About.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormData.h"
#include "Client/Source/Core/Login.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/SetupConnection.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Platform/Base/FormatSettings.h"
#include "StartupDriver.h"
#include "Support/ServerFixture.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QToolButton>
#include <QMdiSubWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Compared whole in threeWrongPasswordsEnd(), so a change of the program's wording, even of the
// final full stop, has to be made here too.
const QString WrongLogin = QStringLiteral("Incorrect user name or password.");
// Also compared whole, with its line breaks and the blanks around them. The tests that start on a
// port where nobody listens expect exactly this text as the first message.
const QString ConnectFailure = QStringLiteral("Connection to Halvero Server Fails,\r\nPlease make sure that Server is "
                                              "running \r\n Or make sure connection setting is correct");

// Returns the folder named by HV_TEST_OUTPUT, creating it when needed. The result carries no
// trailing slash of its own, so callers append names such as "/Login_en.png". The variable has to
// be set, because with an empty value such a name would point at the root of the file system.
QString OutDir()
{
    const QString D = qEnvironmentVariable("HV_TEST_OUTPUT");
    QDir().mkpath(D);
    return D;
}

// Copies the files below From to the same relative places below To. F.mid(From.size()) keeps the
// slash after From: with From "/b/Skins", the file "/b/Skins/x/y.png" gives "/x/y.png", which is
// appended to To. Both paths are therefore passed without a trailing slash. Empty folders are not
// recreated, and QFile::copy leaves a target that already exists as it is.
void CopyTree(const QString &From, const QString &To)
{
    QDirIterator It(From, QDir::Files, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString F = It.next();
        const QString Target = To + F.mid(From.size());
        QDir().mkpath(QFileInfo(Target).path());
        QFile::copy(F, Target);
    }
}

// Types a user and a password into the login dialog and presses OK.
std::function<void(TSecLogin *)> TypeLogin(const QString &User, const QString &Password, const QString &Shot = {})
{
    // Captured by value because the function runs later, when the dialog is open and the arguments
    // of TypeLogin() may be long gone. The picture is taken after typing and before OK, so it
    // shows the filled-in fields.
    return [=](TSecLogin *L) {
        L->edtUserName->setText(User);
        L->edtPassword->setText(Password);
        if (!Shot.isEmpty())
            L->grab().save(OutDir() + Shot);
        L->OkClick();
    };
}

// A child window that will not close.
class TStubbornChild : public QWidget {
protected:
    // Ignoring the event makes close() return false, which is the refusal that
    // switchUserWithRefusingChildChangesNothing() needs.
    void closeEvent(QCloseEvent *E) override { E->ignore(); }
};

} // namespace

// Qt Test runs initTestCase() once, then init(), the test and cleanup() for each test function and
// each data row, and cleanupTestCase() at the end. The server process, DM and FormData live for
// the whole run, while the ini file, the dialog driver, the message recorder and the main window
// belong to one test. A new test can therefore count on an empty ini file with just the connection
// in it, and must undo by itself what it registers globally.
class tst_Startup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void cleanStartReachesReady();
    void sideMenuFollowsTheMenus();
    void serverRefusedBeforeLogin_data();
    void serverRefusedBeforeLogin();
    void threeWrongPasswordsEnd();
    void loginAfterOneFailureStoresTheName();
    void cancelInConnectionDialogEnds();
    void connectionDialogRetriesUntilItConnects();
    void nonsenseIniStillStarts();
    void switchUserWithRefusingChildChangesNothing();
    void switchUserRunsTheLoginAgain();
    void endingQuestionsAndButtons();
    void languageSwitchWritesTheOtherLanguage();
    void pictures();
    void employeeDataFollowsTheServer();
    void repairAsksFirst();
    void loginCallErrorIsNotAnAttempt();
    void aboutBox();
    void backgroundCoversTheArea_data();
    void backgroundCoversTheArea();

private:
    void WriteConnection(quint16 Port);
    // A new main window, its start-up run to "ready" or to its end.
    TClientMainForm *Start();
    void WaitSettled(TClientMainForm *F);

    // Declared before FServer, so it is destroyed after it: the server object is gone before the
    // folder is removed.
    QTemporaryDir FDir;
    std::unique_ptr<THalveroServerProcess> FServer;
    // Holds the handlers for the dialogs that a test expects. They are queued with On<>() before
    // the action that opens the dialog, and handlers for the same dialog type take their turns in
    // the order they were added.
    std::unique_ptr<TModalDriver> FDriver;
    std::unique_ptr<TMsgRecorder> FMsgs;
    // A list instead of a single flag, so that comparing it with a one-element list also catches
    // an end that is reported twice.
    QList<bool> FEnded;  // Hard flag of every end
    // A QPointer turns null when the window is deleted, so a test may delete its window itself, as
    // pictures() does, and cleanup() then deletes a null pointer, which does nothing.
    QPointer<TClientMainForm> FForm;
};

void tst_Startup::initTestCase()
{
    QVERIFY(FDir.isValid());
    // Only the name matters, no such file is created. The skins are copied next to it, into the
    // same temporary folder.
    SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
    CopyTree(qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/Skins"), FDir.filePath(QStringLiteral("Skins")));
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    // DM and FormData are globals of the program, not members of this class. They are made once
    // here, shared by the tests and deleted in cleanupTestCase().
    DM = new TDM();
    FormData = new TFormData();
    // The hook records each end, so a test can go on and look at the window afterwards. It
    // captures this and is taken out again in cleanupTestCase().
    TClientMainForm::EndProgramHook = [this](bool Hard) { FEnded << Hard; };
    // Closing a test's main window must not end the test run.
    QApplication::setQuitOnLastWindowClosed(false);
}

// Puts back whatever an earlier test may have left in global state. The ini file has to be removed
// before WriteConnection(), which would otherwise lose its values again. The layout direction is
// reset because a test that fails half-way through its Arabic pass leaves it right to left.
void tst_Startup::init()
{
    QFile::remove(IniFileName());
    QApplication::setLayoutDirection(Qt::LeftToRight);
    WriteConnection(FServer->TcpPort());
    FEnded.clear();
    FDriver = std::make_unique<TModalDriver>();
    FMsgs.reset();  // the old recorder puts the real boxes back first
    FMsgs = std::make_unique<TMsgRecorder>();
    // A login fills this global. Without the reset, the tests that expect an empty user name after
    // a refused start would still see the account of the test before.
    CurrentUserInfo = TzSecUserInfo();
}

// Runs after failed tests as well. The window goes first, while the driver and the recorder are
// still there to meet a dialog or message it might raise. The connection belongs to the shared DM
// and would stay open into the next test, so it is closed last.
void tst_Startup::cleanup()
{
    delete FForm.data();
    FDriver.reset();
    FMsgs.reset();
    if (DM->Conn->Connected())
        DM->Conn->Close();
}

// Takes things down in the opposite order to their creation: the hook that points to this object,
// then the proxies and FormData while DM still exists, and DM last. The server process is still
// running at this point, as FServer is released with the test object.
void tst_Startup::cleanupTestCase()
{
    TClientMainForm::EndProgramHook = nullptr;
    FreeServerProxies();
    delete FormData;
    delete DM;
}

// Writes the least a start needs. Type 0 is the kind the connection dialog shows as local, 1 the
// network kind. The port may be the server's, a relay's or one where nobody listens. Host and Path
// are left out.
void tst_Startup::WriteConnection(quint16 Port)
{
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Type"), 0);
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), int(Port));
}

// Runs the event loop for up to 20 seconds, which is what lets the start-up advance. Both outcomes
// count as settled, and a timeout leaves just this function, so callers still have to compare
// State() with the outcome they expect.
void tst_Startup::WaitSettled(TClientMainForm *F)
{
    QTRY_VERIFY_WITH_TIMEOUT(F->State() == ssReady || F->State() == ssEnded, 20000);
}

// Handlers for the expected dialogs must be queued before the call, since the dialogs open and are
// answered during the wait. The window stays owned through FForm and cleanup() deletes it. A test
// that calls this twice has to delete the first window itself, because FForm then points to the
// second.
TClientMainForm *tst_Startup::Start()
{
    FForm = new TClientMainForm();
    FForm->show();
    WaitSettled(FForm);
    return FForm;
}

void tst_Startup::cleanStartReachesReady()
{
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    // Built by hand instead of through Start(), because the checks below need the moment between
    // construction and show(), when the sequence has not begun.
    FForm = new TClientMainForm();
    // Before the sequence ran, no command can be chosen.
    QCOMPARE(FForm->State(), ssStarting);
    QVERIFY(!FForm->mabout->isEnabled());
    QVERIFY(!FForm->mChangeUser->isEnabled());
    FForm->show();
    WaitSettled(FForm);
    QCOMPARE(FForm->State(), ssReady);
    QVERIFY(FEnded.isEmpty());
    QCOMPARE(FMsgs->Count(), 0);
    // The login is the one dialog a clean start may show: neither the connection dialog nor a
    // message came up.
    QCOMPARE(FDriver->Seen, QStringList{QStringLiteral("TSecLogin")});
    QVERIFY(!FForm->Timer->isActive());
    // The account, the database type and the time format.
    QCOMPARE(CurrentUserInfo.UserName, QStringLiteral("admin"));
    QVERIFY(CurrentUserInfo.UserId > 0);
    QVERIFY(CurrentUserInfo.GAddUser);
    QCOMPARE(ReadIniValue("Login", "User name").toString(), QStringLiteral("admin"));
    // The database type is kept twice, as the texts "True" and "1" in the ini file and in the
    // global IsAccess. Both have to agree after the start.
    QCOMPARE(ReadIniValue("AppDBType", "IsAccess").toString(), QStringLiteral("True"));
    QCOMPARE(ReadIniValue("AppDBType", "DBType").toString(), QStringLiteral("1"));
    QVERIFY(IsAccess);
    QCOMPARE(FormatSettings().LongTimeFormat, QStringLiteral("hh:nn:ss"));
    QCOMPARE(FForm->windowTitle(), QStringLiteral(" Halvero"));
    // The window's own commands are live; features not built stay disabled
    // until their opener is registered.
    QVERIFY(FForm->mabout->isEnabled());
    QVERIFY(FForm->mChangeUser->isEnabled());
    QVERIFY(FForm->mEndProgram->isEnabled());
    QVERIFY(!FForm->mData->isEnabled());
    // The opener captures this local by reference, so it has to be unregistered before the test
    // ends. Registering and unregistering switch the menu item on and off at once, without a new
    // start.
    int Opened = 0;
    RegisterMenuOpener(QStringLiteral("mData"), [&] { ++Opened; });
    QVERIFY(FForm->mData->isEnabled());
    FForm->mData->trigger();
    QCOMPARE(Opened, 1);
    UnregisterMenuOpener(QStringLiteral("mData"));
    QVERIFY(!FForm->mData->isEnabled());
    // "Employee Data" follows the server: the table exists there.
    int EmpOpened = 0;
    RegisterMenuOpener(QStringLiteral("mEmployeeDate1"), [&] { ++EmpOpened; });
    FForm->mEmployeeDate1->trigger();
    QCOMPARE(EmpOpened, 1);
    UnregisterMenuOpener(QStringLiteral("mEmployeeDate1"));
    // About asks the server for its version.
    FDriver->On<QDialog>([](QDialog *D) {
        QVERIFY(D->findChild<QWidget *>(QStringLiteral("lblVersion")));
        QCOMPARE(D->findChild<Tk11Label *>(QStringLiteral("lblVersion"))->Caption(), QStringLiteral("Ver: 1.0.63"));
        D->close();
    });
    // The dialog opens and is answered inside trigger(). A handler still pending afterwards would
    // mean that About never appeared.
    FForm->mabout->trigger();
    QCOMPARE(FDriver->Pending(), 0);
}

void tst_Startup::sideMenuFollowsTheMenus()
{
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    // Hidden items and separators never become entries.
    QStringList Names;
    for (const TCmpData &D : F->CmpsArray)
        Names << D.ComponentName;
    // The order counts too, so adding, hiding or moving a menu item means changing this list. The
    // ten entries from mSetupData1 to mEndProgram come first and the two reports last.
    QCOMPARE(Names, (QStringList{"mSetupData1", "SetupValueList1", "mNewTable", "mCardDesign", "Setupclocks1",
                                 "mSecurity", "mChangeUser", "mabout", "RepaireDB1", "mEndProgram", "mData",
                                 "mEmployeeDate1", "mCardPrint", "mniFingureSearch1", "mCardreport", "mUserReport"}));
    // The tests address the groups by position: 0 is "System control" and lists nothing, 1 is
    // Reports, 2 holds features without an opener and 3 is the setup list, which contains About.
    QCOMPARE(F->GroupButtons.size(), 4);
    TsSpeedButtonMod *Reports = F->GroupButtons[1];
    QCOMPARE(Reports->Caption(), QStringLiteral("Reports"));
    Reports->Click();
    QVERIFY(F->EntriesPanelOpen());
    QStringList Shown;
    for (TsSpeedButtonMod *B : F->EntryButtons())
        Shown << B->Caption();
    QCOMPARE(Shown, (QStringList{"Card report", "User Report"}));
    // A chosen group keeps the plain look: only entries show as chosen.
    QCOMPARE(Reports->SkinSection(), QStringLiteral("SPEEDBUTTON"));
    F->GroupButtons[3]->Click();
    QCOMPARE(F->GroupButtons[3]->SkinSection(), QStringLiteral("SPEEDBUTTON"));
    // Group 3 was chosen in between, so this click opens Reports anew and the next one is the
    // second click on the same group.
    Reports->Click();
    // The second click on the same group closes the panel.
    Reports->Click();
    QVERIFY(!F->EntriesPanelOpen());
    // "System control" lists nothing.
    F->GroupButtons[0]->Click();
    QVERIFY(F->EntryButtons().isEmpty());
    // Choosing an entry closes the panel, shows its caption and runs it.
    F->GroupButtons[3]->Click();
    TsSpeedButtonMod *About = nullptr;
    // Entries are found by their visible caption, which works because init() leaves no language in
    // the ini file and the program then starts in English.
    for (TsSpeedButtonMod *B : F->EntryButtons())
        if (B->Caption() == QLatin1String("About"))
            About = B;
    QVERIFY(About);
    QVERIFY(About->isEnabled());
    // The strip names the entry while its dialog shows, and the window in
    // front (none: the program's title) once the dialog has closed.
    QString WhileOpen;
    // WhileOpen may be captured by reference, as the handler runs inside About->Click() below,
    // while this function is still active.
    FDriver->On<QDialog>([&WhileOpen, F](QDialog *D) {
        WhileOpen = F->sImgLabel1->text();
        D->close();
    });
    About->Click();
    QCOMPARE(FDriver->Pending(), 0);
    QVERIFY(!F->EntriesPanelOpen());
    QCOMPARE(WhileOpen, QStringLiteral("About"));
    QCOMPARE(F->sImgLabel1->text(), AppTitle);
    // Entries of features that are not built are disabled.
    F->GroupButtons[2]->Click();
    for (TsSpeedButtonMod *B : F->EntryButtons())
        QVERIFY2(!B->isEnabled(), qPrintable(B->Caption()));
    // The group strip opens and closes with its toggle.
    const bool Open = F->GroupStripOpen();
    F->sSpeedButton2_->Click();
    QCOMPARE(F->GroupStripOpen(), !Open);
    QCOMPARE(F->sSplitView1->width(), Open ? 50 : 170);
}

// Each row changes the answer of one server method. An empty Error means that Result is given as
// the answer, otherwise the call fails with Error. An empty Shown means that the program ends
// without a message.
void tst_Startup::serverRefusedBeforeLogin_data()
{
    QTest::addColumn<QString>("Method");
    QTest::addColumn<QJsonValue>("Result");
    QTest::addColumn<QString>("Error");
    QTest::addColumn<QString>("Shown");
    const QString Mismatch = QStringLiteral("The Server version and client version are not the same.");
    // The version must match character for character. "1.0.63 " would pass if blanks were trimmed,
    // and "1.0.63A" if only the beginning were compared.
    QTest::newRow("trailing blank") << "TMethodAdmin.GetVersion" << QJsonValue("1.0.63 ") << QString() << Mismatch;
    QTest::newRow("older server") << "TMethodAdmin.GetVersion" << QJsonValue("1.0.62") << QString() << Mismatch;
    QTest::newRow("other case") << "TMethodAdmin.GetVersion" << QJsonValue("1.0.63A") << QString() << Mismatch;
    // Here the server does answer, but with false. The start ends silently, unlike the row below,
    // where the call fails and its text is shown.
    QTest::newRow("database type refused") << "TMethodAdmin.GetConnectionType" << QJsonValue(false) << QString()
                                           << QString();
    QTest::newRow("database type fails") << "TMethodAdmin.GetConnectionType" << QJsonValue() << "Database unavailable"
                                         << "Database unavailable";
    QTest::newRow("version fails") << "TMethodAdmin.GetVersion" << QJsonValue() << "Server busy" << "Server busy";
}

void tst_Startup::serverRefusedBeforeLogin()
{
    QFETCH(QString, Method);
    QFETCH(QJsonValue, Result);
    QFETCH(QString, Error);
    QFETCH(QString, Shown);
    // The program connects to the relay, which passes calls on to the real server except for those
    // named in Override or Fail.
    TServerRelay Relay(FServer->TcpPort());
    if (Error.isEmpty())
        Relay.Override.insert(Method, Result);
    else
        Relay.Fail.insert(Method, Error);
    WriteConnection(Relay.Port());
    // No login should open. The handler is there so that, if one did, it would be answered and
    // show up in Seen instead of leaving the test waiting on an open dialog.
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssEnded);
    QCOMPARE(FEnded, QList<bool>{false});
    // No login was offered and nobody is logged in.
    QVERIFY(FDriver->Seen.isEmpty());
    QVERIFY(CurrentUserInfo.UserName.isEmpty());
    if (Shown.isEmpty()) {
        QCOMPARE(FMsgs->Count(), 0);
    } else {
        QCOMPARE(FMsgs->Count(), 1);
        QCOMPARE(FMsgs->Shown[0].Kind, mkError);
        // The message needs only to contain the text, so words around the server's error do not
        // matter.
        QVERIFY2(FMsgs->LastText().contains(Shown), qPrintable(FMsgs->LastText()));
    }
    QVERIFY(!F->mabout->isEnabled());
}

void tst_Startup::threeWrongPasswordsEnd()
{
    // One handler for each attempt, with "wrong0", "wrong1" and "wrong2". The third failure ends
    // the start without a further message: three attempts, three messages, one end.
    for (int I = 0; I < 3; ++I)
        FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), QStringLiteral("wrong%1").arg(I)));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssEnded);
    QCOMPARE(FEnded, QList<bool>{false});
    QCOMPARE(FDriver->Done(), 3);
    QCOMPARE(FMsgs->Count(), 3);
    for (const TMsgRequest &R : FMsgs->Shown)
        QCOMPARE(R.Text, WrongLogin);
    QVERIFY(CurrentUserInfo.UserName.isEmpty());
    // A name is stored after a successful login only. A missing key and an empty value both count
    // as not stored.
    QVERIFY(!ReadIniValue("Login", "User name").isValid() || ReadIniValue("Login", "User name").toString().isEmpty());
}

void tst_Startup::loginAfterOneFailureStoresTheName()
{
    WriteIniValue(QStringLiteral("Login"), QStringLiteral("User name"), QStringLiteral("admin"));
    FDriver->On<TSecLogin>([](TSecLogin *L) {
        // The stored name is filled in and the password box has the focus.
        QCOMPARE(L->edtUserName->text(), QStringLiteral("admin"));
        QVERIFY(L->edtPassword->text().isEmpty());
        // The focus arrives through the event loop after the dialog is shown, so this waits for it
        // instead of testing once.
        QTRY_VERIFY(L->edtPassword->hasFocus());
        QCOMPARE(L->AttemptsLeft, 3);
        L->edtPassword->setText(QStringLiteral("nope"));
        L->OkClick();
        QCOMPARE(L->AttemptsLeft, 2);
        // The rejected values stay in place.
        QCOMPARE(L->edtPassword->text(), QStringLiteral("nope"));
    });
    // The user name is accepted in another case. The ini file keeps it as typed, "ADMIN", while
    // the account is compared in lower case below, which leaves its own spelling open.
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("ADMIN"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    QCOMPARE(FMsgs->Count(), 1);
    QCOMPARE(ReadIniValue("Login", "User name").toString(), QStringLiteral("ADMIN"));
    QCOMPARE(CurrentUserInfo.UserName.toLower(), QStringLiteral("admin"));
}

void tst_Startup::cancelInConnectionDialogEnds()
{
    // Nothing listens there.
    QTcpServer Closed;
    // Port 0 lets the system pick a free port. Once the listener is closed, its number is one
    // where a connection attempt finds nobody.
    Closed.listen(QHostAddress::LocalHost, 0);
    const quint16 Port = Closed.serverPort();
    Closed.close();
    WriteConnection(Port);
    FDriver->On<TSetupConnection>([](TSetupConnection *D) {
        // The dialog shows the section it was given.
        D->grab().save(OutDir() + QStringLiteral("/SetupConnection_en.png"));
        // Read before Cancel and checked after it: a failing QVERIFY leaves the handler at once
        // and would otherwise leave the dialog open.
        const bool Local = D->rbLocal->isChecked();
        D->CancelClick();
        QVERIFY(Local);
    });
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssEnded);
    QCOMPARE(FEnded, QList<bool>{false});
    QCOMPARE(FMsgs->Count(), 1);
    QCOMPARE(FMsgs->LastText(), ConnectFailure);
    QCOMPARE(FDriver->Seen, QStringList{QStringLiteral("TSetupConnection")});
    // Cancel wrote nothing.
    QCOMPARE(ReadIniValue("Connection", "TCP").toInt(), int(Port));
}

void tst_Startup::connectionDialogRetriesUntilItConnects()
{
    QTcpServer Closed;
    Closed.listen(QHostAddress::LocalHost, 0);
    const quint16 Dead = Closed.serverPort();
    Closed.close();
    WriteConnection(Dead);
    // Put there so that the empty Path at the end proves something: saving the network kind clears
    // the stored path, whatever is typed in xPath.
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Path"), QStringLiteral("old/path"));
    const quint16 Good = FServer->TcpPort();
    // OK with settings that still fail keeps the dialog open and writes
    // nothing; the port typed is in force all the same.
    FDriver->On<TSetupConnection>([this, Dead](TSetupConnection *D) {
        D->rbNetwork->setChecked(true);
        D->xTCP2->SetAsInteger(Dead);
        D->xHost2->setText(QStringLiteral("127.0.0.1"));
        D->OkClick();
        QVERIFY(D->isVisible());
        // The first message came from the start, the second from the dialog's own attempt. Type is
        // still 0 in the file although the network button is checked, because nothing is written
        // before a connection succeeds.
        QCOMPARE(FMsgs->Count(), 2);
        QCOMPARE(ReadIniValue("Connection", "Type").toInt(), 0);
        QCOMPARE(TCPPort, int(Dead));
    });
    // Then the network kind with the right port: tested, written, used.
    FDriver->On<TSetupConnection>([Good](TSetupConnection *D) {
        D->xPath->setText(QStringLiteral("ignored/for/network"));
        D->xTCP2->SetAsInteger(Good);
        D->OkClick();
    });
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    // Two turns at the connection dialog and one login.
    QCOMPARE(FDriver->Done(), 3);
    QCOMPARE(ReadIniValue("Connection", "Type").toInt(), 1);
    QCOMPARE(ReadIniValue("Connection", "TCP").toInt(), int(Good));
    QCOMPARE(ReadIniValue("Connection", "Host").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(ReadIniValue("Connection", "Path").toString(), QString());
    // One failure at start, one from the dialog's own test.
    QCOMPARE(FMsgs->Shown[0].Text, ConnectFailure);
    QVERIFY(FMsgs->Shown[1].Text.contains(QString::number(Dead)));
}

void tst_Startup::nonsenseIniStillStarts()
{
    // Nonsense in "Global" gives English; in "Connection" a failed connect,
    // the message and the dialog, where the user puts things right.
    // An unreadable port means the protocol's default (2010); that must not be
    // some other server running on this machine, or the login would meet it.
    {
        // The inner block matters: Probe gives the port back when it goes out of scope, so the
        // program later finds nobody there instead of this listener.
        QTcpServer Probe;
        if (!Probe.listen(QHostAddress::LocalHost, 2010))
            QSKIP("port 2010 is in use on this machine");
    }
    WriteIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), QStringLiteral("Arabic please"));
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Type"), QStringLiteral("network?"));
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), QStringLiteral("twenty"));
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("HTTP"), QStringLiteral("-9x"));
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Host"), QStringLiteral("no such host!"));
    const quint16 Good = FServer->TcpPort();
    bool Opened = false;
    FDriver->On<TSetupConnection>([&, Good](TSetupConnection *D) {
        Opened = true;
        QVERIFY(D->rbLocal->isChecked());
        // The unreadable "twenty" appears as 0 in the box, and the unreadable Type falls back to
        // the local kind.
        QCOMPARE(D->xTCP1->GetAsInteger(), 0);
        D->xTCP1->SetAsInteger(Good);
        D->OkClick();
    });
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    // Not through Start(), because the layout direction is checked before the window is shown.
    FForm = new TClientMainForm();
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    FForm->show();
    WaitSettled(FForm);
    // Nothing answers on the default port: the failure, the dialog, then the
    // port the user typed reaches the login.
    QCOMPARE(FForm->State(), ssReady);
    QVERIFY(Opened);
    // value(0) gives a default entry when nothing was shown, so the comparison fails cleanly
    // instead of reading past the end of the list.
    QCOMPARE(FMsgs->Shown.value(0).Text, ConnectFailure);
    // Saving the local kind clears the nonsense host, just as saving the network kind clears the
    // path.
    QCOMPARE(ReadIniValue("Connection", "Host").toString(), QString());
}

void tst_Startup::switchUserWithRefusingChildChangesNothing()
{
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    // A copy, since a second login would overwrite the global itself.
    const TzSecUserInfo Before = CurrentUserInfo;
    // The area wraps the widget in a sub-window. Closing that asks the widget inside first, so its
    // refusal keeps the sub-window open.
    auto *Child = F->MdiArea->addSubWindow(new TStubbornChild());
    Child->show();
    // Counts every change of state, so even a short visit to the login state and back would be
    // noticed. The wait after the trigger gives queued events the time to cause one.
    int States = 0;
    connect(F, &TClientMainForm::StateChanged, this, [&] { ++States; });
    F->mChangeUser->trigger();
    QTest::qWait(100);
    QCOMPARE(F->State(), ssReady);
    QCOMPARE(States, 0);
    QCOMPARE(FDriver->Seen.size(), 1);
    QCOMPARE(CurrentUserInfo.UserId, Before.UserId);
    QCOMPARE(F->MdiArea->subWindowList().size(), 1);
    QVERIFY(FEnded.isEmpty());
}

void tst_Startup::switchUserRunsTheLoginAgain()
{
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    auto *Child = F->MdiArea->addSubWindow(new QWidget());
    // With this attribute a closed child is deleted and leaves subWindowList(), which has to be
    // empty after the switch.
    Child->setAttribute(Qt::WA_DeleteOnClose);
    Child->show();
    // The commands wait while the login is open.
    bool EnabledDuringLogin = true;
    TStartupState StateDuringLogin = ssReady;
    FDriver->On<TSecLogin>([&](TSecLogin *L) {
        EnabledDuringLogin = F->mabout->isEnabled();
        StateDuringLogin = F->State();
        TypeLogin(QStringLiteral("admin"), FServer->AdminPassword())(L);
    });
    F->mChangeUser->trigger();
    QVERIFY(!EnabledDuringLogin);
    QCOMPARE(StateDuringLogin, ssLoggingIn);
    QCOMPARE(F->State(), ssReady);
    QCOMPARE(FDriver->Seen.size(), 2);
    QVERIFY(F->MdiArea->subWindowList().isEmpty());
    // A failed login on switching ends the program; Cancel empties Temp.
    QFile Scrap(TempPath() + QStringLiteral("scrap.tmp"));
    QVERIFY(Scrap.open(QIODevice::WriteOnly));
    Scrap.close();
    FDriver->On<TSecLogin>([](TSecLogin *L) { L->CancelClick(); });
    F->mChangeUser->trigger();
    QCOMPARE(F->State(), ssEnded);
    QCOMPARE(FEnded, QList<bool>{false});
    QVERIFY(!QFile::exists(Scrap.fileName()));
}

void tst_Startup::endingQuestionsAndButtons()
{
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    // Closing and answering No keeps everything.
    FMsgs->Answers = {false};
    QVERIFY(!F->close());
    QVERIFY(F->isVisible());
    QVERIFY(DM->Conn->Connected());
    QCOMPARE(FMsgs->LastText(), QStringLiteral("Attempt to end the program. Are you sure?"));
    // "End program" asks the same; No does nothing, Yes ends.
    FMsgs->Answers = {false, true};
    F->mEndProgram->trigger();
    QVERIFY(FEnded.isEmpty());
    F->mEndProgram->trigger();
    QCOMPARE(FEnded, QList<bool>{false});
    // The title strip's exit closes the connection and ends at once,
    // without a question.
    FEnded.clear();
    FMsgs->Clear();
    F->btnExit->Click();
    QCOMPARE(FEnded, QList<bool>{true});
    QCOMPARE(FMsgs->Count(), 0);
    QVERIFY(!DM->Conn->Connected());
    // The side menu's quit ends at once too.
    FEnded.clear();
    F->sSpeedButton1->Click();
    QCOMPARE(FEnded, QList<bool>{true});
    QCOMPARE(FMsgs->Count(), 0);
    // Yes to the close question closes the window and the connection.
    QVERIFY(DM->ServerConnect());
    QVERIFY(DM->Conn->Connected());
    FMsgs->Answers = {true};
    QVERIFY(F->close());
    QVERIFY(!F->isVisible());
    QVERIFY(!DM->Conn->Connected());
}

void tst_Startup::languageSwitchWritesTheOtherLanguage()
{
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    // The button names the language it switches to, so the English interface shows the Arabic
    // word.
    QCOMPARE(F->sBitBtnMod1->Caption(), QStringLiteral("عربي"));
    // No changes nothing.
    FMsgs->Answers = {false};
    F->sBitBtnMod1->Click();
    QVERIFY(FEnded.isEmpty());
    QVERIFY(!ReadIniValue("Global", "GUI").isValid() || ReadIniValue("Global", "GUI").toString().isEmpty());
    FMsgs->Answers = {true};
    F->sBitBtnMod1->Click();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("The program wil be closed to take effect. Are you sure?"));
    // 1 stands for Arabic. The choice is written and the program then ends, as the new language
    // takes effect at the next start.
    QCOMPARE(ReadIniValue("Global", "GUI").toString(), QStringLiteral("1"));
    QCOMPARE(FEnded, QList<bool>{false});
    QCOMPARE(F->GUI->text(), QStringLiteral("الواجهه إنجليزي English Interface"));
}

void tst_Startup::pictures()
{
    // Two complete starts in one test. Each pass repeats by hand what init() does for a single
    // start: a new ini file, the connection and a new driver.
    for (const bool Arabic : {false, true}) {
        QFile::remove(IniFileName());
        WriteConnection(FServer->TcpPort());
        WriteIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), Arabic ? 1 : 0);
        FDriver = std::make_unique<TModalDriver>();
        const QString Suffix = Arabic ? QStringLiteral("_ar.png") : QStringLiteral("_en.png");
        FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword(), QStringLiteral("/Login") + Suffix));
        TClientMainForm *F = Start();
        QCOMPARE(F->State(), ssReady);
        QCOMPARE(QApplication::layoutDirection(), Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        F->resize(1100, 640);
        F->GroupButtons[3]->Click();
        auto *Child = F->MdiArea->addSubWindow(new QWidget());
        Child->setWindowTitle(Arabic ? QStringLiteral("نافذة") : QStringLiteral("Child window"));
        Child->resize(300, 180);
        Child->show();
        // Gives the layout time to settle, as the positions and the picture below depend on it.
        QTest::qWait(100);
        // The side panels sit on the reading side.
        const int SideX = F->sSplitView1->mapTo(F, QPoint(0, 0)).x();
        const int AreaX = F->MdiArea->mapTo(F, QPoint(0, 0)).x();
        QVERIFY(Arabic ? SideX > AreaX : SideX < AreaX);
        QCOMPARE(F->GroupButtons[3]->Caption(), Arabic ? QStringLiteral("التجهيز") : QStringLiteral("Setup List"));
        QCOMPARE(F->EntryButtons().first()->Caption(),
                 Arabic ? QStringLiteral("بيانات اساسية") : QStringLiteral("Setup Data"));
        QVERIFY(F->grab().save(OutDir() + QStringLiteral("/MainWindow") + Suffix));
        // Deleted here because the next pass makes another window and FForm can hold just one.
        delete F;
        QVERIFY(QFile::exists(OutDir() + QStringLiteral("/Login") + Suffix));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_Startup::employeeDataFollowsTheServer()
{
    TServerRelay Relay(FServer->TcpPort());
    WriteConnection(Relay.Port());
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    int Opened = 0;
    RegisterMenuOpener(QStringLiteral("mEmployeeDate1"), [&] { ++Opened; });
    // Set after the start, so that the login ran on the server's real answers. With false the
    // opener is not called and no message appears, and the last recorded call shows that the
    // server was asked.
    Relay.Override.insert(QStringLiteral("TMethodAdmin.CheckIfTableExist"), false);
    F->mEmployeeDate1->trigger();
    QCOMPARE(Opened, 0);
    QCOMPARE(FMsgs->Count(), 0);
    QCOMPARE(Relay.Calls.last(), QStringLiteral("TMethodAdmin.CheckIfTableExist"));
    // Without the override the real server answers again, and the same menu item now reaches the
    // opener.
    Relay.Override.clear();
    F->mEmployeeDate1->trigger();
    QCOMPARE(Opened, 1);
    UnregisterMenuOpener(QStringLiteral("mEmployeeDate1"));
}

void tst_Startup::repairAsksFirst()
{
    TServerRelay Relay(FServer->TcpPort());
    WriteConnection(Relay.Port());
    FDriver->On<TSecLogin>(TypeLogin(QStringLiteral("admin"), FServer->AdminPassword()));
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    // The number of calls so far. If it is unchanged after No, nothing was sent to the server, not
    // even a preparing call.
    const int Before = int(Relay.Calls.size());
    FMsgs->Answers = {false};
    F->RepaireDB1->trigger();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("Database will be repaired Are you sure?"));
    QCOMPARE(int(Relay.Calls.size()), Before);
    FMsgs->Answers = {true};
    F->RepaireDB1->trigger();
    QVERIFY(Relay.Calls.contains(QStringLiteral("TMethodAdmin.RepairDB")));
    QCOMPARE(FMsgs->LastText(), QStringLiteral("Process done"));
    QCOMPARE(FMsgs->Shown.last().Kind, mkInformation);
}

void tst_Startup::loginCallErrorIsNotAnAttempt()
{
    TServerRelay Relay(FServer->TcpPort());
    // The login call itself fails here, which differs from a rejected password: the server has
    // given no verdict, so AttemptsLeft stays at 3 and the dialog stays open.
    Relay.Fail.insert(QStringLiteral("TUserSecurity.Login_User"), QStringLiteral("Server going down"));
    WriteConnection(Relay.Port());
    int LeftAfterError = 0;
    bool OpenAfterError = false;
    FDriver->On<TSecLogin>([&](TSecLogin *L) {
        L->edtUserName->setText(QStringLiteral("admin"));
        L->edtPassword->setText(FServer->AdminPassword());
        L->btnOk->Click();
        LeftAfterError = L->AttemptsLeft;
        OpenAfterError = L->isVisible();
        // The failure is lifted while the dialog is open, and OK is pressed again with the same
        // values, so the second press logs in without any retyping.
        Relay.Fail.clear();
        L->btnOk->Click();
    });
    TClientMainForm *F = Start();
    QCOMPARE(F->State(), ssReady);
    QCOMPARE(LeftAfterError, 3);
    QVERIFY(OpenAfterError);
    QCOMPARE(FMsgs->Count(), 1);
    QVERIFY(FMsgs->LastText().contains(QStringLiteral("Server going down")));
}

void tst_Startup::aboutBox()
{
    for (const bool Arabic : {false, true}) {
        // Nothing but the layout direction changes between the passes, and the texts of the box
        // follow it.
        QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The box deletes itself after closing. The QPointer then turns null, and the wait at the
        // end of the pass gives the event loop time for that.
        QPointer<TAppAbout> A = new TAppAbout(QStringLiteral("1.0.63"));
        A->show();
        QVERIFY(QTest::qWaitForWindowExposed(A));
        QCOMPARE(A->lblVersion->Caption(), Arabic ? QStringLiteral("الإصدار: 1.0.63") : QStringLiteral("Ver: 1.0.63"));
        QCOMPARE(A->lblTitle->Caption(), QStringLiteral("Halvero"));
        QVERIFY(A->grab().save(OutDir() + (Arabic ? QStringLiteral("/About_ar.png") : QStringLiteral("/About_en.png"))));
        // Esc closes it (and it frees itself); so does Ok.
        if (Arabic)
            QTest::keyClick(A, Qt::Key_Escape);
        else
            A->btnOk->Click();
        QTRY_VERIFY(!A);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// The picture is enlarged by the greater of the two ratios, so it fills the area and may reach
// beyond it in one direction. For 1600 x 400 the ratios are 1.25 and 0.5; 1.25 gives 1600 x 1000.
// For 400 x 800 they are 0.3125 and 1, so it stays 1280 x 800.
void tst_Startup::backgroundCoversTheArea_data()
{
    QTest::addColumn<QSize>("Client");
    QTest::addColumn<QSize>("Drawn");
    // A 1280 x 800 picture keeps its shape and covers the area.
    QTest::newRow("same shape") << QSize(640, 400) << QSize(640, 400);
    QTest::newRow("wide area") << QSize(1600, 400) << QSize(1600, 1000);
    QTest::newRow("tall area") << QSize(400, 800) << QSize(1280, 800);
    QTest::newRow("larger") << QSize(2560, 1600) << QSize(2560, 1600);
}

void tst_Startup::backgroundCoversTheArea()
{
    QFETCH(QSize, Client);
    QFETCH(QSize, Drawn);
    // A static calculation, so no window, login or child area is needed here.
    QCOMPARE(TMainMdiArea::BackgroundSize(QSize(1280, 800), Client), Drawn);
}

// Supplies main() with a QApplication and runs the private slots. The class is declared in a
// source file, so its generated moc code has to be included below it.
QTEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
