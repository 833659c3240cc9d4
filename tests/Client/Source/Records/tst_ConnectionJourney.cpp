// Typed work survives a server that goes away, in the real program against a
// real halvero-server, in English and in Arabic: the user searches a record,
// types into two text fields, the server stops; Save and Search say in the
// interface's language that the server cannot be reached and where it was
// looked for, and the typing stays. The server starts again on the same
// folder and port: Search asks before it drops the typing, Save asks for the
// password again and stores the record once, as typed. A new record typed
// while the server is away again outlives a save, a move to another row and
// Switch user, and is stored once when it is back. The side menu's
// search box reads in the interface's language too, and a screen reader
// finds the form's check box and text boxes by their fields' names.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/Login.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Edits.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/Program/MenuWalk.h"
#include "Support/Program/ProgramScript.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

const QString TypedName = QStringLiteral("Kept Through Restart");
const QString TypedArabic = QStringLiteral("باقٍ بعد الانقطاع");
const QString NewName = QStringLiteral("Typed While Away");
const QString NewArabic = QStringLiteral("جديد أثناء الانقطاع");

TGeneralTableForm *EntryForm()
{
    if (!ClientMainForm || QApplication::activeModalWidget())
        return nullptr;
    for (QMdiSubWindow *W : ClientMainForm->MdiArea->subWindowList())
        if (auto *F = qobject_cast<TGeneralTableForm *>(W->widget()); F && F->isVisible() && F->dbTable->Active())
            return F;
    return nullptr;
}

QWidget *Field(const QString &Name)
{
    QWidget *W = EntryForm() ? EntryForm()->findChild<QWidget *>(Name) : nullptr;
    if (!W)
        TProgramScript::Abort(QStringLiteral("no control ") + Name);
    return W;
}

// The typing is on screen and in the record being edited.
void CheckKept(const QString &When, const QString &Typed = TypedName, const QString &TypedAr = TypedArabic,
               TDataSetState State = dsEdit)
{
    TGeneralTableForm *F = EntryForm();
    if (!F) {
        TProgramScript::Fail(When + QStringLiteral(": the entry window is gone"));
        return;
    }
    const QString Name = ShownText(Field(QStringLiteral("Name_Memo"))), Arabic = ShownText(Field(QStringLiteral("A_Name_Memo")));
    if (Name != Typed || Arabic != TypedAr || F->dbTable->State() != State)
        TProgramScript::Fail(QStringLiteral("%1: shows \"%2\" \"%3\" in state %4").arg(When, Name, Arabic).arg(F->dbTable->State()));
}

// Asks the test to stop or start the server and waits until it has.
void AskServer(TProgramScript &S, const QString &What)
{
    S.Do(QStringLiteral("ask the test to ") + What + QStringLiteral(" the server"),
         [What] { TProgramScript::Report(QStringLiteral("ASK ") + What); });
    // The answer is taken away, so the next request waits for its own.
    S.Then(QStringLiteral("the server did ") + What,
           [What] { return QFile::exists(AppPath() + What + QStringLiteral("-done")); },
           [What] { QFile::remove(AppPath() + What + QStringLiteral("-done")); }, 60000);
}

void PressSearch(TProgramScript &S, const QString &When)
{
    S.ThenFinish(When, [] { return EntryForm() != nullptr; }, [] {
        TGeneralTableForm *F = EntryForm();
        ClickWidget(F->btnSearch);
        ClickWidget(F->btn3);
    });
}

