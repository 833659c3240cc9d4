// Cards from the data-entry form against a real halvero-server: the selected
// records printed through the design list into a real PDF and counted, a
// preview that counts each PDF made from it, and the side card following the
// current record.
#include "../Cards/CardTestSupport.h"
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/Card_Design_Form.h"
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Client/Source/Cards/ReportList.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/Designer/ReportDesigner.h"
#include "Platform/Report/ReportPreview.h"
#include "Platform/Report/ReportTestUtil.h"

#include "Support/CallCounter.h"
#include "Support/FieldList.h"
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QGuiApplication>
#include "Platform/Report/ReportObjects.h"
#include <QPixmap>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

class tst_FormCards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sideCardFollowsTheCurrentRecord();
    void sideCardShowsTheDesignChangedInTheDesigner();
    void printsTheSelectedRecordsAndPreviewCounts();
    void sideCardFollowsWhenTheParentIsNoColumn();
    void sideCardFetchesEachArchivedPictureOnce();
    void runShowsEachRecordWithItsOwnPictures();
    void sideCardShowsTheWholeCard_data();
    void sideCardShowsTheWholeCard();

private:
    TGeneralTableForm *OpenAll();
    void SearchAll();
    int CountOf(int AutoNo)
    {
        return MethodAdminClient->DLookup("Staff", "Print_count", QStringLiteral("AutoNo=%1").arg(AutoNo)).toInt();
    }
    int LogRows() { return MethodAdminClient->DCount("secLog", QStringLiteral("Op_Table=64 and Table_ID=%1").arg(FTableId)); }
    TCallCounter FCalls;
    TSecurityServer FS;
    std::unique_ptr<TMsgRecorder> FMsgs;
    int FTableId = 0;
    QPointer<TGeneralTableForm> F;
};

namespace {

// Answers the design list with its first design, closes a preview window
// after noting the texts of its first card, and prints to the PDF file Pdf
// through the print dialog.
struct TDialogs {
    int Lists = 0, Previews = 0, Prints = 0;
    QStringList PreviewTexts;
    std::function<void()> OnPreview;  // what else to note while a preview shows
    QTimer Timer;
    explicit TDialogs(const QString &Pdf = QString())
    {
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this, Pdf] {
            QWidget *W = QApplication::activeModalWidget();
            if (auto *L = qobject_cast<TReportListF *>(W)) {
                ++Lists;
                L->GValueList->setCurrentCell(0, 0);
                L->accept();
            } else if (auto *P = qobject_cast<TfrxPreviewForm *>(W)) {
                ++Previews;
                if (TfrxReport *R = P->Preview()->Report(); R && R->PreparedPageCount() > 0)
                    PreviewTexts << R->PreparedPage(0).Texts();
                if (OnPreview)
                    OnPreview();
                P->reject();
            } else if (auto *D = qobject_cast<QPrintDialog *>(W)) {
                ++Prints;
                if (Pdf.isEmpty() || !PrintDialogToPdf(D, Pdf))
                    D->reject();
            }
        });
        Timer.start();
    }
};

QStringList SideTexts(TGeneralTableForm *F)
{
    TfrxReport *R = F->CardPreviewReport();
    return R && R->PreparedPageCount() > 0 ? R->PreparedPage(0).Texts() : QStringList();
}

} // namespace

