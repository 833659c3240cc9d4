// The designer for final edits: objects selected, moved and resized with the
// mouse on the page, a memo's text and font, a picture and a code's data
// changed in the inspector, an object deleted and taken back, and the
// document saved and read again. It works on a card document built here and
// on a list report the program ships.
#include "Platform/Report/BarCode.h"
#include "Platform/Report/Designer/DesignCanvas.h"
#include "Platform/Report/Designer/ReportDesigner.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"
#include "ReportTestUtil.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using ReportTest::PngOf;

class tst_ReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void mouseMovesAndResizesWhatMayChange();
    void inspectorEditsDeleteUndoAndSaveReload();
    void undoGoesBackStepByStepAndCloseAsks();
    void editsAShippedListReport();
    void bandsShowTheirKindNotInternalNames();

private:
    QTemporaryDir FTmp;
};

namespace {

// A card: a master band with a caption memo, a data memo, the logo picture,
// a QR code that may not be resized and a memo that may not move.
QString MakeCard(const QString &File)
{
    TfrxReport R;
    R.DataSetNames = {QStringLiteral("dbTable")};
    R.Add<TfrxDataPage>();
    auto *Page = R.Add<TfrxReportPage>();
    R.CreateUniqueName(Page);
    Page->PaperSize = DMPAPER_USER;
    Page->PaperWidth = 100;
    Page->PaperHeight = 60;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 2;
    auto *Band = Page->Add<TfrxMasterData>();
    R.CreateUniqueName(Band);
    Band->DataSetName = QStringLiteral("dbTable");
    Band->SetBounds(0, 0, 363, 211);
    auto *Caption = Band->Add<TfrxMemoView>();
    R.CreateUniqueName(Caption);
    Caption->SetBounds(10, 10, 100, 30);
    Caption->Text = QStringLiteral("Name");
    auto *Value = Band->Add<TfrxMemoView>();
    R.CreateUniqueName(Value);
    Value->SetBounds(120, 10, 150, 30);
    Value->DataSetName = QStringLiteral("dbTable");
    Value->DataField = QStringLiteral("Name");
    auto *Logo = Band->Add<TfrxPictureView>();
    R.CreateUniqueName(Logo);
    Logo->SetBounds(10, 60, 80, 60);
    Logo->Description = QStringLiteral("Logo");
    Logo->LoadPictureFromData(PngOf(Qt::red, 8, 6));
    auto *QR = Band->Add<TfrxQRcode>();
    QR->SetBounds(250, 60, 90, 90);
    QR->Restrictions = rfDontSize;
    QR->Description = QStringLiteral("Name|Id");
    QR->Text = QStringLiteral("Text");
    auto *Fixed = Band->Add<TfrxMemoView>();
    R.CreateUniqueName(Fixed);
    Fixed->SetBounds(120, 160, 100, 20);
    Fixed->Text = QStringLiteral("Fixed");
    Fixed->Restrictions = rfDontMove;
    R.SaveToFile(File);
    return File;
}

QPoint At(TfrxReportDesigner &D, const TfrxComponent *O, QPointF Offset = {})
{
    return D.Canvas()->ToWidget(TfrxDesignDocument::PageRect(O).center() + Offset).toPoint();
}

void Drag(QWidget *W, QPoint From, QPoint To)
{
    QTest::mousePress(W, Qt::LeftButton, {}, From);
    QTest::mouseMove(W, (From + To) / 2);
    QTest::mouseMove(W, To);
    QTest::mouseRelease(W, Qt::LeftButton, {}, To);
}

TfrxComponent *Find(TfrxReport &R, const QString &Name) { return R.FindObject(Name); }

template <class T>
T *FirstOf(TfrxReport &R)
{
    std::vector<TfrxComponent *> All;
    R.AllObjects(All);
    for (TfrxComponent *O : All)
        if (auto *V = dynamic_cast<T *>(O))
            return V;
    return nullptr;
}

} // namespace

