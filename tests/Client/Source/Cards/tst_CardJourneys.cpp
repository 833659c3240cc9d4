// Cards as a user makes and prints them, in the real program against a real
// halvero-server, in English and in Arabic: a two-sided card (photo, name,
// QR code; barcode on the back) designed in the card designer from its menu
// entry, two records printed from the data-entry window through the print
// dialog into a PDF file, one card printed from the preview, a reprint whose
// password prompt is cancelled, and the card-print list printed to a PDF
// file. The parent reads the PDFs back: names, codes, the photo and the page
// size, and every value of the list whole; it checks the server's counts and
// log rows after each print, the file the cancelled reprint left untouched,
// and the PDF names the print dialogs offered.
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
#include "Support/ServerFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QSpinBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

const QStringList Names = {QStringLiteral("Ali Hassan"), QStringLiteral("سارة أحمد")};
const QStringList Ids = {QStringLiteral("1001"), QStringLiteral("1002")};

// A button of the report preview's bar, by its caption in either language.
void PressPreviewButton(const char *English, const char *Arabic)
{
    QWidget *P = QApplication::activeModalWidget();
    for (QToolButton *B : P->findChildren<QToolButton *>())
        if (B->text() == QLatin1String(English) || B->text() == QString::fromUtf8(Arabic)) {
            QTest::mouseClick(B, Qt::LeftButton);
            return;
        }
    TProgramScript::Abort(QStringLiteral("no %1 button in the preview").arg(QLatin1String(English)));
}

// The table the cards are made for, with two people and their photos, as
// the data-entry journeys leave it.
void MakeStaff()
{
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{QStringLiteral("FullName"), 0, 100},
                                     {QStringLiteral("Id"), 0, 20},
                                     {QStringLiteral("Photo"), 6, 250, true}}));
    Schema->open(QIODevice::ReadOnly);
    if (!MethodAdminClient->CreateTableSchema(QStringLiteral("Staff"), Schema, nullptr, 0))
        TProgramScript::Abort(QStringLiteral("no table: ") + MethodAdminClient->ErrorMessage());
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("JourneyStaff"), QStringLiteral("Select * from Staff where 1=2"), QString(), true);
    for (int I = 0; I < 2; ++I) {
        D.Append();
        D.FieldByName(QStringLiteral("AutoNo"))->SetAsInteger(I + 1);
        D.FieldByName(QStringLiteral("User_ID"))->SetAsInteger(CurrentUserInfo.UserId);
        D.FieldByName(QStringLiteral("FullName"))->SetAsString(Names[I]);
        D.FieldByName(QStringLiteral("Id"))->SetAsString(Ids[I]);
        D.FieldByName(QStringLiteral("Card_Date"))->SetAsDateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        D.FieldByName(QStringLiteral("Photo"))->SetAsBytes(ReportTest::PngOf(I == 0 ? Qt::red : Qt::green, 60, 80));
        D.Post();
    }
    if (!ApplyProviderUpdates(&D, QStringLiteral("JourneyStaff"), false))
        TProgramScript::Abort(QStringLiteral("no records: ") + MethodAdminClient->ErrorMessage());
}

// The user's documents folder, as the desktop names it, inside the run's
// own folders (the test's XDG configuration folder, never the user's).
void UseOwnDocumentsFolder()
{
    const QString Config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (Config.isEmpty())
        TProgramScript::Abort(QStringLiteral("no XDG configuration folder of the test's own"));
    const QString Documents = AppPath() + QStringLiteral("Documents");
    QDir().mkpath(Documents);
    QDir().mkpath(Config);
    QFile Dirs(Config + QStringLiteral("/user-dirs.dirs"));
    if (!Dirs.open(QIODevice::WriteOnly))
        TProgramScript::Abort(QStringLiteral("no user-dirs.dirs"));
    Dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(Documents).toUtf8());
}

