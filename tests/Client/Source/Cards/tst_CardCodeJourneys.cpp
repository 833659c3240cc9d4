// A card with a QR code near its right edge and a 14-point bold name, as a
// user makes and prints it in the real program against a real
// halvero-server, in English and in Arabic: the design's size typed in
// millimetres with a decimal, the objects placed with the mouse in the
// designer reached from its menu entry, what the work panel shows read off
// the screen (the record's name in the card's size, the QR code of the
// record where and as large as it prints, readable), and three records of
// 13, 24 and 34 characters printed to a PDF file. The parent reads the PDF
// back: each page the ID-1 card, each QR code whole.
#include "Client/Source/Cards/Designer/AskForField.h"
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "CardJourneySteps.h"
#include "CardTestSupport.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Report/ReportTestUtil.h"
#include "Support/FieldList.h"
#include "Support/Program/ProgramScript.h"
#include "Support/JourneyServer.h"
#include "Support/ServerFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The codes of the cards: 13, 24 and 34 characters.
const QStringList Codes = {QStringLiteral("EMP-2026-0001"), QStringLiteral("EMP-2026-0002;Sara Ahmed"),
                           QStringLiteral("EMP-2026-0003;Department of Records")};
const QString Name = QStringLiteral("سارة أحمد");

TCardDesignForm2 *Designer() { return qobject_cast<TCardDesignForm2 *>(Modal("CardDesignForm2")); }

void MakeMembers()
{
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{QStringLiteral("FullName"), 0, 100}, {QStringLiteral("Code"), 0, 100}}));
    Schema->open(QIODevice::ReadOnly);
    if (!MethodAdminClient->CreateTableSchema(QStringLiteral("Members"), Schema, nullptr, 0))
        TProgramScript::Abort(QStringLiteral("no table: ") + MethodAdminClient->ErrorMessage());
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("JourneyMembers"), QStringLiteral("Select * from Members where 1=2"), QString(), true);
    for (int I = 0; I < Codes.size(); ++I) {
        D.Append();
        D.FieldByName(QStringLiteral("AutoNo"))->SetAsInteger(I + 1);
        D.FieldByName(QStringLiteral("User_ID"))->SetAsInteger(CurrentUserInfo.UserId);
        D.FieldByName(QStringLiteral("FullName"))->SetAsString(Name);
        D.FieldByName(QStringLiteral("Code"))->SetAsString(Codes[I]);
        D.Post();
    }
    if (!ApplyProviderUpdates(&D, QStringLiteral("JourneyMembers"), false))
        TProgramScript::Abort(QStringLiteral("no records: ") + MethodAdminClient->ErrorMessage());
}

// One object through the field dialog, its font size and boldness as typed.
void AddField(TProgramScript &S, int Type, const QString &Column, int FontSize = 0)
{
    S.Do(QStringLiteral("press Add Field"), [] { Press(Modal("CardDesignForm2"), "btnAddField"); });
    S.Then(
        QStringLiteral("fill the field dialog"), [] { return Modal("AskForFieldF") != nullptr; },
        [=, &S] {
            QWidget *F = Modal("AskForFieldF");
            F->findChild<QComboBox *>(QStringLiteral("cmbType"))->setCurrentIndex(Type);
            QTest::mouseClick(F->findChild<QRadioButton *>(QStringLiteral("rbFront")), Qt::LeftButton);
            auto *List = F->findChild<QListWidget *>(QStringLiteral("lstColumns"));
            const QList<QListWidgetItem *> Found = List->findItems(Column, Qt::MatchExactly);
            if (Found.isEmpty())
                TProgramScript::Abort(QStringLiteral("no column ") + Column);
            Found[0]->setCheckState(Qt::Checked);
            if (FontSize > 0) {
                auto *Size = F->findChild<QSpinBox *>(QStringLiteral("edtFontSize"));
                Size->selectAll();
                QTest::keyClicks(Size, QString::number(FontSize));
                QTest::mouseClick(F->findChild<QToolButton *>(QStringLiteral("btnBold")), Qt::LeftButton);
            }
            S.Settle(50);
            Press(F, "btnOk");
        });
}

// Moves, then resizes with the bottom right handle, the object last added.
void PlaceLast(TProgramScript &S, QPoint Move, QPoint Grow)
{
    S.Then(
        QStringLiteral("move the new object"), [] { return Designer() != nullptr; },
        [=] {
            QWidget *P = Designer()->SidePanels(true).last();
            const QPoint From(P->width() / 2, P->height() / 2);
            Drag(P, From, From + Move);
        });
    S.Then(
        QStringLiteral("resize the new object"), [] { return Designer() != nullptr; },
        [=, &S] {
            TCardDesignForm2 *D = Designer();
            QWidget *P = D->SidePanels(true).last();
            QTest::mouseClick(P, Qt::LeftButton, {}, QPoint(P->width() / 2, P->height() / 2));
            S.Settle(50);
            QWidget *Handle = D->findChild<QWidget *>(QStringLiteral("Node4"), Qt::FindDirectChildrenOnly);
            if (!Handle || !Handle->isVisible())
                TProgramScript::Abort(QStringLiteral("no resize handle"));
            Drag(Handle, QPoint(2, 2), QPoint(2, 2) + Grow);
        });
}