void tst_ReportDesigner::mouseMovesAndResizesWhatMayChange()
{
    TfrxReport R;
    QVERIFY(R.LoadFromFile(MakeCard(FTmp.filePath(QStringLiteral("mouse.fr3")))));
    TfrxReportDesigner D(R);
    D.show();
    QVERIFY(QTest::qWaitForWindowExposed(&D));
    const double Z = D.Canvas()->Zoom();
    QVERIFY(Z >= 1);  // a card page is shown larger than 100 %

    // A click selects the topmost object; the tree follows.
    auto *Memo = static_cast<TfrxMemoView *>(Find(R, QStringLiteral("Memo1")));
    QTest::mouseClick(D.Canvas(), Qt::LeftButton, {}, At(D, Memo));
    QCOMPARE(D.Selected(), Memo);
    QVERIFY(D.tvObjects->currentItem()->text(0).contains(QStringLiteral("Memo1")));

    // Dragging moves by whole report units; the handle at the bottom right
    // resizes.
    Drag(D.Canvas(), At(D, Memo), At(D, Memo) + QPoint(int(20 * Z), int(10 * Z)));
    QCOMPARE(Memo->Bounds(), QRectF(30, 20, 100, 30));
    const QPoint Corner = D.Canvas()->HandleRect(4).center().toPoint();
    Drag(D.Canvas(), Corner, Corner + QPoint(int(30 * Z), int(5 * Z)));
    QCOMPARE(Memo->Bounds(), QRectF(30, 20, 130, 35));
    QCOMPARE(D.edtWidth->value(), 130.0);
    D.grab().save(ReportTest::OutputDir() + QStringLiteral("/designer-card.png"));

    // The QR code sizes itself: its handles do not resize it, it still moves.
    auto *QR = FirstOf<TfrxQRcode>(R);
    QTest::mouseClick(D.Canvas(), Qt::LeftButton, {}, At(D, QR));
    QCOMPARE(D.Selected(), QR);
    const QPoint QrCorner = D.Canvas()->HandleRect(4).center().toPoint() - QPoint(2, 2);
    Drag(D.Canvas(), QrCorner, QrCorner + QPoint(int(40 * Z), int(40 * Z)));
    QCOMPARE(QR->Bounds(), QRectF(290, 100, 90, 90));  // moved, not resized
    QVERIFY(!D.edtWidth->isEnabled());
    QVERIFY(D.edtLeft->isEnabled());

    // A memo that may not move stays put; a band moves only up and down.
    auto *Fixed = Find(R, QStringLiteral("Memo3"));
    Drag(D.Canvas(), At(D, Fixed), At(D, Fixed) + QPoint(int(25 * Z), int(25 * Z)));
    QCOMPARE(D.Selected(), Fixed);
    QCOMPARE(Fixed->Bounds(), QRectF(120, 160, 100, 20));
    auto *Band = Find(R, QStringLiteral("MasterData1"));
    const QPoint Empty = D.Canvas()->ToWidget(TfrxDesignDocument::PageRect(Band).topLeft() + QPointF(5, 190)).toPoint();
    Drag(D.Canvas(), Empty, Empty + QPoint(int(15 * Z), int(8 * Z)));
    QCOMPARE(D.Selected(), Band);
    QCOMPARE(Band->Left, 0.0);
    QCOMPARE(Band->Top, 8.0);

    // Every drag that changed something is one step back.
    QVERIFY(D.Document().Modified());
    D.UndoClick();
    QCOMPARE(Find(R, QStringLiteral("MasterData1"))->Top, 0.0);
    QCOMPARE(D.Selected(), Find(R, QStringLiteral("MasterData1")));  // the selection stays on it
    D.UndoClick();
    QCOMPARE(FirstOf<TfrxQRcode>(R)->Bounds(), QRectF(250, 60, 90, 90));
    D.UndoClick();
    QCOMPARE(static_cast<TfrxMemoView *>(Find(R, QStringLiteral("Memo1")))->Bounds(), QRectF(30, 20, 100, 30));
    D.Document().Revert();
}