// The restarted server knows no session: the password is asked again, for
// the same account.
void LogInAgainStep(TProgramScript &S)
{
    S.Then(
        QStringLiteral("the log-in window asks again"),
        [] {
            auto *L = qobject_cast<TSecLogin *>(QApplication::activeModalWidget());
            return L && L->isVisible();
        },
        [] {
            auto *L = qobject_cast<TSecLogin *>(QApplication::activeModalWidget());
            TProgramScript::Report(QStringLiteral("AGAIN %1 %2").arg(L->edtUserName->text()).arg(L->edtUserName->isReadOnly()));
            L->activateWindow();
            L->edtPassword->setFocus();
            QTest::keyClicks(L->edtPassword, ScriptAdminPassword());
            QTest::mouseClick(L->btnOk, Qt::LeftButton);
        });
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("editThroughRestart"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("the side menu's search box"),
              [&S] { TProgramScript::Report(QStringLiteral("HINT ") + S.Main()->edtSearch->placeholderText()); });
         S.Do(QStringLiteral("a user table with one record"), [] { EnsureUserTable(); });
         S.ChooseDataEntry();
         PressSearch(S, QStringLiteral("search every record"));
         // What a screen reader says of the check box and the two text boxes,
         // before and after the box is ticked off with the keyboard.
         S.ThenFinish(QStringLiteral("the controls as a screen reader reads them"),
                      [] { return EntryForm() && EntryForm()->dbTable->RecordCount() == 1; }, [] {
                          QWidget *Box = Field(QStringLiteral("Active_check"));
                          const auto Said = [Box] {
                              QAccessibleInterface *I = QAccessible::queryAccessibleInterface(Box);
                              return !I ? QStringLiteral("nothing")
                                        : QStringLiteral("%1 %2 %3")
                                              .arg(I->text(QAccessible::Name))
                                              .arg(I->role() == QAccessible::CheckBox ? QStringLiteral("check box")
                                                                                     : QStringLiteral("role %1").arg(I->role()))
                                              .arg(I->state().checked ? QStringLiteral("checked") : QStringLiteral("not checked"));
                          };
                          QString Line = Said();
                          Box->setFocus();
                          QTest::keyClick(Box, Qt::Key_Space);
                          Line += u'|' + Said();
                          EntryForm()->dbTable->Cancel();
                          for (const char *Name : {"Name_Memo", "A_Name_Memo"})
                              if (QAccessibleInterface *I = QAccessible::queryAccessibleInterface(Field(QLatin1String(Name))))
                                  Line += u'|' + I->text(QAccessible::Name);
                          TProgramScript::Report(QStringLiteral("READ ") + Line);
                      });
         S.ThenFinish(QStringLiteral("type into two text fields"),
                      [] { return EntryForm() && EntryForm()->dbTable->RecordCount() == 1; }, [] {
                          TypeInto(Field(QStringLiteral("Name_Memo")), TypedName);
                          TypeInto(Field(QStringLiteral("A_Name_Memo")), TypedArabic);
                          CheckKept(QStringLiteral("typed"));
                      });
         AskServer(S, QStringLiteral("stop"));
         S.ThenFinish(QStringLiteral("save with the server stopped"), [] { return EntryForm() != nullptr; }, [&S] {
             S.Answers.clear();
             ClickWidget(EntryForm()->btnSave);
             CheckKept(QStringLiteral("after the first save"));
             ClickWidget(EntryForm()->btnSave);
             CheckKept(QStringLiteral("after the second save"));
         });
         PressSearch(S, QStringLiteral("search with the server stopped"));
         S.Do(QStringLiteral("the typing after the search"), [] { CheckKept(QStringLiteral("after the search")); });
         AskServer(S, QStringLiteral("start"));
         // The server is back: a search would drop the typing, and the user
         // says No to that.
         S.Do(QStringLiteral("answer No to dropping the typing"), [&S] { S.Answers = {false}; });
         PressSearch(S, QStringLiteral("search with the server back"));
         S.Do(QStringLiteral("the typing after No"), [] { CheckKept(QStringLiteral("after No")); });
         S.Then(QStringLiteral("save with the server back"), [] { return EntryForm() != nullptr; },
                [] { ClickWidget(EntryForm()->btnSave); });
         LogInAgainStep(S);
         S.Then(QStringLiteral("the record is saved"), [] { return EntryForm() && EntryForm()->dbTable->State() == dsBrowse; },
                [] {
                    TProgramScript::Report(QStringLiteral("SHOWN %1|%2")
                                               .arg(ShownText(Field(QStringLiteral("Name_Memo"))),
                                                    ShownText(Field(QStringLiteral("A_Name_Memo")))));
                });
         // A new record typed while the server is away again: a save, a move
         // to another row and Switch user each leave it on screen.
         S.ThenFinish(QStringLiteral("type a new record"), [] { return EntryForm() != nullptr; }, [] {
             ClickWidget(EntryForm()->btnAdd);
             TypeInto(Field(QStringLiteral("Name_Memo")), NewName);
             TypeInto(Field(QStringLiteral("A_Name_Memo")), NewArabic);
             CheckKept(QStringLiteral("new record typed"), NewName, NewArabic, dsInsert);
         });
         AskServer(S, QStringLiteral("stop"));
         S.ThenFinish(QStringLiteral("save the new record with the server stopped"), [] { return EntryForm() != nullptr; }, [&S] {
             S.Answers.clear();
             ClickWidget(EntryForm()->btnSave);
             CheckKept(QStringLiteral("new record after the save"), NewName, NewArabic, dsInsert);
         });
         S.ThenFinish(QStringLiteral("move to the first row"), [] { return EntryForm() != nullptr; }, [] {
             auto *Grid = EntryForm()->findChild<QAbstractItemView *>(QStringLiteral("dbgrd1"));
             if (!Grid)
                 TProgramScript::Abort(QStringLiteral("no grid dbgrd1"));
             const QRect Cell = Grid->visualRect(Grid->model()->index(0, 0));
             QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Cell.center());
             CheckKept(QStringLiteral("new record after the move"), NewName, NewArabic, dsInsert);
         });
         S.Do(QStringLiteral("choose Switch user"), [&S] {
             S.Answers = {false};
             S.Main()->findChild<QAction *>(QStringLiteral("mChangeUser"))->trigger();
         });
         S.ThenFinish(QStringLiteral("the new record after Switch user"), [] { return EntryForm() != nullptr; },
                      [] { CheckKept(QStringLiteral("new record after Switch user"), NewName, NewArabic, dsInsert); });
         AskServer(S, QStringLiteral("start"));
         S.Then(QStringLiteral("save the new record with the server back"), [] { return EntryForm() != nullptr; },
                [] { ClickWidget(EntryForm()->btnSave); });
         LogInAgainStep(S);
         S.Then(QStringLiteral("the new record is saved"),
                [] { return EntryForm() && EntryForm()->dbTable->State() == dsBrowse; }, [] {});
         S.ThenFinish(QStringLiteral("close the entry window"), [] { return EntryForm() != nullptr; },
                      [] { EntryForm()->parentWidget()->close(); });
         S.Do(QStringLiteral("end the program"), [&S] {
             S.Answers = {true};
             S.Main()->mEndProgram->trigger();
         });
         S.ExpectEnd(10000);
     }},
};

} // namespace