// What a work-panel object shows, read off the screen: the codes zbar finds
// on it (enlarged four times) and the lowest row holding ink.
void ReportPanel(const char *Tag, QWidget *P)
{
    const QImage Img = P->grab().toImage();
    int Lowest = -1;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (qGray(Img.pixel(X, Y)) < 100) {
                Lowest = Y;
                break;
            }
    const QString Dir = AppPath() + QStringLiteral("panel");
    QDir().mkpath(Dir);
    const QImage Big = Img.scaled(Img.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    TProgramScript::Report(QStringLiteral("%1 %2,%3 %4x%5 lowest=%6 codes=%7")
                               .arg(QLatin1String(Tag))
                               .arg(P->x())
                               .arg(P->y())
                               .arg(P->width())
                               .arg(P->height())
                               .arg(Lowest)
                               .arg(ReportTest::ZbarDecode(Big, Dir).join(u'|')));
}

void DesignCard(TProgramScript &S)
{
    S.Do(QStringLiteral("choose Card Design"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mCardDesign"))->trigger(); });
    S.Then(
        QStringLiteral("choose the designer's table"), [] { return Designer() != nullptr; },
        [] { Press(Modal("CardDesignForm2"), "btnTable"); });
    S.Then(
        QStringLiteral("take Members"), [] { return Modal("TableSearch") != nullptr; }, [] { Press(Modal("TableSearch"), "btnOk"); });
    S.Then(
        QStringLiteral("add a design"), [] { return Designer() != nullptr; }, [] { Press(Modal("CardDesignForm2"), "btnAddDesign"); });
    S.Then(
        QStringLiteral("name the design and type its size in millimetres"), [] { return Modal("CardDetails") != nullptr; },
        [] {
            QWidget *D = Modal("CardDetails");
            auto Type = [D](const char *Edit, const QString &Text) {
                auto *E = D->findChild<QLineEdit *>(QLatin1String(Edit));
                E->selectAll();
                QTest::keyClicks(E, Text);
            };
            Type("edtName", QStringLiteral("Member card"));
            // A click on the box itself, where the user clicks.
            auto *MM = D->findChild<QCheckBox *>(QStringLiteral("chkMM"));
            QStyleOptionButton Opt;
            Opt.initFrom(MM);
            QTest::mouseClick(MM, Qt::LeftButton, {}, MM->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &Opt, MM).center());
            Type("edtFrontWidth", QStringLiteral("85.6"));
            Type("edtFrontHeight", QStringLiteral("53.98"));
            Press(D, "btnOk");
        });
    S.Then(
        QStringLiteral("the design's size"), [] { return Designer() != nullptr; },
        [] {
            TCardDesignForm2 *D = Designer();
            TProgramScript::Report(QStringLiteral("STORED %1x%2 PANEL %3x%4")
                                       .arg(MethodAdminClient->DLookup(QStringLiteral("Table_Reports"), QStringLiteral("frpwidth"), QStringLiteral("Report_Name='Member card'")),
                                            MethodAdminClient->DLookup(QStringLiteral("Table_Reports"), QStringLiteral("frpHieght"), QStringLiteral("Report_Name='Member card'")))
                                       .arg(D->FrontPanel->width())
                                       .arg(D->FrontPanel->height()));
        });
    // The name, 14-point bold, in the 20 px box the dialog gives it; the QR
    // code of the record's code dragged past the right edge and pulled at
    // its handle.
    AddField(S, TAskForFieldF::ftText, QStringLiteral("FullName"), 14);
    AddField(S, TAskForFieldF::ftQR, QStringLiteral("Code"));
    PlaceLast(S, QPoint(240, 100), QPoint(-30, 50));
    S.Then(
        QStringLiteral("look at the work panel"), [] { return Designer() != nullptr; },
        [&S] {
            S.Settle(100);
            const QList<QWidget *> Panels = Designer()->SidePanels(true);
            ReportPanel("NAME", Panels.value(0));
            ReportPanel("QR", Panels.value(1));
            S.Answers.clear();
            Press(Designer(), "btnSaveDesign");
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Designer() != nullptr && !TProgramScript::VisibleBox(); },
        [] { Press(Modal("CardDesignForm2"), "btnClose"); });
    S.WaitReady();
}

void PrintCards(TProgramScript &S)
{
    const QString Pdf = AppPath() + QStringLiteral("members.pdf");
    OpenAndFindAll(S, QStringLiteral("Code"));
    S.Then(
        QStringLiteral("select every record and print"),
        [&S] {
            auto *F = static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm"));
            return !QApplication::activeModalWidget() && F->dbTable->RecordCount() == Codes.size();
        },
        [&S] {
            auto *F = static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm"));
            QAbstractItemView *G = F->dbgrd1;
            const int Col = G->model()->columnCount() > 1 ? 1 : 0;
            QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(G->model()->index(0, Col)).center());
            for (int Row = 1; Row < Codes.size(); ++Row)
                QTest::mouseClick(G->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  G->visualRect(G->model()->index(Row, Col)).center());
            QTest::mouseClick(F->btnPrint, Qt::LeftButton);
        });
    S.Then(
        QStringLiteral("take the design"), [] { return Modal("ReportListF") != nullptr; },
        [] { Press(Modal("ReportListF"), "btnOk"); });
    S.Then(
        QStringLiteral("print to a PDF file"), [] { return qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); },
        [Pdf] {
            if (!PrintDialogToPdf(qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()), Pdf))
                TProgramScript::Abort(QStringLiteral("the print dialog offers no PDF file"));
        });
    S.Then(
        QStringLiteral("the cards are printed"), [Pdf] { return !QApplication::activeModalWidget() && QFile::exists(Pdf); },
        [&S, Pdf] {
            S.Settle(300);
            TProgramScript::Report(QStringLiteral("CARDS ") + Pdf);
            QTest::mouseClick(static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm"))->btnClose, Qt::LeftButton);
        });
    S.Then(
        QStringLiteral("the data-entry window is gone"),
        [&S] { return !QApplication::activeModalWidget() && S.Main()->MdiArea->subWindowList().isEmpty(); }, [] {});
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("codes"),
     [](TProgramScript &S) {
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         S.Do(QStringLiteral("a table of members"), [] { MakeMembers(); });
         DesignCard(S);
         PrintCards(S);
         S.ClickExitWhenNoDialog();
     }},
};

} // namespace