void tst_ReportDesigner::inspectorEditsDeleteUndoAndSaveReload()
{
    const QString File = MakeCard(FTmp.filePath(QStringLiteral("edits.fr3")));
    TfrxReport R;
    QVERIFY(R.LoadFromFile(File));
    TfrxReportDesigner D(R);
    QStringList Warnings;
    D.ShowWarning = [&](const QString &T) { Warnings << T; };
    D.show();
    QVERIFY(QTest::qWaitForWindowExposed(&D));

    // Text and font of a memo.
    D.Select(Find(R, QStringLiteral("Memo1")));
    QVERIFY(D.grpMemo->isVisibleTo(&D));
    QVERIFY(!D.grpPicture->isVisibleTo(&D));
    D.edtText->setPlainText(QStringLiteral("Full name\nالاسم"));
    QTest::mouseClick(D.btnApplyText, Qt::LeftButton);
    D.seFontSize->setValue(14);
    QTest::mouseClick(D.ckBold, Qt::LeftButton);

    // A memo's field, a QR code's text and its columns.
    D.Select(Find(R, QStringLiteral("Memo2")));
    D.edtDataField->setText(QStringLiteral("A_Name"));
    emit D.edtDataField->editingFinished();
    D.Select(FirstOf<TfrxQRcode>(R));
    QVERIFY(D.grpCode->isVisibleTo(&D));
    D.edtCodeText->setText(QStringLiteral("Card"));
    D.edtDescription->setText(QStringLiteral("Name|A_Name"));
    emit D.edtCodeText->editingFinished();

    // A picture: a file that is no picture changes nothing; a PNG replaces it.
    auto *Logo = static_cast<TfrxPictureView *>(Find(R, QStringLiteral("Picture1")));
    D.Select(Logo);
    const QString NotPicture = FTmp.filePath(QStringLiteral("notes.png"));
    {
        QFile F(NotPicture);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("this is text");
    }
    const QString Blue = FTmp.filePath(QStringLiteral("blue.png"));
    {
        QFile F(Blue);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(PngOf(Qt::blue, 10, 10));
    }
    D.ChoosePictureFile = [&] { return NotPicture; };
    QTest::mouseClick(D.btnLoadPicture, Qt::LeftButton);
    QCOMPARE(Warnings.size(), 1);
    QCOMPARE(Logo->Picture().pixelColor(0, 0), QColor(Qt::red));
    D.ChoosePictureFile = [&] { return Blue; };
    QTest::mouseClick(D.btnLoadPicture, Qt::LeftButton);
    Logo = static_cast<TfrxPictureView *>(Find(R, QStringLiteral("Picture1")));
    QCOMPARE(Logo->Picture().pixelColor(0, 0), QColor(Qt::blue));

    // Delete with the key on the page, then take it back: the picture returns
    // as it was.
    D.Canvas()->setFocus();
    QTest::keyClick(D.Canvas(), Qt::Key_Delete);
    QVERIFY(!Find(R, QStringLiteral("Picture1")));
    QTest::mouseClick(D.btnUndo, Qt::LeftButton);
    Logo = static_cast<TfrxPictureView *>(Find(R, QStringLiteral("Picture1")));
    QVERIFY(Logo);
    QCOMPARE(Logo->Picture().pixelColor(0, 0), QColor(Qt::blue));
    // The memo that may not move may still go.
    D.Select(Find(R, QStringLiteral("Memo3")));
    QTest::mouseClick(D.btnDelete, Qt::LeftButton);
    QVERIFY(!Find(R, QStringLiteral("Memo3")));

    QTest::mouseClick(D.btnSave, Qt::LeftButton);
    QVERIFY(!D.Document().Modified());
    QVERIFY(D.SavedOnce());

    TfrxReport Back;
    QVERIFY(Back.LoadFromFile(File));
    auto *M1 = static_cast<TfrxMemoView *>(Find(Back, QStringLiteral("Memo1")));
    QCOMPARE(M1->Text, QStringLiteral("Full name\nالاسم"));
    QCOMPARE(M1->Font.Size, 14.0);
    QCOMPARE(M1->Font.Style, int(fsBold));
    QCOMPARE(static_cast<TfrxMemoView *>(Find(Back, QStringLiteral("Memo2")))->DataField, QStringLiteral("A_Name"));
    auto *QR = FirstOf<TfrxQRcode>(Back);
    QCOMPARE(QR->Text, QStringLiteral("Card"));
    QCOMPARE(QR->Description, QStringLiteral("Name|A_Name"));
    QCOMPARE(QR->Restrictions, int(rfDontSize));
    QVERIFY(!Find(Back, QStringLiteral("Memo3")));
    QCOMPARE(static_cast<TfrxPictureView *>(Find(Back, QStringLiteral("Picture1")))->Picture().pixelColor(5, 5),
             QColor(Qt::blue));
    QVERIFY(Warnings.size() == 1);
}

