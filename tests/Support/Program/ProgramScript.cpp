#include "ProgramScript.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/Login.h"
#include "Client/Source/Program.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "tests/Support/ServerFixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace {

// The one script of a child run.
TProgramScript *TheScript = nullptr;

void WriteIni(const QString &File, const QString &Section, const QString &Key, const QString &Value)
{
    // Plain text the program's own reader takes: sections, then key=value.
    QStringList Lines;
    QFile F(File);
    if (F.open(QIODevice::ReadOnly))
        Lines = QString::fromUtf8(F.readAll()).split(u'\n');
    F.close();
    const QString Head = u'[' + Section + u']';
    int At = -1;
    for (int I = 0; I < Lines.size(); ++I)
        if (Lines[I].trimmed().compare(Head, Qt::CaseInsensitive) == 0)
            At = I;
    if (At < 0) {
        Lines << Head;
        At = int(Lines.size()) - 1;
    }
    int End = At + 1;
    while (End < Lines.size() && !Lines[End].trimmed().startsWith(u'['))
        ++End;
    for (int I = At + 1; I < End; ++I)
        if (Lines[I].section(u'=', 0, 0).trimmed().compare(Key, Qt::CaseInsensitive) == 0) {
            Lines[I] = Key + u'=' + Value;
            At = -2;
            break;
        }
    if (At != -2)
        Lines.insert(End, Key + u'=' + Value);
    F.open(QIODevice::WriteOnly | QIODevice::Truncate);
    F.write(Lines.join(u'\n').toUtf8());
}

QString ReadIni(const QString &File, const QString &Section, const QString &Key)
{
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly))
        return {};
    bool In = false;
    for (const QString &L : QString::fromUtf8(F.readAll()).split(u'\n')) {
        const QString T = L.trimmed();
        if (T.startsWith(u'['))
            In = T.compare(u'[' + Section + u']', Qt::CaseInsensitive) == 0;
        else if (In && T.section(u'=', 0, 0).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return T.section(u'=', 1).trimmed();
    }
    return {};
}

bool Inside(const QRect &Outer, const QRect &Inner) { return Outer.adjusted(-1, -1, 1, 1).contains(Inner); }

} // namespace

// ---------------------------------------------------------------- script

TProgramScript::TProgramScript()
{
    TheScript = this;
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FTimer.start();
    FSince.start();
}

void TProgramScript::Then(const QString &What, std::function<bool()> Ready, std::function<void()> Act, int TimeoutMs)
{
    TStep S{What, std::move(Ready), std::move(Act), TimeoutMs};
    if (FInsertAt >= 0)
        FSteps.insert(FInsertAt++, std::move(S));
    else
        FSteps.append(std::move(S));
}

void TProgramScript::ThenFinish(const QString &What, std::function<bool()> Ready, std::function<void()> Act,
                                int TimeoutMs)
{
    Then(What, std::move(Ready), std::move(Act), TimeoutMs);
    (FInsertAt >= 0 ? FSteps[FInsertAt - 1] : FSteps.last()).Finish = true;
}

void TProgramScript::Insert(const std::function<void()> &Adding)
{
    FInsertAt = FNext;
    Adding();
    FInsertAt = -1;
}

void TProgramScript::Report(const QString &Line)
{
    const QByteArray B = (QString(Line).replace(u'\n', u' ').replace(u'\r', u' ') + u'\n').toUtf8();
    std::fwrite(B.constData(), 1, size_t(B.size()), stdout);
    std::fflush(stdout);
}

void TProgramScript::Abort(const QString &Why)
{
    Fail(Why);
    std::_Exit(3);
}

void TProgramScript::Settle(int Ms)
{
    const bool Was = FPaused;
    FPaused = true;
    QTest::qWait(Ms);
    FPaused = Was;
}

TClientMainForm *TProgramScript::Main() const { return ClientMainForm; }

QDialog *TProgramScript::VisibleBox()
{
    for (QWidget *W : QApplication::topLevelWidgets())
        if (W->isVisible() && (qobject_cast<TK11FormMsg *>(W) || qobject_cast<QMessageBox *>(W)))
            return static_cast<QDialog *>(W);
    return nullptr;
}