// One object through the field dialog: its type, side and columns ticked
// as a user ticks them.
void AddField(TProgramScript &S, int Type, bool Front, const QStringList &Columns, const QString &Barcode = QString())
{
    S.Do(QStringLiteral("press Add Field"), [] { Press(Modal("CardDesignForm2"), "btnAddField"); });
    S.Then(
        QStringLiteral("fill the field dialog"), [] { return Modal("AskForFieldF") != nullptr; },
        [=, &S] {
            QWidget *F = Modal("AskForFieldF");
            F->findChild<QComboBox *>(QStringLiteral("cmbType"))->setCurrentIndex(Type);
            QTest::mouseClick(F->findChild<QRadioButton *>(Front ? QStringLiteral("rbFront") : QStringLiteral("rbBack")),
                              Qt::LeftButton);
            auto *List = F->findChild<QListWidget *>(QStringLiteral("lstColumns"));
            for (const QString &C : Columns) {
                const QList<QListWidgetItem *> Found = List->findItems(C, Qt::MatchExactly);
                if (Found.isEmpty())
                    TProgramScript::Abort(QStringLiteral("no column ") + C);
                Found[0]->setCheckState(Qt::Checked);
            }
            if (!Barcode.isEmpty()) {
                auto *B = F->findChild<QComboBox *>(QStringLiteral("cmbBarcode"));
                B->setCurrentIndex(B->findText(Barcode));
            }
            S.Settle(50);
            Press(F, "btnOk");
        });
}

// Moves the object last added to a side with the mouse, by Delta.
void MoveLast(TProgramScript &S, bool Front, QPoint Delta)
{
    S.Then(
        QStringLiteral("move the new object"), [] { return Modal("CardDesignForm2") != nullptr; },
        [=] {
            auto *D = qobject_cast<TCardDesignForm2 *>(Modal("CardDesignForm2"));
            QWidget *P = D->SidePanels(Front).last();
            const QPoint From(P->width() / 2, P->height() / 2);
            Drag(P, From, From + Delta);
        });
}

// Pulls the bottom right handle of the object last added to a side by Delta.
void ResizeLast(TProgramScript &S, bool Front, QPoint Delta)
{
    S.Then(
        QStringLiteral("resize the new object"), [] { return Modal("CardDesignForm2") != nullptr; },
        [=, &S] {
            auto *D = qobject_cast<TCardDesignForm2 *>(Modal("CardDesignForm2"));
            QWidget *P = D->SidePanels(Front).last();
            QTest::mouseClick(P, Qt::LeftButton, {}, QPoint(P->width() / 2, P->height() / 2));
            S.Settle(50);
            QWidget *Handle = D->findChild<QWidget *>(QStringLiteral("Node4"), Qt::FindDirectChildrenOnly);
            if (!Handle || !Handle->isVisible())
                TProgramScript::Abort(QStringLiteral("no resize handle"));
            Drag(Handle, QPoint(2, 2), QPoint(2, 2) + Delta);
        });
}

// The print dialog, when it shows, answered with printing to the file Pdf.
void PrintToPdf(TProgramScript &S, const QString &Pdf)
{
    S.Then(
        QStringLiteral("print to a PDF file"), [] { return qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); },
        [Pdf] {
            if (!PrintDialogToPdf(qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()), Pdf))
                TProgramScript::Abort(QStringLiteral("the print dialog offers no PDF file"));
        });
}