void tst_ReportDesigner::undoGoesBackStepByStepAndCloseAsks()
{
    const QString File = MakeCard(FTmp.filePath(QStringLiteral("undo.fr3")));
    TfrxReport R;
    QVERIFY(R.LoadFromFile(File));
    const QByteArray Original = R.SaveToBytes();
    TfrxReportDesigner D(R);
    TfrxDesignDocument &Doc = D.Document();
    auto *M = static_cast<TfrxMemoView *>(Find(R, QStringLiteral("Memo1")));
    QVERIFY(Doc.SetMemoText(M, QStringLiteral("one")));
    QVERIFY(!Doc.SetMemoText(M, QStringLiteral("one")));  // no change, no step
    QVERIFY(Doc.SetBounds(M, QRectF(1, 2, 3, 4)));
    QVERIFY(Doc.Delete(Find(R, QStringLiteral("Memo2"))));
    QVERIFY(!Doc.Delete(R.ReportPages().front()));  // pages stay
    QVERIFY(Doc.Undo());
    QVERIFY(Find(R, QStringLiteral("Memo2")));
    QVERIFY(Doc.Undo());
    QCOMPARE(static_cast<TfrxMemoView *>(Find(R, QStringLiteral("Memo1")))->Text, QStringLiteral("one"));
    QVERIFY(Doc.Undo());
    QVERIFY(!Doc.Undo());
    QCOMPARE(R.SaveToBytes(), Original);
    QCOMPARE(R.FileName, File);

    // Closing with changes: "stay" keeps the window, "discard" puts the
    // document back, "save" writes it.
    QVERIFY(Doc.SetMemoText(static_cast<TfrxMemoView *>(Find(R, QStringLiteral("Memo1"))), QStringLiteral("two")));
    int Answer = -1, Asked = 0;
    D.AskSaveChanges = [&] {
        ++Asked;
        return Answer;
    };
    D.show();
    D.close();
    QVERIFY(D.isVisible());
    Answer = 0;
    D.close();
    QVERIFY(!D.isVisible());
    QCOMPARE(R.SaveToBytes(), Original);
    QCOMPARE(Asked, 2);
    {
        TfrxReportDesigner D2(R);
        D2.AskSaveChanges = [] { return 1; };
        QVERIFY(D2.Document().SetMemoText(static_cast<TfrxMemoView *>(Find(R, QStringLiteral("Memo1"))), QStringLiteral("three")));
        D2.show();
        D2.close();
        QVERIFY(D2.SavedOnce());
    }
    TfrxReport Back;
    QVERIFY(Back.LoadFromFile(File));
    QCOMPARE(static_cast<TfrxMemoView *>(Find(Back, QStringLiteral("Memo1")))->Text, QStringLiteral("three"));
}