void tst_FormCards::initTestCase()
{
    FMsgs = std::make_unique<TMsgRecorder>();
    FS.Via = [this](quint16 Port) { return FCalls.Listen(Port); };
    QVERIFY(FS.Start());
    const QByteArray Packet = FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true}, {QStringLiteral("Name"), 0, 50}});
    auto *Schema = new QBuffer;
    Schema->setData(Packet);
    Schema->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema("Staff", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    FTableId = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Staff'").toInt();
    QVERIFY(FTableId > 0);
    TClientDataSet D;
    OpenProviderDataSet(&D, "StaffEdit", "Select * from Staff", QString(), true);
    const QStringList Names = {"Ali", "Sara", "Omar"};
    for (int I = 0; I < 3; ++I) {
        D.Append();
        D.FieldByName("AutoNo")->SetAsInteger(I + 1);
        D.FieldByName("Name")->SetAsString(Names[I]);
        D.FieldByName("Print_count")->SetAsInteger(0);
        D.Post();
    }
    QVERIFY2(ApplyProviderUpdates(&D, "StaffEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
}

void tst_FormCards::cleanupTestCase()
{
    delete F.data();
    FS.Stop();
}

TGeneralTableForm *tst_FormCards::OpenAll()
{
    delete F.data();
    F = OpenGeneralTableForm(FTableId, "Staff", QString(), QString());
    if (!F)
        return nullptr;
    SearchAll();
    return F;
}

// Finds every record of the form's table, as a search for "Name" = "*".
void tst_FormCards::SearchAll()
{
    F->btnSearchClick();
    F->cbFieldName2->setCurrentRow(F->cbFieldName2->row(F->cbFieldName2->findItems("Name", Qt::MatchExactly).value(0)));
    F->xSearchField->setText("*");
    F->btn3Click();
}

void tst_FormCards::sideCardFollowsTheCurrentRecord()
{
    // No design yet: an empty side panel, shown all the same.
    QVERIFY(OpenAll());
    QCOMPARE(F->dbTable->RecordCount(), 3);
    QVERIFY(!F->pnl3->isHidden());
    QVERIFY(SideTexts(F).isEmpty());

    QVERIFY2(StoreCardDesign(FTableId, 1,
                             {CardObject("Text", "Name", false, 20, 20, 200, 30),
                              CardObject("image", "PImage", false, 5, 60, 80, 100)}),
             qPrintable(MethodAdminClient->ErrorMessage()));

    QVERIFY(OpenAll());
    QVERIFY(!F->pnl3->isHidden());
    F->dbTable->Locate("AutoNo", 1);
    QCOMPARE(SideTexts(F), QStringList{"Ali"});
    F->dbTable->Locate("AutoNo", 3);
    QCOMPARE(SideTexts(F), QStringList{"Omar"});
    QCOMPARE(F->frxPreview1->Report(), F->CardPreviewReport());
}

// The side card shows the stored design once it was changed in the card
// designer opened from the menu, not from this window: on the Preview button,
// and on the next record.
void tst_FormCards::sideCardShowsTheDesignChangedInTheDesigner()
{
    TClientDataSet Row;
    const QString Sql = QStringLiteral("Select * from [Table_Reports] where [Table_id]=%1 and [Rep_ID]=1").arg(FTableId);
    OpenProviderDataSet(&Row, "TestDesignRow", Sql, QString(), true);
    QCOMPARE(Row.RecordCount(), 1);
    const QByteArray Doc = Row.FieldByName("Report")->AsBytes();
    const int Crc = Row.FieldByName("Report_CRC")->AsInteger();
    auto Restore = qScopeGuard([&] {
        // Back as it was, for the tests after.
        OpenProviderDataSet(&Row, "TestDesignRow", Sql, QString(), true);
        Row.Edit();
        Row.FieldByName("Report")->SetAsBytes(Doc);
        Row.FieldByName("Report_CRC")->SetAsInteger(Crc);
        Row.Post();
        QVERIFY(ApplyProviderUpdates(&Row, "TestDesignRow", false));
    });
    QVERIFY(OpenAll());
    F->dbTable->Locate("AutoNo", 1);
    QCOMPARE(SideTexts(F), QStringList{"Ali"});
    {
        TCardDesignForm2 D;
        D.AskField = [](const QString &, TObject_Data &O, bool) {
            // A fixed text on the front, as the field dialog hands it back.
            O = TObject_Data();
            SetObjectDefaults(O, false);
            O.IsTextOnly = true;
            O.FrontSide = true;
            O.BackSide = false;
            O.Left = 20;
            O.Top = 120;
            O.Width = 150;
            O.Height = 20;
            O.Caption = "Changed";
            return true;
        };
        D.SetTable(FTableId, "Staff", QString());
        D.chkAutoEdit->setChecked(true);
        D.OpenDesignList(QString());
        QVERIFY(!D.SidePanels(true).isEmpty());
        D.btnAddField->Click();
        D.btnSaveDesign->Click();
    }
    F->btnPrev->Click();
    QVERIFY2(SideTexts(F).contains("Changed") && SideTexts(F).contains("Ali"), qPrintable(SideTexts(F).join(u'|')));
    F->dbTable->Locate("AutoNo", 3);
    QVERIFY2(SideTexts(F).contains("Changed") && SideTexts(F).contains("Omar"), qPrintable(SideTexts(F).join(u'|')));

    // The parametric designer (its own menu entry, open beside this window)
    // changes the same design in its report designer: the side card follows.
    FMsgs->Clear();
    {
        TCardDesignForm P;
        P.SetTable(FTableId, "Staff");
        QVERIFY(P.dbReport->Locate("Rep_ID", 1));
        bool Edited = false;
        P.OnDesigner = [&Edited](TfrxReportDesigner &D) {
            std::vector<TfrxComponent *> Objects;
            D.Document().Report().AllObjects(Objects);
            for (TfrxComponent *C : Objects)
                if (auto *M = dynamic_cast<TfrxMemoView *>(C); M && M->Text == QLatin1String("Changed")) {
                    D.Select(M);
                    D.edtText->setPlainText(QStringLiteral("Again"));
                    QTest::mouseClick(D.btnApplyText, Qt::LeftButton);
                    Edited = true;
                }
            QTest::mouseClick(D.btnSave, Qt::LeftButton);
        };
        P.btnEditClick();
        QVERIFY(Edited);
    }
    QVERIFY2(FMsgs->Shown.isEmpty(), qPrintable(FMsgs->LastText()));
    F->btnPrev->Click();
    QVERIFY2(SideTexts(F).contains("Again") && SideTexts(F).contains("Omar"), qPrintable(SideTexts(F).join(u'|')));
}

void tst_FormCards::printsTheSelectedRecordsAndPreviewCounts()
{
    QVERIFY(OpenAll());
    QVERIFY(F->btnPrint->isEnabled() && F->btnPrev->isEnabled() && F->btnDesign->isEnabled());
    // No card printer is set: the print dialog asks where the cards go.
    const QString Pdf = FS.Tmp.filePath("form.pdf");
    F->dbTable->Locate("AutoNo", 2);
    // Ali and Omar selected in the grid; Sara is the current record.
    auto *Sel = F->dbgrd1->selectionModel();
    const QModelIndex First = F->dbgrd1->model()->index(0, 0), Third = F->dbgrd1->model()->index(2, 0);
    Sel->select(First, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Sel->select(Third, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(F->dbgrd1->SelectedRows().size(), 2);

    {
        // Showing a card counts it once: Omar's, closed unprinted, too. The
        // first PDF made from Ali's preview is that count's document; the
        // second is counted and logged on its own, before it is written.
        const int LogBefore = LogRows();
        TDialogs Dlg;
        QStringList Seen;
        Dlg.OnPreview = [&] {
            TfrxReport *R = qobject_cast<TfrxPreviewForm *>(QApplication::activeModalWidget())->Preview()->Report();
            Seen << QStringLiteral("shown %1/%2").arg(CountOf(1)).arg(CountOf(3));
            if (Dlg.Previews == 1)
                for (const char *Name : {"previewed1.pdf", "previewed2.pdf"}) {
                    QVERIFY(R->ExportToPDF(FS.Tmp.filePath(Name)));
                    Seen << QStringLiteral("%1 %2/%3 log+%4").arg(Name).arg(CountOf(1)).arg(CountOf(3)).arg(LogRows() - LogBefore);
                }
        };
        FMsgs->Clear();
        F->cbPreview->SetChecked(true);
        F->btnPrint->Click();
        QCOMPARE(Dlg.Lists, 1);
        QCOMPARE(Dlg.Previews, 2);
        QCOMPARE(Dlg.PreviewTexts, (QStringList{"Ali", "Omar"}));
        QCOMPARE(Seen, (QStringList{"shown 1/0", "previewed1.pdf 1/0 log+1", "previewed2.pdf 2/0 log+2", "shown 2/1"}));
        QCOMPARE(LogRows(), LogBefore + 3);
        for (const char *Name : {"previewed1.pdf", "previewed2.pdf"})
            QVERIFY(ReportTest::PdfText(FS.Tmp.filePath(Name), 1).contains("Ali"));
    }
    QVERIFY(!QFile::exists(Pdf));
    QCOMPARE(CountOf(1), 2);
    QCOMPARE(CountOf(2), 0);
    QCOMPARE(CountOf(3), 1);

    {
        // Cancelled in the print dialog: nothing printed, counted or said.
        TDialogs Dlg;
        F->cbPreview->SetChecked(false);
        F->btnPrint->Click();
        QCOMPARE(Dlg.Prints, 1);
    }
    QVERIFY2(FMsgs->Shown.isEmpty(), qPrintable(FMsgs->Shown.value(0).Text));
    QCOMPARE(CountOf(1) + CountOf(2) + CountOf(3), 3);
    {
        TDialogs Dlg(Pdf);
        F->btnPrint->Click();
        QCOMPARE(Dlg.Lists, 1);
        QCOMPARE(Dlg.Previews, 0);
        QCOMPARE(Dlg.Prints, 1);
    }
    QVERIFY2(FMsgs->Shown.isEmpty(), qPrintable(FMsgs->Shown.value(0).Text));
    QCOMPARE(ReportTest::PdfPageCount(Pdf), 2);
    QVERIFY(ReportTest::PdfText(Pdf, 1).contains("Ali"));
    QVERIFY(ReportTest::PdfText(Pdf, 2).contains("Omar"));
    QCOMPARE(CountOf(1), 3);
    QCOMPARE(CountOf(2), 0);
    QCOMPARE(CountOf(3), 2);
    // The form shows the new counts as stored, with nothing left to apply,
    // and is back on the record it was on.
    QCOMPARE(F->dbTable->FieldByName("AutoNo")->AsInteger(), 2);
    QCOMPARE(F->dbTable->ChangeCount(), 0);
    F->dbTable->Locate("AutoNo", 3);
    QCOMPARE(F->dbTable->FieldByName("Print_count")->AsInteger(), 2);
    QCOMPARE(SideTexts(F), QStringList{"Omar"});
}

void tst_FormCards::sideCardFollowsWhenTheParentIsNoColumn()
{
    // A table over a value list whose stored parent field is no column of
    // the table: picking a list item chooses nothing, and the side card goes
    // on following the records the user finds.
    QVERIFY(MethodAdminClient->Exec(UrlAndLetterEncode("INSERT INTO ValueLists (List_id, List_name) VALUES (7, 'Depts')")));
    for (const char *Row : {"(7, 1, 'Sales')", "(7, 2, 'Store')"})
        QVERIFY(MethodAdminClient->Exec(
            UrlAndLetterEncode(QStringLiteral("INSERT INTO ValueListsD (List_id, Row_ID, Row_data) VALUES ") + QLatin1String(Row))));
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{"AutoNo", 7, 250}, {"Dept", 0, 50, false, false, 7}, {"Name", 0, 50}}));
    Schema->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema("Crew", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    const int Id = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Crew'").toInt();
    for (const char *Row : {"(1, 'Sales', 'Amal')", "(2, 'Store', 'Badr')"})
        QVERIFY(MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("INSERT INTO Crew (AutoNo, Dept, Name) VALUES ") + QLatin1String(Row))));
    QVERIFY(StoreCardDesign(Id, 1, {CardObject("Text", "Name", false, 20, 20, 200, 30)}));

    delete F.data();
    F = OpenGeneralTableForm(Id, "Crew", "Section", QString());
    QVERIFY(F && F->G1->isVisible());
    F->DBG->Next();
    SearchAll();
    QCOMPARE(F->dbTable->RecordCount(), 2);
    F->dbTable->Locate("AutoNo", 1);
    QCOMPARE(SideTexts(F), QStringList{"Amal"});
    F->dbTable->Locate("AutoNo", 2);
    QCOMPARE(SideTexts(F), QStringList{"Badr"});
}

