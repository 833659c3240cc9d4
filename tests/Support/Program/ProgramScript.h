#pragma once
// Drives the real program from inside a test executable.
//
// A program test is one executable with two roles. Run by CTest it is a
// QtTest whose functions start the same executable again as the program
// (TProgramLauncher::Run): that child runs RunProgram, the very routine the
// halvero executable runs, against a real halvero-server, with a data folder
// of its own (HALVERO_HOME), and a script (TProgramScript) clicks, types and
// triggers menu actions the way a user does. Nothing of the user's path is
// replaced: real start-up, real login window, real message boxes (answered
// by clicking their buttons), real ways of ending. The child writes what it
// saw as report lines on its standard output ("BOX ...", "FAIL ...",
// "EXIT n"); the parent reads them and the child's exit code.
//
// A test file declares its scenarios and its QtTest class and ends with
//   HV_PROGRAM_TEST_MAIN(TestClass, Scenarios)
// where Scenarios is a QHash<QString, TScenario>.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

class QAction;
class QDialog;
class QWidget;
class TClientMainForm;
class THalveroServerProcess;
class TsSpeedButtonMod;

// ---------------------------------------------------------------- child side

// A list of steps, each run after the previous one, on the first tick
// (every 20 ms, also inside the program's modal loops) where its condition
// holds. A step's action may open a modal window and stay inside it; the
// next steps then run within that window's loop, which is how a dialog
// opened by a step gets handled.
class TProgramScript : public QObject {
public:
    TProgramScript();

    // Appends a step. Ready is asked on every tick until it holds or
    // TimeoutMs passes (then the run fails: "FAIL timeout: What").
    void Then(const QString &What, std::function<bool()> Ready, std::function<void()> Act, int TimeoutMs = 15000);
    // Then, where the next step waits until Act has returned (for an action
    // that runs its own loops, e.g. a server call, but opens no window that
    // a later step must handle).
    void ThenFinish(const QString &What, std::function<bool()> Ready, std::function<void()> Act, int TimeoutMs = 15000);
    void Do(const QString &What, std::function<void()> Act) { Then(What, [] { return true; }, std::move(Act)); }
    // Inserts steps right after the running one (Then, while Adding is set).
    void Insert(const std::function<void()> &Adding);

    // Message boxes are answered as they show, by clicking Yes or No in
    // turn from this queue (No, or OK, when it is empty); each one is
    // reported as "BOX <text> -> Yes|No|OK".
    QList<bool> Answers;
    // When set, every box is also checked (WindowFaults) and pictured as
    // BoxShots + "box" + its number under that name before it is answered.
    QString BoxShots;

    // One report line on standard output (written at once: a hard end of
    // the process loses nothing).
    static void Report(const QString &Line);
    static void Fail(const QString &Why) { Report(QStringLiteral("FAIL ") + Why); }
    // Ends the child now, reporting Why, with exit code 3.
    [[noreturn]] static void Abort(const QString &Why);

    // Lets the program run for Ms without running further steps.
    void Settle(int Ms = 50);

    TClientMainForm *Main() const;
    // The box on screen (K11 or K60), the one in front when a box opened
    // another, or nullptr.
    static QDialog *VisibleBox();
    static QString BoxText(QDialog *Box);

    // --- building blocks shared by scenarios --------------------------
    // Waits for the login window, types User and Password into it and
    // presses OK with the mouse.
    void LogIn(const QString &User, const QString &Password);
    // Waits until the start-up sequence has logged in.
    void WaitReady(int TimeoutMs = 20000);
    // LogIn as "admin" with the launcher's password, then WaitReady.
    void LogInAdmin();
    // The run must end by itself within Ms; reports "STILL RUNNING" and
    // ends with exit code 4 otherwise.
    void ExpectEnd(int Ms = 3000);
    // Clicks the title strip's Exit with no answers queued; the run must
    // then end by itself.
    void ClickExit();
    // The same, once no dialog is open any more (a print or a preview that
    // closes by itself).
    void ClickExitWhenNoDialog();
    // Chooses General Data Entry from its menu entry and takes the table
    // the table picker offers with OK.
    void ChooseDataEntry();

private:
    struct TStep {
        QString What;
        std::function<bool()> Ready;
        std::function<void()> Act;
        int TimeoutMs;
        bool Finish = false;
    };
    void Tick();
    // Runs a step's action from a timer of its own once no server call is
    // under way.
    void Launch(const TStep &Run);
    void WatchBoxes();
    QList<TStep> FSteps;
    int FNext = 0;
    int FInsertAt = -1;
    bool FPaused = false;
    bool FActing = false;
    // A step is taken and waits for its turn (Launch): no other step starts
    // meanwhile, whatever a step that is still running on the stack does.
    bool FLaunching = false;
    QElapsedTimer FSince;
    QTimer FTimer;
    QList<QPointer<QDialog>> FAnswered;
    int FBoxes = 0;
    QString FBoxShots;
};