void DesignCard(TProgramScript &S)
{
    S.Do(QStringLiteral("choose Card Design"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mCardDesign"))->trigger(); });
    S.Then(
        QStringLiteral("choose the designer's table"), [] { return Modal("CardDesignForm2") != nullptr; },
        [] { Press(Modal("CardDesignForm2"), "btnTable"); });
    S.Then(
        QStringLiteral("take Staff"), [] { return Modal("TableSearch") != nullptr; }, [] { Press(Modal("TableSearch"), "btnOk"); });
    S.Then(
        QStringLiteral("add a design"), [] { return Modal("CardDesignForm2") != nullptr; },
        [] { Press(Modal("CardDesignForm2"), "btnAddDesign"); });
    S.Then(
        QStringLiteral("name the design"), [] { return Modal("CardDetails") != nullptr; },
        [] {
            QWidget *D = Modal("CardDetails");
            auto *Name = D->findChild<QLineEdit *>(QStringLiteral("edtName"));
            Name->selectAll();
            QTest::keyClicks(Name, QStringLiteral("Staff card"));
            Press(D, "btnOk");
        });
    // Front: the photo where it lands, the name beside it, the QR code of
    // name and id below right; back: the id's barcode.
    AddField(S, TAskForFieldF::ftImage, true, {QStringLiteral("Photo")});
    ResizeLast(S, true, QPoint(-20, 100));
    AddField(S, TAskForFieldF::ftText, true, {QStringLiteral("FullName")});
    MoveLast(S, true, QPoint(120, 5));
    ResizeLast(S, true, QPoint(60, 0));
    AddField(S, TAskForFieldF::ftQR, true, {QStringLiteral("FullName"), QStringLiteral("Id")});
    MoveLast(S, true, QPoint(200, 60));
    ResizeLast(S, true, QPoint(0, 80));
    S.Then(
        QStringLiteral("show the back"), [] { return Modal("CardDesignForm2") != nullptr; },
        [] { QTest::mouseClick(Modal("CardDesignForm2")->findChild<QRadioButton *>(QStringLiteral("rbBack")), Qt::LeftButton); });
    AddField(S, TAskForFieldF::ftBarcode, false, {QStringLiteral("Id")}, QStringLiteral("bcCode128B"));
    MoveLast(S, false, QPoint(20, 60));
    ResizeLast(S, false, QPoint(120, 40));
    S.Then(
        QStringLiteral("save the design"), [] { return Modal("CardDesignForm2") != nullptr; },
        [&S] {
            auto *D = qobject_cast<TCardDesignForm2 *>(Modal("CardDesignForm2"));
            // The photo's panel shows the sample record's (Ali's red) photo,
            // where the card places it: the box holding its red pixels.
            const QImage Photo = D->SidePanels(true).value(0)->grab().toImage();
            QRect Red;
            for (int Y = 0; Y < Photo.height(); ++Y)
                for (int X = 0; X < Photo.width(); ++X)
                    if (const QColor C = Photo.pixelColor(X, Y); C.red() > 200 && C.green() < 60 && C.blue() < 60)
                        Red |= QRect(X, Y, 1, 1);
            TProgramScript::Report(QStringLiteral("PHOTO %1x%2 red %3,%4 %5x%6")
                                       .arg(Photo.width())
                                       .arg(Photo.height())
                                       .arg(Red.x())
                                       .arg(Red.y())
                                       .arg(Red.width())
                                       .arg(Red.height()));
            for (const TObject_Data &O : D->DesignObjects())
                TProgramScript::Report(QStringLiteral("OBJECT %1 %2 %3 %4,%5 %6x%7")
                                           .arg(O.Kind, O.DataFields, O.BackSide ? "back" : "front")
                                           .arg(O.Left)
                                           .arg(O.Top)
                                           .arg(O.Width)
                                           .arg(O.Height));
            S.Answers.clear();
            Press(D, "btnSaveDesign");
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Modal("CardDesignForm2") != nullptr; },
        [] { Press(Modal("CardDesignForm2"), "btnClose"); });
    S.WaitReady();
}


// What the server holds for the cards: card log rows (all, and Ali's) and
// each record's count.
void ReportServer(const char *Tag)
{
    TProgramScript::Report(QStringLiteral("%1 logged=%2 ali=%3 counts=%4,%5")
                               .arg(QLatin1String(Tag))
                               .arg(MethodAdminClient->DCount(QStringLiteral("secLog"), QStringLiteral("Op_Table=64")))
                               .arg(MethodAdminClient->DCount(QStringLiteral("secLog"), QStringLiteral("Op_Table=64 and Auto_No=1")))
                               .arg(MethodAdminClient->DLookup(QStringLiteral("Staff"), QStringLiteral("Print_count"), QStringLiteral("AutoNo=1")),
                                    MethodAdminClient->DLookup(QStringLiteral("Staff"), QStringLiteral("Print_count"), QStringLiteral("AutoNo=2"))));
}

// The file name the print dialog offers for a PDF.
void ReportProposedPdf()
{
    auto *D = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
    auto *Name = D ? D->findChild<QLineEdit *>(QStringLiteral("filename")) : nullptr;
    TProgramScript::Report(QStringLiteral("PROPOSED ") + (Name ? Name->text() : QStringLiteral("none")));
}

// Three copies asked for in the print dialog: the box holds one, as each
// card that leaves is counted on its own.
void ReportCopies()
{
    auto *Copies = QApplication::activeModalWidget()->findChild<QSpinBox *>(QStringLiteral("copies"));
    if (Copies)
        Copies->setValue(3);
    TProgramScript::Report(
        QStringLiteral("COPIES %1 %2").arg(Copies ? Copies->value() : -1).arg(Copies && Copies->isEnabled() ? "enabled" : "held"));
}

void PrintTwoCards(TProgramScript &S)
{
    const QString Pdf = AppPath() + QStringLiteral("cards.pdf");
    OpenAndFindAll(S, QStringLiteral("FullName"));
    S.Then(
        QStringLiteral("select both records and print"),
        [&S] {
            auto *F = static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm"));
            return !QApplication::activeModalWidget() && F->dbTable->RecordCount() == 2;
        },
        [&S] {
            auto *F = static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm"));
            QAbstractItemView *G = F->dbgrd1;
            const int Col = G->model()->columnCount() > 1 ? 1 : 0;
            QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(G->model()->index(0, Col)).center());
            QTest::mouseClick(G->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              G->visualRect(G->model()->index(1, Col)).center());
            TProgramScript::Report(QStringLiteral("SELECTED %1").arg(F->dbgrd1->SelectedRows().size()));
            QTest::mouseClick(F->btnPrint, Qt::LeftButton);
        });
    S.Then(
        QStringLiteral("take the design"), [] { return Modal("ReportListF") != nullptr; },
        [] { Press(Modal("ReportListF"), "btnOk"); });
    S.Then(
        QStringLiteral("see the proposed file"), [] { return qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); },
        [] {
            ReportProposedPdf();
            ReportCopies();
        });
    PrintToPdf(S, Pdf);
    S.Then(
        QStringLiteral("the cards are printed"), [Pdf] { return !QApplication::activeModalWidget() && QFile::exists(Pdf); },
        [&S, Pdf] {
            S.Settle(300);
            TProgramScript::Report(QStringLiteral("CARDS ") + Pdf);
            // What the server holds: each card logged once and counted once.
            ReportServer("SERVER");
            QTest::mouseClick(static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm"))->btnClose, Qt::LeftButton);
        });
    S.Then(
        QStringLiteral("the data-entry window is gone"),
        [&S] { return !QApplication::activeModalWidget() && S.Main()->MdiArea->subWindowList().isEmpty(); }, [] {});
}

// The report preview, when it is the window in front.
QWidget *Preview()
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->inherits("TfrxPreviewForm") ? W : nullptr;
}