class tst_ConnectionJourney : public QObject {
    Q_OBJECT
private slots:
    void editThroughRestart_data();
    void editThroughRestart();
};

void tst_ConnectionJourney::editThroughRestart_data()
{
    QTest::addColumn<QString>("Gui");
    QTest::addColumn<QString>("Unreachable");
    QTest::addColumn<QString>("DropQuestion");
    QTest::addColumn<QString>("SearchHint");
    QTest::newRow("English") << QStringLiteral("0") << QStringLiteral("cannot be reached") << QStringLiteral("Changes are not saved")
                             << QStringLiteral("Search component");
    QTest::newRow("Arabic") << QStringLiteral("1") << QStringLiteral("لا يمكن الوصول إلى خادم") << QStringLiteral("لم يتم حفظ التعديلات")
                            << QStringLiteral("البحث عن عنصر");
}

void tst_ConnectionJourney::editThroughRestart()
{
    QFETCH(QString, Gui);
    QFETCH(QString, Unreachable);
    QFETCH(QString, DropQuestion);
    QFETCH(QString, SearchHint);
    THalveroServerProcess Server;
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    const QString Port = QString::number(Server.TcpPort());
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    std::unique_ptr<QProcess> P(L.Start(QStringLiteral("editThroughRestart")));
    // The program asks for the server to stop or start by a line of its own.
    QByteArray Out;
    qsizetype Seen = 0;
    QElapsedTimer Time;
    Time.start();
    while (P->state() != QProcess::NotRunning && Time.elapsed() < 240000) {
        P->waitForReadyRead(100);
        Out += P->readAllStandardOutput();
        for (qsizetype Nl; (Nl = Out.indexOf('\n', Seen)) >= 0; Seen = Nl + 1) {
            const QByteArray Line = Out.mid(Seen, Nl - Seen).trimmed();
            if (Line == "ASK stop")
                Server.Stop();
            else if (Line == "ASK start")
                QVERIFY2(Server.Restart(), qPrintable(Server.Error()));
            else
                continue;
            QFile Done(L.Home() + u'/' + QString::fromLatin1(Line.mid(4)) + QStringLiteral("-done"));
            QVERIFY(Done.open(QIODevice::WriteOnly));
        }
    }
    const bool Ended = P->state() == QProcess::NotRunning;
    TProgramResult R = TProgramLauncher::Collect(*P, 10000);
    R.Finished = Ended;
    R.Lines = QString::fromUtf8(Out).split(u'\n', Qt::SkipEmptyParts) + R.Lines;
    QFile Log(L.Home() + QStringLiteral("/halvero.LOG"));
    if (!R.Fails().isEmpty() && Log.open(QIODevice::ReadOnly))
        qWarning().noquote() << "LOGFILE" << Log.readAll() << "SERVER" << Server.ErrorOutput() << Server.Pid();
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QCOMPARE(QString::number(Server.TcpPort()), Port);

    // While it was away: two saves and a search, each saying the server
    // cannot be reached and where it was looked for; the question before a
    // search drops the typing (No). Away again: a save and a move, the
    // question of Switch user (No). Then the closing question.
    const QStringList Boxes = R.Boxes();
    QVERIFY2(Boxes.size() == 8, qPrintable(Boxes.join(u'\n')));
    for (int I : {0, 1, 2, 4, 5})
        QVERIFY2(Boxes[I].contains(Unreachable) && Boxes[I].contains(Port) &&
                     Boxes[I].contains(QLatin1String("localhost"), Qt::CaseInsensitive),
                 qPrintable(Boxes[I]));
    for (int I : {3, 6})
        QVERIFY2(Boxes[I].startsWith(DropQuestion) && Boxes[I].endsWith(QLatin1String("-> No")), qPrintable(Boxes[I]));
    QCOMPARE(R.Starting(QStringLiteral("HINT ")), QStringList{SearchHint});
    QCOMPARE(R.Starting(QStringLiteral("READ ")),
             QStringList{QStringLiteral("Active check box checked|Active check box not checked|Name|A_Name")});
    QCOMPARE(R.Starting(QStringLiteral("AGAIN ")), QStringList(2, QStringLiteral("admin 1")));
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{TypedName + u'|' + TypedArabic});

    // The server holds the changed record and the new one, once, as typed.
    QCOMPARE(Server.Query(QStringLiteral("SELECT Name || '|' || A_Name FROM WalkPeople ORDER BY AutoNo")),
             TypedName + u'|' + TypedArabic + u'\n' + NewName + u'|' + NewArabic);
}

HV_PROGRAM_TEST_MAIN(tst_ConnectionJourney, Scenarios)
#include "tst_ConnectionJourney.moc"
