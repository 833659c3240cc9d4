// An employee's card as a user gets it, in the real program against a real
// halvero-server, in English and in Arabic: Employee Data from the menu, the
// employee opened from the list, Print, and from one preview two PDF files,
// one into a folder where no file can be made, and a print through the print
// dialog; then a new employee added, saved and printed twice. The parent
// reads the PDFs back (each the ID-1 card) and checks the server's count and
// user-log rows: showing the card counts it once, the first document from the
// preview is that count's, each further one that left was counted and logged
// once, one that could not be written counts nothing and says why, and the
// form keeps its employee.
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
#include "Platform/Report/ReportTestUtil.h"
#include "../Cards/CardTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QSpinBox>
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

// The count of an employee on the server.
QString ServerCountOf(int Id)
{
    return MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("Emp_id=%1").arg(Id));
}

// The open employee form of that Emp_id (0: a new one not yet numbered is
// not asked for; the one the form holds).
TEmpForm *EmpFormOf(TProgramScript &S)
{
    return QApplication::activeModalWidget() ? nullptr : ChildWindow<TEmpForm>(S, "EmpForm");
}

// PDF from the preview's button into File, noting the name offered.
void PdfFromPreview(TProgramScript &S, const QString &What, const QString &File)
{
    S.Then(
        QStringLiteral("PDF from the preview: ") + What, [] { return Preview() != nullptr; },
        [] { PressPreviewButton(QStringLiteral("PDF"), QStringLiteral("PDF")); });
    S.Then(
        QStringLiteral("name the file"), [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; },
        [File] {
            auto *Name = Child<QLineEdit>(QApplication::activeModalWidget(), QStringLiteral("fileNameEdit"));
            TProgramScript::Report(QStringLiteral("PROPOSED ") + Name->text());
            Name->clear();
            TypeInto(Name, File);
            QTest::keyClick(Name, Qt::Key_Return);
        });
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("empcard"),
     [](TProgramScript &S) {
         const QString Pdf = AppPath() + QStringLiteral("employee card.pdf");
         const QString Pdf2 = AppPath() + QStringLiteral("employee card 2.pdf");
         const QString Printed = AppPath() + QStringLiteral("employee card printed.pdf");
         const QString NewPdf = AppPath() + QStringLiteral("new employee.pdf");
         // No file can be made there, whoever runs the program: its folder
         // is a file.
         const QString Nowhere = AppPath() + QStringLiteral("not a folder/employee card.pdf");
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         S.Do(QStringLiteral("a file where a folder is looked for"), [Nowhere] {
             QFile F(QFileInfo(Nowhere).path());
             if (!F.open(QIODevice::WriteOnly))
                 TProgramScript::Abort(QStringLiteral("no file ") + F.fileName());
             TProgramScript::Report(QStringLiteral("NOWHERE ") + Nowhere);
         });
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
                 auto *F = EmpFormOf(S);
                 return F && F->db->Active() && F->btnPrint->isEnabled();
             },
             [&S] {
                 S.Settle(200);
                 ClickWidget(ChildWindow<TEmpForm>(S, "EmpForm")->btnPrint);
             });
         S.Then(
             QStringLiteral("the preview shows the card"), [] { return Preview() != nullptr; },
             [] { TProgramScript::Report(QStringLiteral("SHOWN ") + ServerCount()); });
         // Two PDFs and a print through the print dialog, all from one preview.
         PdfFromPreview(S, QStringLiteral("first"), Pdf);
         S.Then(
             QStringLiteral("the first file is written"), [Pdf] { return Preview() && QFile::exists(Pdf); },
             [] { TProgramScript::Report(QStringLiteral("AFTER1 ") + ServerCount()); });
         // Told why over the preview; the next PDF's count shows this one
         // counted nothing.
         PdfFromPreview(S, QStringLiteral("where no file can be made"), Nowhere);
         PdfFromPreview(S, QStringLiteral("second"), Pdf2);
         S.Then(
             QStringLiteral("print from the preview"), [Pdf2] { return Preview() && QFile::exists(Pdf2); },
             [] {
                 TProgramScript::Report(QStringLiteral("AFTER2 ") + ServerCount());
                 PressPreviewButton(QStringLiteral("Print"), QStringLiteral("طباعة"));
             });
         S.Then(
             QStringLiteral("print to a PDF file"), [] { return qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); },
             [Printed] {
                 auto *D = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
                 // Asking for three copies: the box holds one.
                 auto *Copies = D->findChild<QSpinBox *>(QStringLiteral("copies"));
                 if (Copies)
                     Copies->setValue(3);
                 TProgramScript::Report(QStringLiteral("COPIES %1 %2")
                                            .arg(Copies ? Copies->value() : -1)
                                            .arg(Copies && Copies->isEnabled() ? "enabled" : "held"));
                 if (!PrintDialogToPdf(D, Printed))
                     TProgramScript::Abort(QStringLiteral("the print dialog offers no PDF file"));
             });
         S.Then(
             QStringLiteral("close the preview"), [Printed] { return Preview() && QFile::exists(Printed); },
             [Pdf, Pdf2, Printed] {
                 TProgramScript::Report(QStringLiteral("AFTER3 ") + ServerCount());
                 for (const QString &F : {Pdf, Pdf2, Printed})
                     TProgramScript::Report(QStringLiteral("PDF ") + F);
                 PressPreviewButton(QStringLiteral("Close"), QStringLiteral("اغلاق"));
             });
         S.Then(
             QStringLiteral("the form shows the count"), [] { return !QApplication::activeModalWidget(); },
             [&S] {
                 auto *F = ChildWindow<TEmpForm>(S, "EmpForm");
                 TProgramScript::Report(QStringLiteral("FORM ") + Child<QLineEdit>(F, QStringLiteral("xPrint_count"))->text());
                 ClickWidget(F->btnExit);
             });
         // A new employee: added, saved and printed twice, the form keeps
         // showing the employee it printed.
         S.Then(
             QStringLiteral("add an employee"), [&S] { return !ChildWindow<TEmpForm>(S, "EmpForm") && !QApplication::activeModalWidget(); },
             [&S] { ClickWidget(ChildWindow<TEmpList>(S, "EmpList")->btnAdd); });
         S.Then(
             QStringLiteral("type the name and save"),
             [&S] {
                 auto *F = EmpFormOf(S);
                 return F && F->db->Active() && F->btnSave->isEnabled();
             },
             [&S] {
                 auto *F = EmpFormOf(S);
                 TypeInto(Child<QLineEdit>(F, QStringLiteral("xName_e")), QStringLiteral("Nadia Saleh"));
                 ClickWidget(F->btnSave);
             });
         auto PrintNew = [&S](const QString &Step) {
             S.Then(
                 Step, [&S] { auto *F = EmpFormOf(S); return F && F->btnPrint->isEnabled(); },
                 [&S] { ClickWidget(EmpFormOf(S)->btnPrint); });
         };
         auto ReportNew = [&S](const QString &Tag) {
             auto *F = EmpFormOf(S);
             const QString Id = Child<QLineEdit>(F, QStringLiteral("xEmp_id"))->text();
             TProgramScript::Report(QStringLiteral("%1 id=%2 name=%3 count=%4 server=%5")
                                        .arg(Tag, Id, Child<QLineEdit>(F, QStringLiteral("xName_e"))->text(),
                                             Child<QLineEdit>(F, QStringLiteral("xPrint_count"))->text(),
                                             Id.isEmpty() ? QString() : ServerCountOf(Id.toInt())));
         };
         PrintNew(QStringLiteral("print the new employee's card"));
         S.Then(
             QStringLiteral("close the preview unprinted"), [] { return Preview() != nullptr; },
             [] { PressPreviewButton(QStringLiteral("Close"), QStringLiteral("اغلاق")); });
         S.Then(
             QStringLiteral("the form still shows the employee"), [&S] { return EmpFormOf(S) != nullptr; },
             [ReportNew] { ReportNew(QStringLiteral("NEWSHOWN")); });
         PrintNew(QStringLiteral("print the new employee's card again"));
         PdfFromPreview(S, QStringLiteral("the new employee"), NewPdf);
         S.Then(
             QStringLiteral("close the preview"), [NewPdf] { return Preview() && QFile::exists(NewPdf); },
             [NewPdf] {
                 TProgramScript::Report(QStringLiteral("NEWPDF ") + NewPdf);
                 PressPreviewButton(QStringLiteral("Close"), QStringLiteral("اغلاق"));
             });
         S.Then(
             QStringLiteral("the form shows the new count"), [&S] { return EmpFormOf(S) != nullptr; },
             [&S, ReportNew] {
                 ReportNew(QStringLiteral("NEWPRINTED"));
                 ClickWidget(EmpFormOf(S)->btnExit);
             });
         S.Then(
             QStringLiteral("close the list"), [&S] { return !ChildWindow<TEmpForm>(S, "EmpForm") && !QApplication::activeModalWidget(); },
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
    const bool Arabic = Language == QLatin1String("ar");
    // The file that could not be made: said in the interface's language, the
    // path left to right inside the Arabic text.
    const QString Nowhere = R.Starting(QStringLiteral("NOWHERE ")).value(0);
    QVERIFY(!Nowhere.isEmpty());
    const QString NotWritten = Arabic ? QStringLiteral("تعذر كتابة الملف %1").arg(QChar(0x2066) + Nowhere + QChar(0x2069))
                                      : QStringLiteral("The file %1 cannot be written").arg(Nowhere);
    QCOMPARE(R.Boxes(), QStringList{NotWritten + QStringLiteral(" -> OK")});
    QVERIFY(!QFile::exists(Nowhere));
    // Showing the card counts it once, and the first PDF is that count's
    // document; the file that could not be written counts nothing; the
    // second PDF and the print through the dialog (held at one copy) were
    // each counted before they left; the form shows the server's count.
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("1")});
    QCOMPARE(R.Starting(QStringLiteral("AFTER1 ")), QStringList{QStringLiteral("1")});
    QCOMPARE(R.Starting(QStringLiteral("AFTER2 ")), QStringList{QStringLiteral("2")});
    QCOMPARE(R.Starting(QStringLiteral("AFTER3 ")), QStringList{QStringLiteral("3")});
    QCOMPARE(R.Starting(QStringLiteral("COPIES ")), QStringList{QStringLiteral("1 held")});
    QCOMPARE(R.Starting(QStringLiteral("FORM ")), QStringList{QStringLiteral("3")});
    // Offered and titled in the interface's language, the same title
    // whether saved from the preview or printed to a file.
    const QString Title = Arabic ? QStringLiteral("كارت الموظف") : QStringLiteral("Employee Card");
    const QString Dated = Title + QStringLiteral(" %1.pdf").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    for (const QString &Proposed : R.Starting(QStringLiteral("PROPOSED ")))
        QCOMPARE(QFileInfo(Proposed).fileName(), Dated);
    QCOMPARE(R.Starting(QStringLiteral("PROPOSED ")).size(), 4);
    const QStringList Pdfs = R.Starting(QStringLiteral("PDF "));
    QCOMPARE(Pdfs.size(), 3);
    for (const QString &Pdf : Pdfs) {
        const QString Card = ReportTest::PdfText(Pdf);
        QVERIFY2(Card.contains(QStringLiteral("Ali Hassan")) && Card.contains(QStringLiteral("No. 1")), qPrintable(Card));
        QCOMPARE(ReportTest::PdfPageCount(Pdf), 1);
        QCOMPARE(ReportTest::Id1PageFault(Pdf, 1), QString());
        const QString Info = ReportTest::PdfInfo(Pdf);
        QVERIFY2(QRegularExpression(QStringLiteral("^Title:\\s+%1$").arg(QRegularExpression::escape(Title)),
                                    QRegularExpression::MultilineOption)
                     .match(Info)
                     .hasMatch(),
                 qPrintable(Pdf + u'\n' + Info));
    }
    // On the server: the count, and one log row by the admin for each.
    const QList<QVariantMap> Rows = ServerRows(J.Admin, QStringLiteral("Select Print_count from Employees where Emp_id=1"));
    QCOMPARE(Rows.size(), 1);
    QCOMPARE(Rows[0].value(QStringLiteral("Print_count")).toInt(), 3);
    const QList<QVariantMap> Log = ServerRows(
        J.Admin, QStringLiteral("Select s.User_name, l.OP_Remarks, l.Table_ID from secLog l join secUsers s on s.User_ID=l.User_id"
                                " where l.Op_Table=64 and l.Auto_No=1"));
    QCOMPARE(Log.size(), 3);
    for (const QVariantMap &Row : Log) {
        QCOMPARE(Row.value(QStringLiteral("User_name")).toString(), QStringLiteral("admin"));
        QCOMPARE(Row.value(QStringLiteral("OP_Remarks")).toString(), QStringLiteral("Employee Printed"));
        QCOMPARE(Row.value(QStringLiteral("Table_ID")).toInt(), 0);
    }
    // The new employee: its card shown and closed unprinted is counted once,
    // and it is still shown; shown again and saved as a PDF, counted once
    // more (the PDF is that preview's document).
    const QStringList Shown = R.Starting(QStringLiteral("NEWSHOWN "));
    QCOMPARE(Shown.size(), 1);
    const QString NewId = QRegularExpression(QStringLiteral("id=(\\d+)")).match(Shown[0]).captured(1);
    QVERIFY2(!NewId.isEmpty() && NewId != QLatin1String("0"), qPrintable(Shown[0]));
    QCOMPARE(Shown[0], QStringLiteral("id=%1 name=Nadia Saleh count=1 server=1").arg(NewId));
    QCOMPARE(R.Starting(QStringLiteral("NEWPRINTED ")), QStringList{QStringLiteral("id=%1 name=Nadia Saleh count=2 server=2").arg(NewId)});
    QVERIFY(ReportTest::PdfText(R.Starting(QStringLiteral("NEWPDF ")).value(0)).contains(QStringLiteral("Nadia Saleh")));
    QCOMPARE(ServerRows(J.Admin, QStringLiteral("Select 1 from secLog where Op_Table=64 and Auto_No=%1").arg(NewId)).size(), 2);
}

HV_PROGRAM_TEST_MAIN(tst_EmployeeCardJourney, Scenarios)
#include "tst_EmployeeCardJourney.moc"