void tst_FormCards::sideCardFetchesEachArchivedPictureOnce()
{
    // Ali and Sara have photos in the server's archive; Omar has none.
    for (int No : {1, 2}) {
        auto *Photo = new QBuffer;
        Photo->setData(ReportTest::PngOf(No == 1 ? Qt::red : Qt::green, 40, 50));
        Photo->open(QIODevice::ReadOnly);
        const QString Ref = MethodAdminClient->DocCheckIn(No, CurrentUserInfo.UserId, "Staff", "PImage", Photo, nullptr, "GeneralTable");
        QVERIFY2(!Ref.isEmpty(), qPrintable(MethodAdminClient->ErrorMessage()));
        QVERIFY(MethodAdminClient->Exec(
            UrlAndLetterEncode(QStringLiteral("UPDATE Staff SET PImage='%1' WHERE AutoNo=%2").arg(Ref).arg(No))));
    }
    const QString Fetch = QStringLiteral("TMethodAdmin.DocCopyOutForPreview");
    const int Before = FCalls.Calls(Fetch);
    QVERIFY(OpenAll());
    // Back and forth over the records: each photo comes from the server once,
    // and the side card shows it every time.
    for (int Round = 0; Round < 3; ++Round)
        for (int No : {1, 2, 3, 2}) {
            QVERIFY(F->dbTable->Locate("AutoNo", No));
            TfrxReport *R = F->CardPreviewReport();
            QVERIFY(R && R->PreparedPageCount() > 0);
            const QImage Card = R->RenderPage(0, 96);
            const QColor Expected = No == 1 ? QColor(Qt::red) : No == 2 ? QColor(Qt::green) : QColor(Qt::white);
            QVERIFY2(ReportTest::ColorShare(Card, QRect(10, 65, 70, 90), Expected) > 0.9,
                     qPrintable(QStringLiteral("record %1, round %2").arg(No).arg(Round)));
        }
    QCOMPARE(FCalls.Calls(Fetch) - Before, 2);
}