QString TProgramScript::BoxText(QDialog *Box)
{
    if (auto *M = qobject_cast<QMessageBox *>(Box))
        return M->text();
    if (auto *K = qobject_cast<TK11FormMsg *>(Box))
        return K->Info->text();
    return {};
}

void TProgramScript::WatchBoxes()
{
    QDialog *Box = VisibleBox();
    if (!Box || FAnswered.contains(Box) || QApplication::activeModalWidget() != Box)
        return;
    FAnswered << Box;
    QAbstractButton *Yes = nullptr, *No = nullptr, *Ok = nullptr;
    if (auto *M = qobject_cast<QMessageBox *>(Box)) {
        Yes = M->button(QMessageBox::Yes);
        No = M->button(QMessageBox::No);
        Ok = M->button(QMessageBox::Ok);
    } else if (auto *K = qobject_cast<TK11FormMsg *>(Box)) {
        Yes = K->btnYes->isVisible() ? K->btnYes : nullptr;
        No = K->btnNo->isVisible() ? K->btnNo : nullptr;
        Ok = K->btnOk->isVisible() ? K->btnOk : nullptr;
    }
    QAbstractButton *Press = Ok;
    QString Said = QStringLiteral("OK");
    if (Yes && No) {
        const bool Y = Answers.isEmpty() ? false : Answers.takeFirst();
        Press = Y ? Yes : No;
        Said = Y ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (!BoxShots.isEmpty()) {
        FBoxes = FBoxShots == BoxShots ? FBoxes + 1 : 1;
        FBoxShots = BoxShots;
        QStringList Faults = WindowFaults(Box);
        Faults << SaveShot(Box, BoxShots + QStringLiteral("box%1").arg(FBoxes));
        for (const QString &F : Faults)
            Fail(QStringLiteral("box \"%1\": %2").arg(BoxText(Box).simplified(), F));
    }
    Report(QStringLiteral("BOX %1 -> %2").arg(BoxText(Box).simplified(), Said));
    if (!Press)
        Abort(QStringLiteral("a box without the expected buttons: ") + BoxText(Box));
    QTest::mouseClick(Press, Qt::LeftButton);
}

void TProgramScript::Tick()
{
    if (FPaused)
        return;
    WatchBoxes();
    if (FActing)
        return;
    if (FNext >= FSteps.size())
        return;
    TStep &S = FSteps[FNext];
    if (!S.Ready()) {
        if (FSince.elapsed() > S.TimeoutMs)
            Abort(QStringLiteral("timeout: ") + S.What);
        return;
    }
    const TStep Run = S;
    ++FNext;
    FSince.restart();
    Report(QStringLiteral("STEP ") + Run.What);
    // Acted on from a timer of its own: a step that opens a modal window
    // stays inside it, and Qt does not fire the polling timer again while
    // its own handler is still running, so the polling must be free.
    FActing = true;
    QTimer::singleShot(0, this, [this, Run] {
        FActing = Run.Finish;
        Run.Act();
        FActing = false;
        FSince.restart();
    });
}

void TProgramScript::LogIn(const QString &User, const QString &Password)
{
    ThenFinish(
        QStringLiteral("log in as ") + User,
        [] {
            auto *L = qobject_cast<TSecLogin *>(QApplication::activeModalWidget());
            return L && L->isVisible();
        },
        [User, Password] {
            auto *L = qobject_cast<TSecLogin *>(QApplication::activeModalWidget());
            L->activateWindow();
            L->edtUserName->setFocus();
            L->edtUserName->selectAll();
            QTest::keyClicks(L->edtUserName, User);
            L->edtPassword->setFocus();
            L->edtPassword->selectAll();
            QTest::keyClicks(L->edtPassword, Password);
            QTest::mouseClick(L->btnOk, Qt::LeftButton);
        });
}

void TProgramScript::WaitReady(int TimeoutMs)
{
    Then(
        QStringLiteral("ready"), [this] { return Main() && Main()->State() == ssReady && !QApplication::activeModalWidget(); },
        [] {}, TimeoutMs);
}

void TProgramScript::ExpectEnd(int Ms)
{
    Then(
        QStringLiteral("the program ends by itself"), [] { return true; },
        [Ms] {
            QTimer::singleShot(Ms, [] {
                Report(QStringLiteral("STILL RUNNING"));
                std::_Exit(4);
            });
        });
}

QString ScriptAdminPassword() { return qEnvironmentVariable("HV_ADMIN_PASSWORD"); }

int RunScriptedProgram(int &argc, char **argv, const QHash<QString, TScenario> &Scenarios)
{
    const QString Name = qEnvironmentVariable("HV_PROGRAM_SCENARIO");
    if (!Scenarios.contains(Name)) {
        TProgramScript::Report(QStringLiteral("FAIL no scenario ") + Name);
        return 3;
    }
    // The shipped files are beside the built program, not beside this test.
    SetResourceFolder(qEnvironmentVariable("HV_BIN_DIR"));
    std::unique_ptr<TProgramScript> Script;
    const int Code = RunProgram(argc, argv, [&] {
        Script = std::make_unique<TProgramScript>();
        Scenarios.value(Name)(*Script);
    });
    TProgramScript::Report(QStringLiteral("EXIT %1").arg(Code));
    Script.reset();
    return Code;
}

// ---------------------------------------------------------------- checks

QStringList WindowFaults(QWidget *Window)
{
    QStringList Faults;
    if (!Window)
        return {QStringLiteral("no window")};
    const QString Name = Window->objectName();
    auto *Sub = qobject_cast<QMdiSubWindow *>(Window->parentWidget());
    QWidget *Frame = Sub ? static_cast<QWidget *>(Sub) : Window->window();
    if (!Window->isVisible() || !Frame->isVisible())
        Faults << Name + QStringLiteral(" is not visible");
    const QSize Size = Window->size();
    if (Size.width() < 8 || Size.height() < 8)
        Faults << QStringLiteral("%1 is %2 x %3").arg(Name).arg(Size.width()).arg(Size.height());
    const QSize Min = Window->minimumSize().expandedTo(Window->minimumSizeHint());
    if (Size.width() < Min.width() || Size.height() < Min.height())
        Faults << QStringLiteral("%1 is %2 x %3, smaller than its minimum %4 x %5")
                      .arg(Name)
                      .arg(Size.width())
                      .arg(Size.height())
                      .arg(Min.width())
                      .arg(Min.height());
    // Its controls lie inside it (those inside a scrolled view may not).
    int Shown = 0;
    for (QWidget *C : Window->findChildren<QWidget *>()) {
        if (!C->isVisibleTo(Window) || C->isWindow() || C->size().isEmpty())
            continue;
        bool Scrolled = false;
        for (QWidget *P = C->parentWidget(); P && P != Window; P = P->parentWidget())
            if (auto *A = qobject_cast<QAbstractScrollArea *>(P->parentWidget()); A && A->viewport() == P)
                Scrolled = true;
        if (Scrolled)
            continue;
        ++Shown;
        const QRect R(C->mapTo(Window, QPoint(0, 0)), C->size());
        if (!Inside(Window->rect(), R))
            Faults << QStringLiteral("%1: %2 (%3,%4 %5x%6) reaches out of the window (%7x%8)")
                          .arg(Name, C->objectName().isEmpty() ? QString::fromLatin1(C->metaObject()->className())
                                                                : C->objectName())
                          .arg(R.x())
                          .arg(R.y())
                          .arg(R.width())
                          .arg(R.height())
                          .arg(Size.width())
                          .arg(Size.height());
    }
    if (Shown == 0)
        Faults << Name + QStringLiteral(" shows no control");
    if (Sub) {
        QWidget *Area = Sub->mdiArea() ? Sub->mdiArea()->viewport() : nullptr;
        if (Area && !Inside(Area->rect(), Sub->geometry()))
            Faults << QStringLiteral("%1 lies outside the main window's child area").arg(Name);
        if (!Inside(Sub->rect(), QRect(Window->mapTo(Sub, QPoint(0, 0)), Size)))
            Faults << QStringLiteral("%1 is cut by its child-window frame").arg(Name);
    } else if (QScreen *S = Frame->screen()) {
        if (!Inside(S->availableGeometry(), Frame->frameGeometry()))
            Faults << QStringLiteral("%1 lies outside the screen").arg(Name);
    }
    return Faults;
}

QStringList SaveShot(QWidget *Window, const QString &Name)
{
    const QString Dir = qEnvironmentVariable("HV_TEST_OUTPUT") + QStringLiteral("/program");
    QDir().mkpath(QFileInfo(Dir + u'/' + Name).path());
    const bool Child = qobject_cast<QMdiSubWindow *>(Window->parentWidget()) != nullptr;
    const QImage Own = Window->grab().toImage();
    const QImage Img = Child ? Window->window()->grab().toImage() : Own;
    const QString File = Dir + u'/' + Name + QStringLiteral(".png");
    Img.save(File);
    TProgramScript::Report(QStringLiteral("SHOT ") + File);
    // A window that draws nothing comes out in one colour.
    if (Own.isNull() || Own.size().isEmpty())
        return {Window->objectName() + QStringLiteral(" draws nothing")};
    const QRgb First = Own.pixel(0, 0);
    for (int Y = 0; Y < Own.height(); Y += 3)
        for (int X = 0; X < Own.width(); X += 3)
            if (Own.pixel(X, Y) != First)
                return {};
    return {Window->objectName() + QStringLiteral(" is drawn in one colour")};
}

// ---------------------------------------------------------------- parent side

QStringList TProgramResult::Starting(const QString &Prefix) const
{
    QStringList R;
    for (const QString &L : Lines)
        if (L.startsWith(Prefix))
            R << L.mid(Prefix.size());
    return R;
}

QString TProgramResult::Describe() const
{
    // The test library cuts long messages, so the failures and the last steps
    // come first and the whole output last.
    return QStringLiteral("finished=%1 exit=%2\n%3\n-- last steps --\n%4\n-- stderr --\n%5\n-- all --\n%6")
        .arg(Finished)
        .arg(ExitCode)
        .arg(Fails().join(u'\n'), Lines.mid(qMax(0, Lines.size() - 6)).join(u'\n'), Errors.right(1500),
             Lines.join(u'\n'));
}

TProgramLauncher::TProgramLauncher(const THalveroServerProcess &Server) : FAdminPassword(Server.AdminPassword())
{
    SetIni(QStringLiteral("Connection"), QStringLiteral("Type"), QStringLiteral("0"));
    SetIni(QStringLiteral("Connection"), QStringLiteral("TCP"), QString::number(Server.TcpPort()));
    // A laptop's screen rather than the offscreen platform's 800 x 600.
    QFile Config(FHome.filePath(QStringLiteral("screen.json")));
    if (Config.open(QIODevice::WriteOnly))
        Config.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
}

void TProgramLauncher::SetIni(const QString &Section, const QString &Key, const QString &Value)
{
    WriteIni(FHome.filePath(QStringLiteral("halvero.ini")), Section, Key, Value);
}

QString TProgramLauncher::Ini(const QString &Section, const QString &Key) const
{
    return ReadIni(FHome.filePath(QStringLiteral("halvero.ini")), Section, Key);
}

QProcess *TProgramLauncher::Start(const QString &Scenario)
{
    auto *P = new QProcess();
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("HV_PROGRAM_SCENARIO"), Scenario);
    Env.insert(QStringLiteral("HALVERO_HOME"), FHome.path());
    Env.insert(QStringLiteral("HV_ADMIN_PASSWORD"), FAdminPassword);
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + FHome.filePath(QStringLiteral("screen.json")));
    for (auto It = Environment.cbegin(); It != Environment.cend(); ++It)
        if (It.value().isEmpty())
            Env.remove(It.key());
        else
            Env.insert(It.key(), It.value());
    P->setProcessEnvironment(Env);
    P->start(QCoreApplication::applicationFilePath(), {});
    return P;
}

TProgramResult TProgramLauncher::Collect(QProcess &P, int TimeoutMs)
{
    TProgramResult R;
    R.Finished = P.waitForFinished(TimeoutMs);
    if (!R.Finished) {
        P.kill();
        P.waitForFinished(5000);
    }
    R.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Lines = QString::fromUtf8(P.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    R.Errors = QString::fromUtf8(P.readAllStandardError());
    return R;
}

TProgramResult TProgramLauncher::Run(const QString &Scenario, int TimeoutMs)
{
    std::unique_ptr<QProcess> P(Start(Scenario));
    return Collect(*P, TimeoutMs);
}