// The preview's PDF button, the file named File in the file dialog (After:
// a file that must exist first).
void PdfFromPreview(TProgramScript &S, const QString &After, const QString &File)
{
    S.Then(
        QStringLiteral("PDF from the preview"), [After] { return Preview() && (After.isEmpty() || QFile::exists(After)); },
        [] { PressPreviewButton("PDF", "PDF"); });
    S.Then(
        QStringLiteral("name the PDF file"), [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; },
        [File] {
            auto *Name = QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!Name)
                TProgramScript::Abort(QStringLiteral("no file name box"));
            Name->setText(File);
            QTest::keyClick(Name, Qt::Key_Return);
        });
}

// The reprint password prompt answered with Text.
void Password(TProgramScript &S, const QString &Text)
{
    S.Then(
        QStringLiteral("type the reprint password"), [] { return Modal("AskForPasswordF") != nullptr; },
        [Text] {
            QWidget *D = Modal("AskForPasswordF");
            D->findChild<QLineEdit *>(QStringLiteral("XPassword"))->setText(Text);
            Press(D, "btnOk");
        });
}

// Ali's card through the preview: printed from there through the print
// dialog (held at one copy) and saved as a PDF, each counted; past the
// reprint limit, a PDF with the right password and one refused for a wrong
// one; then a direct reprint into the first run's file whose password
// prompt is cancelled.
void PreviewAndCancelReprint(TProgramScript &S)
{
    const QString Previewed = AppPath() + QStringLiteral("previewed.pdf");
    const QString Previewed2 = AppPath() + QStringLiteral("previewed again.pdf");
    const QString Limited = AppPath() + QStringLiteral("past the limit.pdf");
    const QString Refused = AppPath() + QStringLiteral("refused.pdf");
    const QString Cards = AppPath() + QStringLiteral("cards.pdf");
    auto Form = [&S] { return static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm")); };
    auto PrintAli = [&S, Form](bool Preview) {
        S.Then(
            QStringLiteral("print Ali's card"), [Form] { return !QApplication::activeModalWidget() && Form() && Form()->dbTable->RecordCount() == 2; },
            [Form, Preview] {
                auto *F = Form();
                if (F->cbPreview->Checked() != Preview)
                    QTest::mouseClick(F->cbPreview, Qt::LeftButton);
                QAbstractItemView *G = F->dbgrd1;
                const int Col = G->model()->columnCount() > 1 ? 1 : 0;
                QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(G->model()->index(0, Col)).center());
                QTest::mouseClick(F->btnPrint, Qt::LeftButton);
            });
        S.Then(
            QStringLiteral("take the design"), [] { return Modal("ReportListF") != nullptr; },
            [] { Press(Modal("ReportListF"), "btnOk"); });
    };
    OpenAndFindAll(S, QStringLiteral("FullName"));
    PrintAli(true);
    S.Then(
        QStringLiteral("print from the preview"), [] { return Preview() != nullptr; },
        [] {
            // Showing the card counts it once.
            ReportServer("SHOWNSERVER");
            PressPreviewButton("Print", "طباعة");
        });
    S.Then(
        QStringLiteral("see the file the preview offers"), [] { return qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); },
        [] {
            ReportProposedPdf();
            ReportCopies();
        });
    PrintToPdf(S, Previewed);
    // The print was the preview's own count; a PDF from the same preview is
    // another card leaving: counted again.
    PdfFromPreview(S, Previewed, Previewed2);
    S.Then(
        QStringLiteral("close the preview"), [Previewed2] { return Preview() && QFile::exists(Previewed2); },
        [Previewed, Previewed2] {
            TProgramScript::Report(QStringLiteral("PREVIEWED ") + Previewed);
            TProgramScript::Report(QStringLiteral("PREVIEWED ") + Previewed2);
            PressPreviewButton("Close", "اغلاق");
        });
    S.Then(
        QStringLiteral("the previewed cards are counted"), [] { return !QApplication::activeModalWidget(); },
        [] {
            ReportServer("PREVIEWSERVER");
            // The reprint password: from the second print of a record on.
            TClientDataSet D;
            OpenProviderDataSet(&D, QStringLiteral("JourneySettings"),
                                QStringLiteral("Select * from Settings where Setting_id in (136, 137, 138) and User_ID=0 and Dept_ID=0"),
                                QString(), true);
            for (const auto &[Id, Value] : {std::pair{136, "True"}, {137, "1"}, {138, "pw"}}) {
                if (D.Locate(QStringLiteral("Setting_id"), Id)) {
                    D.Edit();
                } else {
                    D.Append();
                    D.FieldByName(QStringLiteral("Setting_id"))->SetAsInteger(Id);
                    D.FieldByName(QStringLiteral("User_ID"))->SetAsInteger(0);
                    D.FieldByName(QStringLiteral("Dept_ID"))->SetAsInteger(0);
                }
                D.FieldByName(QStringLiteral("Setting_value"))->SetAsString(QLatin1String(Value));
                D.Post();
            }
            if (!ApplyProviderUpdates(&D, QStringLiteral("JourneySettings"), false))
                TProgramScript::Abort(QStringLiteral("no settings: ") + MethodAdminClient->ErrorMessage());
        });
    // Past the limit: the preview asks the password before it shows; its
    // first PDF is that count's, the next asks again, and a wrong password
    // is refused and writes nothing.
    PrintAli(true);
    Password(S, QStringLiteral("pw"));
    PdfFromPreview(S, QString(), Limited);
    S.Then(
        QStringLiteral("the file with the password is written"), [Limited] { return Preview() && QFile::exists(Limited); },
        [] { ReportServer("PASSWORDSERVER"); });
    PdfFromPreview(S, QString(), Refused);
    Password(S, QStringLiteral("wrong"));
    S.Then(
        QStringLiteral("the refused file is not written"), [] { return Preview() && !TProgramScript::VisibleBox(); },
        [&S, Refused] {
            S.Settle(200);
            ReportServer("REFUSEDSERVER");
            TProgramScript::Report(QStringLiteral("REFUSEDFILE ") + (QFile::exists(Refused) ? "written" : "none"));
            PressPreviewButton("Close", "اغلاق");
        });
    auto Hash = std::make_shared<QByteArray>();
    S.Do(QStringLiteral("note the first run's file"), [Cards, Hash] {
        QFile F(Cards);
        F.open(QIODevice::ReadOnly);
        *Hash = QCryptographicHash::hash(F.readAll(), QCryptographicHash::Sha256);
    });
    PrintAli(false);
    S.Then(
        QStringLiteral("see the proposed file again"), [] { return qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); },
        [&S] {
            ReportProposedPdf();
            S.Answers = {true};  // overwrite the first run's file
        });
    PrintToPdf(S, Cards);
    S.Then(
        QStringLiteral("cancel the reprint password"), [] { return Modal("AskForPasswordF") != nullptr; },
        [] { Press(Modal("AskForPasswordF"), "btnCancel"); });
    S.Then(
        QStringLiteral("nothing was printed"), [] { return !QApplication::activeModalWidget() && !TProgramScript::VisibleBox(); },
        [&S, Cards, Hash, Form] {
            S.Settle(200);
            ReportServer("CANCELSERVER");
            QFile F(Cards);
            F.open(QIODevice::ReadOnly);
            TProgramScript::Report(QStringLiteral("UNTOUCHED ") + (QCryptographicHash::hash(F.readAll(), QCryptographicHash::Sha256) == *Hash ? "yes" : "no"));
            QTest::mouseClick(Form()->btnClose, Qt::LeftButton);
        });
    S.Then(
        QStringLiteral("the data-entry window is gone"),
        [&S] { return !QApplication::activeModalWidget() && S.Main()->MdiArea->subWindowList().isEmpty(); }, [] {});
}

