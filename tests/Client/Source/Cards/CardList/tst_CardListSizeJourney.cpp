// The card-print list keeps the size the user left it at across a restart of
// the real program, in English and in Arabic: "Card Print" from the menu
// opens it maximized the first time; the user restores it, makes it larger,
// closes it and quits; the next run opens it at that size and place, not
// maximized, its texts whole. It is never smaller than 760 x 495.
#include "Client/Source/Core/ClientMainForm.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Support/Program/ProgramScript.h"
#include "Support/JourneyServer.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

QMdiSubWindow *CardList(TProgramScript &S)
{
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (W->widget() && W->widget()->objectName() == QLatin1String("RepUserTable") && W->isVisible())
            return W;
    return nullptr;
}

QString State(QMdiSubWindow *W)
{
    const QSize S = W->widget()->size();
    return QStringLiteral("%1 %2x%3 min %4x%5")
        .arg(W->isMaximized() ? "maximized" : "normal")
        .arg(S.width())
        .arg(S.height())
        .arg(W->widget()->minimumWidth())
        .arg(W->widget()->minimumHeight());
}

void OpenCardPrint(TProgramScript &S)
{
    S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
    S.WaitReady();
    S.Do(QStringLiteral("choose Card Print"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mCardPrint"))->trigger(); });
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("first"),
     [](TProgramScript &S) {
         OpenCardPrint(S);
         S.Then(
             QStringLiteral("restore it and make it larger"), [&S] { return CardList(S) && !QApplication::activeModalWidget(); },
             [&S] {
                 QMdiSubWindow *W = CardList(S);
                 TProgramScript::Report(QStringLiteral("OPENED ") + State(W));
                 W->showNormal();
                 const QMargins M = W->contentsMargins();
                 W->resize(QSize(820, 540) + QSize(M.left() + M.right(), M.top() + M.bottom()));
                 W->move(30, 20);
             });
         S.Then(
             QStringLiteral("see the new size"), [&S] { return CardList(S) && CardList(S)->widget()->size() != QSize(760, 495); },
             [&S] {
                 TProgramScript::Report(QStringLiteral("LEFT ") + State(CardList(S)));
                 // Closed with its own Close button: the form manager keeps
                 // its bounds as the window goes.
                 QTest::mouseClick(CardList(S)->widget()->findChild<QWidget *>(QStringLiteral("btnOk")), Qt::LeftButton);
             });
         S.Then(
             QStringLiteral("the list is closed"), [&S] { return S.Main()->MdiArea->subWindowList().isEmpty(); }, [] {});
         S.ClickExitWhenNoDialog();
     }},
    {QStringLiteral("second"),
     [](TProgramScript &S) {
         OpenCardPrint(S);
         S.Then(
             QStringLiteral("see it as it was left"), [&S] { return CardList(S) && !QApplication::activeModalWidget(); },
             [&S] {
                 QMdiSubWindow *W = CardList(S);
                 TProgramScript::Report(QStringLiteral("REOPENED ") + State(W));
                 TProgramScript::Report(QStringLiteral("AT %1,%2").arg(W->x()).arg(W->y()));
                 for (const QString &F : ClipFaults(W->widget()))
                     TProgramScript::Fail(QStringLiteral("clipped: ") + F);
             });
         S.ClickExitWhenNoDialog();
     }},
};

} // namespace

class tst_CardListSizeJourney : public QObject {
    Q_OBJECT
private slots:
    void sizeIsKeptAcrossARestart_data();
    void sizeIsKeptAcrossARestart();
};

void tst_CardListSizeJourney::sizeIsKeptAcrossARestart_data()
{
    QTest::addColumn<QString>("Language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Arabic") << QStringLiteral("ar");
}

void tst_CardListSizeJourney::sizeIsKeptAcrossARestart()
{
    QFETCH(QString, Language);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TProgramLauncher L(J.Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
    TProgramResult R = L.Run(QStringLiteral("first"), 90000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // Maximized, and never smaller than its minimum.
    QVERIFY2(R.Starting(QStringLiteral("OPENED ")).value(0).startsWith(QLatin1String("maximized ")) &&
                 R.Starting(QStringLiteral("OPENED ")).value(0).endsWith(QLatin1String(" min 760x495")),
             qPrintable(R.Describe()));
    QCOMPARE(R.Starting(QStringLiteral("LEFT ")), QStringList{QStringLiteral("normal 820x540 min 760x495")});
    // The form manager wrote it to the INI file.
    QCOMPARE(L.Ini(QStringLiteral("RepUserTable.Fx"), QStringLiteral("Width")), QStringLiteral("820"));
    QCOMPARE(L.Ini(QStringLiteral("RepUserTable.Fx"), QStringLiteral("Height")), QStringLiteral("540"));
    QCOMPARE(L.Ini(QStringLiteral("RepUserTable.Fx"), QStringLiteral("Maximized")), QStringLiteral("False"));

    R = L.Run(QStringLiteral("second"), 90000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QCOMPARE(R.Starting(QStringLiteral("REOPENED ")), QStringList{QStringLiteral("normal 820x540 min 760x495")});
    QCOMPARE(R.Starting(QStringLiteral("AT ")), QStringList{QStringLiteral("30,20")});
}

HV_PROGRAM_TEST_MAIN(tst_CardListSizeJourney, Scenarios)
#include "tst_CardListSizeJourney.moc"
