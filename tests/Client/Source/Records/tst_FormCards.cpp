// Cards from the data-entry form against a real halvero-server: the selected
// records printed through the design list into a real PDF and counted, a
// preview that counts nothing, and the side card following the current record.
#include "../Cards/CardTestSupport.h"
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/ReportList.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60_DBGrid.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"
#include "Platform/Report/ReportTestUtil.h"

#include "Support/FieldList.h"
#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

class tst_FormCards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sideCardFollowsTheCurrentRecord();
    void printsTheSelectedRecordsAndPreviewCountsNothing();

private:
    TGeneralTableForm *OpenAll();
    int CountOf(int AutoNo)
    {
        return MethodAdminClient->DLookup("Staff", "Print_count", QStringLiteral("AutoNo=%1").arg(AutoNo)).toInt();
    }
    TSecurityServer FS;
    std::unique_ptr<TMsgRecorder> FMsgs;
    int FTableId = 0;
    QPointer<TGeneralTableForm> F;
};

namespace {

// Answers the design list with its first design, and closes a preview
// window after noting the texts of its first card.
struct TDialogs {
    int Lists = 0, Previews = 0;
    QStringList PreviewTexts;
    QTimer Timer;
    TDialogs()
    {
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget *W = QApplication::activeModalWidget();
            if (auto *L = qobject_cast<TReportListF *>(W)) {
                ++Lists;
                L->GValueList->setCurrentCell(0, 0);
                L->accept();
            } else if (auto *P = qobject_cast<TfrxPreviewForm *>(W)) {
                ++Previews;
                if (TfrxReport *R = P->Preview()->Report(); R && R->PreparedPageCount() > 0)
                    PreviewTexts << R->PreparedPage(0).Texts();
                P->reject();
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
    F->btnSearchClick();
    F->cbFieldName2->setCurrentRow(F->cbFieldName2->row(F->cbFieldName2->findItems("Name", Qt::MatchExactly).value(0)));
    F->xSearchField->setText("*");
    F->btn3Click();
    return F;
}

void tst_FormCards::sideCardFollowsTheCurrentRecord()
{
    // No design yet: no side card.
    QVERIFY(OpenAll());
    QCOMPARE(F->dbTable->RecordCount(), 3);
    QVERIFY(F->pnl3->isHidden());
    QVERIFY(SideTexts(F).isEmpty());

    TCardSides S;
    TfrxReport R;
    BuildCardReport(R, S, {CardObject("Text", "Name", false, 20, 20, 200, 30)});
    const QByteArray Doc = R.SaveToBytes();
    TClientDataSet D;
    OpenProviderDataSet(&D, "Designs", QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId),
                        QString(), true);
    D.Append();
    D.FieldByName("Table_id")->SetAsInteger(FTableId);
    D.FieldByName("Rep_ID")->SetAsInteger(1);
    D.FieldByName("Report_Name")->SetAsString("Staff card");
    D.FieldByName("Report")->SetAsBytes(Doc);
    D.FieldByName("Report_CRC")->SetAsInteger(qint32(Crc32Of(Doc)));
    D.FieldByName("ISDefualtRep")->SetAsInteger(1);
    D.Post();
    QVERIFY2(ApplyProviderUpdates(&D, "Designs", false), qPrintable(MethodAdminClient->ErrorMessage()));

    QVERIFY(OpenAll());
    QVERIFY(!F->pnl3->isHidden());
    F->dbTable->Locate("AutoNo", 1);
    QCOMPARE(SideTexts(F), QStringList{"Ali"});
    F->dbTable->Locate("AutoNo", 3);
    QCOMPARE(SideTexts(F), QStringList{"Omar"});
    QCOMPARE(F->frxPreview1->Report(), F->CardPreviewReport());
}

void tst_FormCards::printsTheSelectedRecordsAndPreviewCountsNothing()
{
    QVERIFY(OpenAll());
    QVERIFY(F->btnPrint->isEnabled() && F->btnPrev->isEnabled() && F->btnDesign->isEnabled());
    F->CardPdfFile = FS.Tmp.filePath("form.pdf");
    F->dbTable->Locate("AutoNo", 2);
    // Ali and Omar selected in the grid; Sara is the current record.
    auto *Sel = F->dbgrd1->selectionModel();
    const QModelIndex First = F->dbgrd1->model()->index(0, 0), Third = F->dbgrd1->model()->index(2, 0);
    Sel->select(First, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Sel->select(Third, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(F->dbgrd1->SelectedRows().size(), 2);

    {
        TDialogs Dlg;
        FMsgs->Clear();
        F->cbPreview->SetChecked(true);
        F->btnPrint->Click();
        QCOMPARE(Dlg.Lists, 1);
        QCOMPARE(Dlg.Previews, 2);
        QCOMPARE(Dlg.PreviewTexts, (QStringList{"Ali", "Omar"}));
    }
    QVERIFY(!QFile::exists(F->CardPdfFile));
    QCOMPARE(CountOf(1) + CountOf(2) + CountOf(3), 0);

    {
        TDialogs Dlg;
        F->cbPreview->SetChecked(false);
        F->btnPrint->Click();
        QCOMPARE(Dlg.Lists, 1);
        QCOMPARE(Dlg.Previews, 0);
    }
    QVERIFY2(FMsgs->Shown.isEmpty(), qPrintable(FMsgs->Shown.value(0).Text));
    QCOMPARE(ReportTest::PdfPageCount(F->CardPdfFile), 2);
    QVERIFY(ReportTest::PdfText(F->CardPdfFile, 1).contains("Ali"));
    QVERIFY(ReportTest::PdfText(F->CardPdfFile, 2).contains("Omar"));
    QCOMPARE(CountOf(1), 1);
    QCOMPARE(CountOf(2), 0);
    QCOMPARE(CountOf(3), 1);
    // The form shows the new counts as stored, with nothing left to apply,
    // and is back on the record it was on.
    QCOMPARE(F->dbTable->FieldByName("AutoNo")->AsInteger(), 2);
    QCOMPARE(F->dbTable->ChangeCount(), 0);
    F->dbTable->Locate("AutoNo", 3);
    QCOMPARE(F->dbTable->FieldByName("Print_count")->AsInteger(), 1);
    QCOMPARE(SideTexts(F), QStringList{"Omar"});
}

QTEST_MAIN(tst_FormCards)
#include "tst_FormCards.moc"