void PrintCardList(TProgramScript &S)
{
    const QString Pdf = AppPath() + QStringLiteral("list.pdf");
    S.Do(QStringLiteral("choose Card Print"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mCardPrint"))->trigger(); });
    S.Then(
        QStringLiteral("choose the list's table"), [&S] { return !QApplication::activeModalWidget() && Child(S, "RepUserTable"); },
        [&S] { Press(Child(S, "RepUserTable"), "btnTableName"); });
    S.Then(
        QStringLiteral("take Staff"), [] { return Modal("TableSearch") != nullptr; }, [] { Press(Modal("TableSearch"), "btnOk"); });
    S.Then(
        QStringLiteral("print the list"), [&S] { return !QApplication::activeModalWidget(); },
        [&S] {
            S.Settle(200);
            Press(Child(S, "RepUserTable"), "btnPRint");
        });
    S.Then(
        QStringLiteral("print from the preview"),
        [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->inherits("TfrxPreviewForm"); },
        [] {
            PressPreviewButton("Print", "طباعة");
        });
    PrintToPdf(S, Pdf);
    S.Then(
        QStringLiteral("close the preview"),
        [Pdf] {
            QWidget *W = QApplication::activeModalWidget();
            return QFile::exists(Pdf) && W && W->inherits("TfrxPreviewForm");
        },
        [Pdf] {
            TProgramScript::Report(QStringLiteral("LIST ") + Pdf);
            PressPreviewButton("Close", "اغلاق");
        });
    S.Then(
        QStringLiteral("close the list"), [] { return !QApplication::activeModalWidget(); },
        [&S] { Press(Child(S, "RepUserTable"), "btnOk"); });
    S.Then(
        QStringLiteral("the list's window is gone"),
        [&S] { return !QApplication::activeModalWidget() && S.Main()->MdiArea->subWindowList().isEmpty(); }, [] {});
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("cards"),
     [](TProgramScript &S) {
         S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
         S.WaitReady();
         S.Do(QStringLiteral("a table with two people"), [] { MakeStaff(); });
         S.Do(QStringLiteral("a documents folder of the run's own"), [] { UseOwnDocumentsFolder(); });
         DesignCard(S);
         PrintTwoCards(S);
         PreviewAndCancelReprint(S);
         PrintCardList(S);
         S.ClickExitWhenNoDialog();
     }},
};

QString Scan(const QString &Pdf, int Page)
{
    const QString Dir = Pdf + QStringLiteral(".d");
    QDir().mkpath(Dir);
    QStringList Codes;
    for (const QString &L : ReportTest::ZbarDecode(ReportTest::PdfPageImage(Pdf, Page, 300, Dir), Dir))
        Codes << L;
    return Codes.join(u' ');
}

} // namespace