void tst_FormCards::runShowsEachRecordWithItsOwnPictures()
{
    // Ali (red photo) and Omar (none) selected, Sara (green) current: while a
    // card is shown the form shows that record, its photo included.
    QVERIFY(OpenAll());
    QVERIFY(F->dbTable->Locate("AutoNo", 2));
    auto *Sel = F->dbgrd1->selectionModel();
    Sel->select(F->dbgrd1->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Sel->select(F->dbgrd1->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QLabel *Photo = nullptr;
    for (QLabel *L : F->findChildren<QLabel *>())
        if (L->property("FieldName").toString() == QLatin1String("PImage"))
            Photo = L;
    QVERIFY(Photo);
    QStringList Seen;
    {
        TDialogs Dlg;
        Dlg.OnPreview = [&] {
            const QPixmap P = Photo->pixmap();
            const QString Colour = P.isNull() ? QStringLiteral("none") : P.toImage().pixelColor(P.width() / 2, P.height() / 2).name();
            Seen << F->dbTable->FieldByName("Name")->AsString() + u' ' + Colour;
        };
        F->cbPreview->SetChecked(true);
        F->btnPrint->Click();
    }
    QCOMPARE(Seen, (QStringList{"Ali #ff0000", "Omar none"}));
}

void tst_FormCards::sideCardShowsTheWholeCard_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

void tst_FormCards::sideCardShowsTheWholeCard()
{
    // A blue logo at the card's left edge and a red box at its right edge.
    QFETCH(bool, Arabic);
    TObject_Data Box = CardObject("Text", "Name", false, 264, 150, 60, 55);
    Box.BackColor = clRed;
    QVERIFY(MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("DELETE FROM Table_Reports WHERE Table_id=%1").arg(FTableId))));
    QVERIFY(StoreCardDesign(FTableId, 1, {CardObject("Logo", "logo", false, 0, 0, 60, 60), Box}));
    {
        TClientDataSet D;
        OpenProviderDataSet(&D, "TestLogo", QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId),
                            QString(), true);
        D.Edit();
        D.FieldByName("Logo_Pict")->SetAsBytes(ReportTest::PngOf(Qt::blue, 40, 40));
        D.Post();
        QVERIFY2(ApplyProviderUpdates(&D, "TestLogo", false), qPrintable(MethodAdminClient->ErrorMessage()));
    }
    QGuiApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    auto Back = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    QVERIFY(OpenAll());
    QVERIFY(F->dbTable->Locate("AutoNo", 3));
    QTest::qWait(50);
    auto *Scroll = F->frxPreview1->findChild<QScrollArea *>();
    QVERIFY(Scroll && F->frxPreview1->isVisible());
    QVERIFY(!Scroll->horizontalScrollBar()->isVisible() && !Scroll->verticalScrollBar()->isVisible());
    const QImage Shown = F->frxPreview1->grab().toImage();
    const QRect All(QPoint(0, 0), Shown.size());
    QVERIFY2(ReportTest::ColorShare(Shown, All, QColor(Qt::blue)) > 0.01, "the logo is cut off");
    QVERIFY2(ReportTest::ColorShare(Shown, All, QColor(Qt::red)) > 0.01, "the right edge is cut off");

    // The logo is decoded once for the form, not on each refresh.
    auto Logo = [this]() -> qint64 {
        for (const auto &O : F->CardPreviewReport()->PreparedPage(0).Objects)
            if (auto *P = dynamic_cast<TfrxPictureView *>(O.get()); P && P->Description == QLatin1String("logo"))
                return P->Picture().cacheKey();
        return 0;
    };
    const qint64 First = Logo();
    QVERIFY(First != 0);
    QVERIFY(F->dbTable->Locate("AutoNo", 1));
    QCOMPARE(Logo(), First);

    // A search that finds nothing keeps the panel where it was.
    F->btnSearchClick();
    F->cbFieldName2->setCurrentRow(F->cbFieldName2->row(F->cbFieldName2->findItems("Name", Qt::MatchExactly).value(0)));
    F->xSearchField->setText("Nobody");
    F->btn3Click();
    QCOMPARE(F->dbTable->RecordCount(), 0);
    QVERIFY(!F->pnl3->isHidden());
}

QTEST_MAIN(tst_FormCards)
#include "tst_FormCards.moc"
