// Child windows keep their size and their texts whole while the user works
// in the real program against a real halvero-server, in English and in
// Arabic: the employee list, an employee added and left with Escape, then
// the security window opened from the side menu over them.
#include "Client/Source/Core/ClientMainForm.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Support/Program/ProgramScript.h"
#include "Support/ServerFixture.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

QMdiSubWindow *ChildWindow(TProgramScript &S, const QString &Name)
{
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (W->widget() && W->widget()->objectName() == Name && W->isVisible())
            return W;
    return nullptr;
}

QString SizeText(const QSize &Size) { return QStringLiteral("%1 x %2").arg(Size.width()).arg(Size.height()); }

// Fails what WindowFaults finds in the child window Name, under the name When.
void CheckWindow(TProgramScript &S, const QString &Name, const QString &When)
{
    QMdiSubWindow *W = ChildWindow(S, Name);
    if (!W)
        return TProgramScript::Fail(When + QStringLiteral(": ") + Name + QStringLiteral(" is gone"));
    for (const QString &F : ClipFaults(W->widget()))
        TProgramScript::Fail(When + QStringLiteral(": ") + F);
}

void Journey(TProgramScript &S)
{
    S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
    S.WaitReady();
    // The size of each child window when it was last seen whole.
    auto Sizes = std::make_shared<QHash<QString, QSize>>();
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
            QWidget *Add = ChildWindow(S, QStringLiteral("EmpList"))->widget()->findChild<QWidget *>(QStringLiteral("btnAdd"));
            QTest::mouseClick(Add, Qt::LeftButton, {}, Add->rect().center());
        });
    S.Then(
        QStringLiteral("the employee form shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) != nullptr; },
        [&S, Take] {
            S.Settle(200);
            Take(QStringLiteral("EmpForm"));
            // Escape where the user is typing: in the English name.
            QWidget *Name = ChildWindow(S, QStringLiteral("EmpForm"))->widget()->findChild<QWidget *>(QStringLiteral("xName_e"));
            QTest::mouseClick(Name, Qt::LeftButton, {}, Name->rect().center());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Name, Qt::Key_Escape);
            S.Settle(300);
            TClientMainForm *M = S.Main();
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
            CheckWindow(S, QStringLiteral("GroupsUsersSec"), QStringLiteral("security"));
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    S.ExpectEnd(10000);
}

const QHash<QString, TScenario> Scenarios = {{QStringLiteral("sizes"), Journey}};

} // namespace

class tst_WindowSizesJourney : public QObject {
    Q_OBJECT
private slots:
    void journey_data();
    void journey();
};

void tst_WindowSizesJourney::journey_data()
{
    QTest::addColumn<QString>("Language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Arabic") << QStringLiteral("ar");
}

void tst_WindowSizesJourney::journey()
{
    QFETCH(QString, Language);
    THalveroServerProcess Server;
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
    const TProgramResult R = L.Run(QStringLiteral("sizes"), 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    // The list's size was taken before and after.
    QCOMPARE(R.Starting(QStringLiteral("SIZE EmpList ")).size(), 2);
}

HV_PROGRAM_TEST_MAIN(tst_WindowSizesJourney, Scenarios)
#include "tst_WindowSizesJourney.moc"