class tst_CardJourneys : public QObject {
    Q_OBJECT
private slots:
    void designPrintAndList_data();
    void designPrintAndList();
};

void tst_CardJourneys::designPrintAndList_data()
{
    QTest::addColumn<QString>("Language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Arabic") << QStringLiteral("ar");
}

void tst_CardJourneys::designPrintAndList()
{
    QFETCH(QString, Language);
    THalveroServerProcess Server;
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
    const TProgramResult R = L.Run(QStringLiteral("cards"), 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    const bool Arabic = Language == QLatin1String("ar");
    const QStringList Saved{(Arabic ? QStringLiteral("تم حفظ تصمبم الكارت بنجاح") : QStringLiteral("Card Design saved successfully.")) +
                            QStringLiteral(" -> OK")};
    const QString Cards = R.Starting(QStringLiteral("CARDS ")).value(0);
    // The reprint: the print dialog's own overwrite question, the file named
    // left to right inside the Arabic one; then the cancelled password prompt.
    const QString Named = Arabic ? QChar(0x2066) + Cards + QChar(0x2069) : Cards;
    const QString Overwrite = Arabic ? QStringLiteral("إنّ %1 موجود بالفعل. أتريد الكتابة فوقه؟").arg(Named)
                                     : QStringLiteral("%1 already exists. Do you want to overwrite it?").arg(Named);
    const QString NoRight = (Arabic ? QStringLiteral("ليس لديك الصلاحية لاداء هذه الوظيفة") : QStringLiteral("You don't have permision to act this task")) +
                            QStringLiteral(" -> OK");
    const QStringList Boxes = Saved + QStringList{NoRight, Overwrite + QStringLiteral(" -> Yes"),
                                                  (Arabic ? QStringLiteral("تم إلغاء الطباعة") : QStringLiteral("The print was cancelled")) +
                                                      QStringLiteral(" -> OK")};
    QVERIFY2(R.Boxes() == Boxes, qPrintable(R.Boxes().join(u'\n')));
    // Placed as the user dragged them, in either reading direction; the
    // codes as large as they print for the sample record (the QR code 29
    // modules of 3 px, the barcode 79 modules of 1 px with its quiet zones).
    // The work panel showed Ali's 60 x 80 red photo as the card places it:
    // stretched to the 80 x 120 box, its shape kept, centred.
    QCOMPARE(R.Starting(QStringLiteral("PHOTO ")), QStringList{QStringLiteral("80x120 red 0,7 80x106")});
    const QStringList Objects = R.Starting(QStringLiteral("OBJECT "));
    QVERIFY2(Objects == (QStringList{QStringLiteral("image Photo front 10,10 80x120"), QStringLiteral("Text FullName front 130,15 160x20"),
                                     QStringLiteral("QRBarcode FullName|Id front 210,70 87x87"),
                                     QStringLiteral("Barcode Id back 30,70 99x60")}),
             qPrintable(Objects.join(u'\n')));
    QCOMPARE(R.Starting(QStringLiteral("SELECTED ")), QStringList{QStringLiteral("2")});
    QCOMPARE(R.Starting(QStringLiteral("SERVER ")), QStringList{QStringLiteral("logged=2 ali=1 counts=1,1")});
    // Ali's card shown in the preview is counted once; printed from there
    // (one copy) it is that count's document, saved as a PDF too it is
    // counted again. Past the limit the preview asks the password before it
    // shows, and each further PDF asks it again: a wrong one is refused and
    // writes nothing. The cancelled direct reprint prints, counts and writes
    // nothing.
    QCOMPARE(R.Starting(QStringLiteral("SHOWNSERVER ")), QStringList{QStringLiteral("logged=3 ali=2 counts=2,1")});
    QCOMPARE(R.Starting(QStringLiteral("COPIES ")), (QStringList{QStringLiteral("1 held"), QStringLiteral("1 held")}));
    QCOMPARE(R.Starting(QStringLiteral("PREVIEWSERVER ")), QStringList{QStringLiteral("logged=4 ali=3 counts=3,1")});
    QCOMPARE(R.Starting(QStringLiteral("PASSWORDSERVER ")), QStringList{QStringLiteral("logged=5 ali=4 counts=4,1")});
    QCOMPARE(R.Starting(QStringLiteral("REFUSEDSERVER ")), QStringList{QStringLiteral("logged=5 ali=4 counts=4,1")});
    QCOMPARE(R.Starting(QStringLiteral("REFUSEDFILE ")), QStringList{QStringLiteral("none")});
    QCOMPARE(R.Starting(QStringLiteral("CANCELSERVER ")), QStringList{QStringLiteral("logged=5 ali=4 counts=4,1")});
    QCOMPARE(R.Starting(QStringLiteral("UNTOUCHED ")), QStringList{QStringLiteral("yes")});
    const QStringList PreviewedFiles = R.Starting(QStringLiteral("PREVIEWED "));
    QCOMPARE(PreviewedFiles.size(), 2);
    for (const QString &Previewed : PreviewedFiles) {
        QCOMPARE(ReportTest::PdfPageCount(Previewed), 2);
        QVERIFY2(ReportTest::PdfText(Previewed, 1).contains(Names[0]), qPrintable(ReportTest::PdfText(Previewed, 1)));
        // Titled by the table, whichever way the PDF was written.
        QVERIFY2(ReportTest::PdfInfo(Previewed).contains(QRegularExpression(QStringLiteral("^Title:\\s+Staff$"),
                                                                             QRegularExpression::MultilineOption)),
                 qPrintable(ReportTest::PdfInfo(Previewed)));
    }
    // A PDF is first offered in the user's documents, named after the table
    // and the day, then in the folder the last one went to, from the
    // preview's print dialog as from the card run's.
    const QString Dated = QStringLiteral("Staff %1.pdf").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QStringList Proposed = R.Starting(QStringLiteral("PROPOSED "));
    const QString Folder = QFileInfo(R.Starting(QStringLiteral("CARDS ")).value(0)).absolutePath();
    QCOMPARE(Proposed, (QStringList{Folder + QStringLiteral("/Documents/") + Dated, Folder + u'/' + Dated, Folder + u'/' + Dated}));

    // The cards: two records, front and back, each page the ID-1 card.
    QVERIFY2(QFile::exists(Cards), qPrintable(R.Describe()));
    for (const QString &F : {Cards, R.Starting(QStringLiteral("LIST ")).value(0)}) {  // for a person to look at
        const QString Kept = ReportTest::OutputDir() + QStringLiteral("/CardJourney-%1-%2").arg(Language, QFileInfo(F).fileName());
        QFile::remove(Kept);
        QFile::copy(F, Kept);
    }
    QCOMPARE(ReportTest::PdfPageCount(Cards), 4);
    QVERIFY2(ReportTest::PdfInfo(Cards).contains(QRegularExpression(QStringLiteral("^Title:\\s+Staff$"), QRegularExpression::MultilineOption)),
             qPrintable(ReportTest::PdfInfo(Cards)));
    for (int Page = 1; Page <= 4; ++Page) {
        QCOMPARE(ReportTest::Id1PageFault(Cards, Page), QString());
    }
    QVERIFY2(ReportTest::PdfText(Cards, 1).contains(Names[0]), qPrintable(ReportTest::PdfText(Cards, 1)));
    QVERIFY2(ReportTest::PdfText(Cards, 3).contains(Names[1]), qPrintable(ReportTest::PdfText(Cards, 3)));
    QCOMPARE(Scan(Cards, 1), QStringLiteral("QR-Code:Ali Hassan;1001"));
    QCOMPARE(Scan(Cards, 2), QStringLiteral("CODE-128:1001"));
    QVERIFY2(Scan(Cards, 3).startsWith(QStringLiteral("QR-Code:")) && Scan(Cards, 3).endsWith(QStringLiteral(";1002")),
             qPrintable(Scan(Cards, 3)));
    QCOMPARE(Scan(Cards, 4), QStringLiteral("CODE-128:1002"));
    // The photo is on each front.
    const QString Images = ReportTest::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), Cards});
    for (int Page : {1, 3})
        QVERIFY2(QRegularExpression(QStringLiteral("^\\s*%1\\s+\\d+\\s+image").arg(Page), QRegularExpression::MultilineOption)
                     .match(Images)
                     .hasMatch(),
                 qPrintable(Images));

    // The card-print list: every value whole.
    const QString List = R.Starting(QStringLiteral("LIST ")).value(0);
    QVERIFY2(QFile::exists(List), qPrintable(R.Describe()));
    const QString Text = ReportTest::PdfText(List);
    for (const QString &V : Names + Ids)
        QVERIFY2(Text.contains(V), qPrintable(V + QStringLiteral(" | ") + Text));
}

HV_PROGRAM_TEST_MAIN(tst_CardJourneys, Scenarios)
#include "tst_CardJourneys.moc"