void tst_ReportDesigner::editsAShippedListReport()
{
    // A list the program ships (title, header, data and footer bands), not a
    // document of the card designers.
    const QString Source = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/Client/Resources/Reports/Employees_List.fr3");
    const QString File = FTmp.filePath(QStringLiteral("list.fr3"));
    QVERIFY(QFile::copy(Source, File));
    TfrxReport R;
    QVERIFY(R.LoadFromFile(File));
    std::vector<TfrxComponent *> Before;
    R.AllObjects(Before);
    TfrxReportDesigner D(R);
    D.show();
    QVERIFY(QTest::qWaitForWindowExposed(&D));
    QVERIFY(D.Canvas()->Zoom() <= 1.0);  // an A4 list fits the window's width
    // Every page, band and object is in the tree.
    int Items = 0;
    for (QTreeWidgetItemIterator It(D.tvObjects); *It; ++It)
        ++Items;
    QCOMPARE(Items, int(std::count_if(Before.begin(), Before.end(), [&](TfrxComponent *O) {
                 return !dynamic_cast<TfrxDataPage *>(O) && !dynamic_cast<TfrxDataPage *>(O->Parent());
             })));
    // The first memo of the page's first band: clicked, moved, retitled.
    TfrxBand *Band = R.ReportPages().front()->Bands().front();
    TfrxMemoView *Memo = nullptr;
    for (const auto &C : Band->Objects())
        if (!Memo)
            Memo = dynamic_cast<TfrxMemoView *>(C.get());
    QVERIFY(Memo);
    const QString Name = Memo->Name;
    const QRectF Was = Memo->Bounds();
    QTest::mouseClick(D.Canvas(), Qt::LeftButton, {}, At(D, Memo));
    QCOMPARE(D.Selected(), Memo);
    const double Z = D.Canvas()->Zoom();
    Drag(D.Canvas(), At(D, Memo), At(D, Memo) + QPoint(int(12 * Z), 0));
    D.edtText->setPlainText(QStringLiteral("Staff list"));
    D.ApplyText();
    QVERIFY(D.SaveClick());

    TfrxReport Back;
    QVERIFY(Back.LoadFromFile(File));
    auto *M = static_cast<TfrxMemoView *>(Back.FindObject(Name));
    QCOMPARE(M->Text, QStringLiteral("Staff list"));
    QCOMPARE(M->Left, Was.left() + 12);
    std::vector<TfrxComponent *> After;
    Back.AllObjects(After);
    QCOMPARE(After.size(), Before.size());
    // The rest prints as before.
    TfrxReport Orig;
    QVERIFY(Orig.LoadFromFile(Source));
    Orig.FindObject(Name)->Left = Was.left() + 12;
    static_cast<TfrxMemoView *>(Orig.FindObject(Name))->Text = QStringLiteral("Staff list");
    QCOMPARE(Back.SaveToBytes(), Orig.SaveToBytes());
}

// A band on the canvas is captioned with what it is, in the interface's
// language; the names the document gives it and its data set are the
// program's own and stay out of sight.
void tst_ReportDesigner::bandsShowTheirKindNotInternalNames()
{
    TfrxReport R;
    auto *Page = R.Add<TfrxReportPage>();
    auto *Data = Page->Add<TfrxMasterData>();
    Data->Name = QStringLiteral("MasterData1");
    Data->DataSetName = QStringLiteral("dbTable");
    auto *Title = Page->Add<TfrxReportTitle>();
    Title->Name = QStringLiteral("ReportTitle1");
    QCOMPARE(BandCaption(Data), QStringLiteral("Master data"));
    QCOMPARE(BandCaption(Title), QStringLiteral("Report title"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QString Arabic = BandCaption(Data);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(Arabic, QStringLiteral("البيانات الرئيسية"));
}

QTEST_MAIN(tst_ReportDesigner)
#include "tst_ReportDesigner.moc"