class tst_CardCodeJourneys : public QObject {
    Q_OBJECT
private slots:
    void qrNearTheEdgeAndTypedMillimetres_data();
    void qrNearTheEdgeAndTypedMillimetres();
};

void tst_CardCodeJourneys::qrNearTheEdgeAndTypedMillimetres_data()
{
    JourneyLanguages();
}

void tst_CardCodeJourneys::qrNearTheEdgeAndTypedMillimetres()
{
    QFETCH(QString, Language);
    THalveroServerProcess Server;
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    // The launcher's folder holds the cards printed: it lives to the end.
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
    const TProgramResult R = L.Run(QStringLiteral("codes"), 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    const bool Arabic = Language == QLatin1String("ar");
    QCOMPARE(R.Boxes(), QStringList{(Arabic ? QStringLiteral("تم حفظ تصمبم الكارت بنجاح") : QStringLiteral("Card Design saved successfully.")) +
                                    QStringLiteral(" -> OK")});
    // 85.6 x 53.98 mm typed: 324 x 204 px, never ten times larger.
    QVERIFY2(R.Starting(QStringLiteral("STORED ")) == QStringList{QStringLiteral("324x204 PANEL 324x204")}, qPrintable(R.Describe()));
    // The work panel: the QR code of the first record where and as large as
    // it prints, 87 px (version 1, 3 px modules) whatever the handle asked,
    // moved inside the card where the drag took it past the right edge,
    // reading back; the name in its 14-point bold, cut by its 20 px box as
    // on the card (ink down to the box's last rows).
    const QString QRLine = R.Starting(QStringLiteral("QR ")).value(0);
    QVERIFY2(QRLine.startsWith(QStringLiteral("237,110 87x87 ")) && QRLine.endsWith(QStringLiteral(" codes=QR-Code:") + Codes[0]),
             qPrintable(QRLine));
    const QString NameLine = R.Starting(QStringLiteral("NAME ")).value(0);
    QVERIFY2(NameLine.startsWith(QStringLiteral("10,10 100x20 lowest=")) && NameLine.section(u'=', 1, 1).section(u' ', 0, 0).toInt() >= 18,
             qPrintable(NameLine));

    // The cards: each page the ID-1 card, each QR code whole.
    const QString Cards = R.Starting(QStringLiteral("CARDS ")).value(0);
    QVERIFY2(QFile::exists(Cards), qPrintable(R.Describe()));
    const QString Kept = ReportTest::OutputDir() + QStringLiteral("/CardCodeJourney-%1.pdf").arg(Language);
    QFile::remove(Kept);
    QFile::copy(Cards, Kept);
    QCOMPARE(ReportTest::PdfPageCount(Cards), Codes.size());
    const QString Dir = Cards + QStringLiteral(".d");
    QDir().mkpath(Dir);
    for (int Page = 1; Page <= Codes.size(); ++Page) {
        QCOMPARE(ReportTest::Id1PageFault(Cards, Page), QString());
        const QImage Img = ReportTest::PdfPageImage(Cards, Page, 600, Dir);
        // Whole on the card, the longer ones moved in from its edges.
        QCOMPARE(ReportTest::ZbarDecode(Img, Dir), QStringList{QStringLiteral("QR-Code:") + Codes[Page - 1]});
    }
}

HV_PROGRAM_TEST_MAIN(tst_CardCodeJourneys, Scenarios)
#include "tst_CardCodeJourneys.moc"
