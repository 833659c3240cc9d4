// An employee's card as a user gets it, in the real program against a real
// halvero-server, in English and in Arabic: Employee Data from the menu, the
// employee opened from the list, Print, and the card saved as a PDF file from
// the preview. The parent reads the PDF back and checks the server's count
// and its user-log row: the card was counted and logged once, as it was
// shown, and the form shows the new count.
#include "JourneySteps.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/Emp_List.h"
#include "Client/Source/Records/Emp_form.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/ProgramPaths.h"

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QToolButton>

namespace {

template <class T> T *ChildWindow(TProgramScript &S, const char *Name)
{
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (W->widget() && W->widget()->isVisible() && W->widget()->objectName() == QLatin1String(Name))
            return static_cast<T *>(W->widget());
    return nullptr;
}

QWidget *Preview()
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->inherits("TfrxPreviewForm") ? W : nullptr;
}

// A button of the report preview's bar, by its caption in either language.
void PressPreviewButton(const QString &English, const QString &Arabic)
{
    for (QToolButton *B : Preview()->findChildren<QToolButton *>())
        if (B->text() == English || B->text() == Arabic) {
            QTest::mouseClick(B, Qt::LeftButton);
            return;
        }
    TProgramScript::Abort(QStringLiteral("no %1 button in the preview").arg(English));
}

QString ServerCount()
{
    return MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("Emp_id=1"));
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("empcard"),
     [](TProgramScript &S) {
         const QString Pdf = AppPath() + QStringLiteral("employee card.pdf");
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         S.Do(QStringLiteral("an employee"), [] {
             if (!ExecServerSQL(QStringLiteral("INSERT INTO Employees (Emp_id, Name_e, Name_a, Religion, Firm_id, Print_count)"
                                               " VALUES (1, 'Ali Hassan', 'علي حسن', 1, 1, 0)")))
                 TProgramScript::Abort(QStringLiteral("no employee: ") + MethodAdminClient->ErrorMessage());
         });
         S.Do(QStringLiteral("choose Employee Data"),
              [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mEmployeeDate1"))->trigger(); });
         S.Then(
             QStringLiteral("open Ali from the list"),
             [&S] {
                 auto *L = ChildWindow<TEmpList>(S, "EmpList");
                 return !QApplication::activeModalWidget() && L && L->db->Active() && L->db->RecordCount() == 1;
             },
             [&S] {
                 QAbstractItemView *G = ChildWindow<TEmpList>(S, "EmpList")->G;
                 const QPoint At = G->visualRect(G->model()->index(0, 1)).center();
                 QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, At);
                 QTest::mouseDClick(G->viewport(), Qt::LeftButton, {}, At);
             });
         S.Then(
             QStringLiteral("print the card"),
             [&S] {
                 auto *F = ChildWindow<TEmpForm>(S, "EmpForm");
                 return !QApplication::activeModalWidget() && F && F->db->Active() && F->btnPrint->isEnabled();
             },
             [&S] {
                 S.Settle(200);
                 ClickWidget(ChildWindow<TEmpForm>(S, "EmpForm")->btnPrint);
             });
         S.Then(
             QStringLiteral("save the card as PDF from the preview"), [] { return Preview() != nullptr; },
             [] {
                 TProgramScript::Report(QStringLiteral("SHOWN ") + ServerCount());
                 PressPreviewButton(QStringLiteral("PDF"), QStringLiteral("PDF"));
             });
         S.Then(
             QStringLiteral("name the file"), [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; },
             [Pdf] {
                 auto *Name = Child<QLineEdit>(QApplication::activeModalWidget(), QStringLiteral("fileNameEdit"));
                 TypeInto(Name, Pdf);
                 QTest::keyClick(Name, Qt::Key_Return);
             });
         S.Then(
             QStringLiteral("close the preview"), [Pdf] { return Preview() && QFile::exists(Pdf); },
             [Pdf] {
                 TProgramScript::Report(QStringLiteral("PDF ") + Pdf);
                 PressPreviewButton(QStringLiteral("Close"), QStringLiteral("اغلاق"));
             });
         S.Then(
             QStringLiteral("the form shows the count"), [] { return !QApplication::activeModalWidget(); },
             [&S] {
                 auto *F = ChildWindow<TEmpForm>(S, "EmpForm");
                 TProgramScript::Report(QStringLiteral("FORM ") + Child<QLineEdit>(F, QStringLiteral("xPrint_count"))->text());
                 ClickWidget(F->btnExit);
             });
         S.Then(
             QStringLiteral("close the list"), [&S] { return !ChildWindow<TEmpForm>(S, "EmpForm"); },
             [&S] { ClickWidget(ChildWindow<TEmpList>(S, "EmpList")->btnExit); });
         S.Then(
             QStringLiteral("click Exit"), [&S] { return S.Main()->MdiArea->subWindowList().isEmpty(); },
             [&S] {
                 S.Answers.clear();
                 QTest::mouseClick(S.Main()->btnExit, Qt::LeftButton);
             });
         S.ExpectEnd();
     }},
};

} // namespace