using TScenario = std::function<void(TProgramScript &Script)>;

// The password of "admin" on the launcher's server (HV_ADMIN_PASSWORD).
QString ScriptAdminPassword();

// Runs the program with the scenario named in HV_PROGRAM_SCENARIO; its
// return value is the program's own ("EXIT n" is reported first).
int RunScriptedProgram(int &argc, char **argv, const QHash<QString, TScenario> &Scenarios);

// ---------------------------------------------------------------- checks

// What is wrong with a window that should be open: not visible, smaller
// than its minimum size or empty, a control reaching out of it, or not
// inside the main window's child area (child windows) or the screen (top
// level windows), without the program's icon, or what ClipFaults finds in
// it. Empty when it is fine.
QStringList WindowFaults(QWidget *Window);
// What a reader of Window would misread: a label, button, check box, edit
// (date boxes and spin boxes included), group box title, tree item, list item
// (with its check box) or grid title whose text does not fit the part of it
// that is seen at its font
// (grid titles may end in "...", never lose their start; the values in grid
// cells are not checked), a caption squeezed to nothing, widgets of one form
// that lie on each other, and two labels whose texts touch on one line (less
// than a blank and a half apart). Empty when it is fine.
QStringList ClipFaults(QWidget *Window);
// Saves a picture of Window under $HV_TEST_OUTPUT/program/<Name>.png (a
// child window is shown in place, inside the main window) and reports
// "SHOT <file>"; a picture of one colour only is a fault.
QStringList SaveShot(QWidget *Window, const QString &Name);

// ---------------------------------------------------------------- parent side

struct TProgramResult {
    bool Finished = false;   // ended within the time allowed
    int ExitCode = -1;
    QStringList Lines;       // report lines, in order
    QString Errors;          // standard error
    QStringList Starting(const QString &Prefix) const;  // lines with Prefix, Prefix removed
    QStringList Boxes() const { return Starting(QStringLiteral("BOX ")); }
    QStringList Fails() const { return Starting(QStringLiteral("FAIL ")); }
    QString Describe() const;  // all of it, for a failing test's message
};

class TProgramLauncher {
public:
    // The program's INI points at Server; its admin password goes to the
    // child's scripts.
    explicit TProgramLauncher(const THalveroServerProcess &Server);
    // The data folder (HALVERO_HOME) the child runs on.
    QString Home() const { return FHome.path(); }
    // Writes Section/Key=Value into the program's INI file before a run.
    void SetIni(const QString &Section, const QString &Key, const QString &Value);
    QString Ini(const QString &Section, const QString &Key) const;
    // Extra environment of the child (e.g. HALVERO_HOME removed: "" value).
    // The child runs on the offscreen platform with one 1366 x 768 screen.
    QHash<QString, QString> Environment;
    TProgramResult Run(const QString &Scenario, int TimeoutMs = 60000);
    // Starts a run and returns at once (the caller waits on the process).
    QProcess *Start(const QString &Scenario);
    static TProgramResult Collect(QProcess &P, int TimeoutMs);

private:
    QTemporaryDir FHome;
    QString FAdminPassword;
};

#define HV_PROGRAM_TEST_MAIN(TestClass, Scenarios)                                                                    \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        if (qEnvironmentVariableIsSet("HV_PROGRAM_SCENARIO"))                                                         \
            return RunScriptedProgram(argc, argv, Scenarios);                                                          \
        QCoreApplication App(argc, argv);                                                                              \
        TestClass T;                                                                                                   \
        return QTest::qExec(&T, argc, argv);                                                                           \
    }