class tst_EmployeeCardJourney : public QObject {
    Q_OBJECT
private slots:
    void cardSavedFromThePreview_data();
    void cardSavedFromThePreview();
};

void tst_EmployeeCardJourney::cardSavedFromThePreview_data()
{
    QTest::addColumn<QString>("Language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Arabic") << QStringLiteral("ar");
}

void tst_EmployeeCardJourney::cardSavedFromThePreview()
{
    QFETCH(QString, Language);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TProgramLauncher L(J.Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
    QVERIFY(QDir().mkpath(L.Home() + QStringLiteral("/Reports")));
    QVERIFY(QFile::copy(qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/Client/Resources/Reports/Employees.fr3"),
                        L.Home() + QStringLiteral("/Reports/Employees.fr3")));
    const TProgramResult R = L.Run(QStringLiteral("empcard"), 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QVERIFY2(R.Boxes().isEmpty(), qPrintable(R.Boxes().join(u'\n')));
    // Counted as the preview showed it; the form shows the server's count.
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("1")});
    QCOMPARE(R.Starting(QStringLiteral("FORM ")), QStringList{QStringLiteral("1")});
    const QString Pdf = R.Starting(QStringLiteral("PDF ")).value(0);
    QProcess Text;
    Text.start(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")});
    QVERIFY(Text.waitForFinished(20000));
    const QString Card = QString::fromUtf8(Text.readAllStandardOutput());
    QVERIFY2(Card.contains(QStringLiteral("Ali Hassan")) && Card.contains(QStringLiteral("No. 1")), qPrintable(Card));
    // Once on the server: the count, and one log row by the admin.
    const QList<QVariantMap> Rows = ServerRows(J.Admin, QStringLiteral("Select Print_count from Employees where Emp_id=1"));
    QCOMPARE(Rows.size(), 1);
    QCOMPARE(Rows[0].value(QStringLiteral("Print_count")).toInt(), 1);
    const QList<QVariantMap> Log = ServerRows(
        J.Admin, QStringLiteral("Select s.User_name, l.OP_Remarks, l.Table_ID from secLog l join secUsers s on s.User_ID=l.User_id"
                                " where l.Op_Table=64 and l.Auto_No=1"));
    QCOMPARE(Log.size(), 1);
    QCOMPARE(Log[0].value(QStringLiteral("User_name")).toString(), QStringLiteral("admin"));
    QCOMPARE(Log[0].value(QStringLiteral("OP_Remarks")).toString(), QStringLiteral("Employee Printed"));
    QCOMPARE(Log[0].value(QStringLiteral("Table_ID")).toInt(), 0);
}

HV_PROGRAM_TEST_MAIN(tst_EmployeeCardJourney, Scenarios)
#include "tst_EmployeeCardJourney.moc"
