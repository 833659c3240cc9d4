// A card document: front and back, filled per record through the before-print
// hook, rendered to an image and to PDF with every object where it belongs;
// QR codes and barcodes read back with zbar.
#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"
#include "ReportTestUtil.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace ReportTest;

namespace {

constexpr double KDpi = 300;
constexpr double KS = KDpi / 96.0;  // image pixels per report unit

QRect Px(double L, double T, double W, double H)
{
    return QRect(qRound(L * KS), qRound(T * KS), qRound(W * KS), qRound(H * KS));
}

// A card like the designer generates: a data page, then the front and back
// pages, each with one master data band holding every object.
void BuildCard(TfrxReport &R)
{
    R.Clear();
    R.DataSetNames << QStringLiteral("dbTable");
    R.Variables.SetValue(QStringLiteral("LogoPath"), QString());
    R.Add<TfrxDataPage>();
    for (int Side = 0; Side < 2; ++Side) {
        auto *Page = R.Add<TfrxReportPage>();
        Page->Name = Side ? QStringLiteral("Page2") : QStringLiteral("Page1");
        Page->Orientation = poLandscape;
        Page->PaperSize = DMPAPER_USER;
        Page->PaperWidth = 400 * 0.284;
        Page->PaperHeight = 250 * 0.284;
        Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
        Page->Duplex = dmVertical;
        auto *Band = Page->Add<TfrxMasterData>();
        Band->DataSetName = QStringLiteral("dbTable");
        Band->SetBounds(0, Side ? 0 : 10, 400, 250);
        if (Side == 0) {
            auto *Bg = Band->Add<TfrxPictureView>();
            Bg->Description = QStringLiteral("Background1");
            Bg->Align = baClient;
            Bg->KeepAspectRatio = false;
            auto *Photo = Band->Add<TfrxPictureView>();
            Photo->Description = QStringLiteral("PImage");
            Photo->SetBounds(10, 10, 80, 100);
            Photo->KeepAspectRatio = false;
            auto *QR = Band->Add<TfrxQRcode>();
            QR->SetBounds(300, 10, 90, 90);
            QR->Restrictions = rfDontSize;
            QR->Description = QStringLiteral("Name|Id");
            QR->Hint = QStringLiteral(";");
            QR->Text = QStringLiteral("Text");
            auto *Bar = Band->Add<TfrxBarCodeView>();
            Bar->SetBounds(100, 150, 250, 60);
            Bar->BarType = bcCode128B;
            Bar->Description = QStringLiteral("Id");
            Bar->Hint = QStringLiteral(";");
            Bar->Text = QStringLiteral("Id");
            auto *Name = Band->Add<TfrxMemoView>();
            Name->SetBounds(100, 20, 190, 30);
            Name->DataSetName = QStringLiteral("dbTable");
            Name->DataField = QStringLiteral("Name");
            Name->Font.Size = 14;
            Name->Font.Style = fsBold;
            Name->Font.Color = 0x800000;  // navy
            auto *Title = Band->Add<TfrxMemoView>();
            Title->SetBounds(100, 60, 190, 30);
            Title->Text = QStringLiteral("Staff Card");
        } else {
            auto *Text = Band->Add<TfrxMemoView>();
            Text->SetBounds(20, 20, 300, 30);
            Text->Text = QStringLiteral("Back side text");
            auto *Bar = Band->Add<TfrxBarCodeView>();
            Bar->SetBounds(40, 120, 250, 60);
            Bar->Text = QStringLiteral("12345678");
        }
    }
}

// The filling the program does at print time: code texts from the columns
// named in Description joined by Hint, pictures from the record or the design.
void FillCard(TfrxReport &R, TfrxDataSet &DS)
{
    R.OnBeforePrint = [&DS](TfrxView *V) {
        if (V->Description.isEmpty())
            return;
        if (dynamic_cast<TfrxQRcode *>(V) || dynamic_cast<TfrxBarCodeView *>(V)) {
            QString Text;
            for (const QString &Col : V->Description.split(QLatin1Char('|'))) {
                if (!Text.isEmpty())
                    Text += V->Hint;
                Text += DS.DisplayText(Col);  // raises for a missing column
            }
            if (auto *Q = dynamic_cast<TfrxQRcode *>(V))
                Q->Text = Text;
            else
                static_cast<TfrxBarCodeView *>(V)->Text = Text;
        } else if (auto *P = dynamic_cast<TfrxPictureView *>(V)) {
            if (P->Description == QLatin1String("Background1"))
                P->LoadPictureFromData(PngOf(QColor(255, 255, 200), 8, 8));
            else
                P->LoadPictureFromData(DS.BlobData(P->Description));
        }
    };
}

void FillData(TfrxUserDataSet &DS)
{
    DS.SetFields({QStringLiteral("Name"), QStringLiteral("Id"), QStringLiteral("PImage")});
    DS.SetBlobField(QStringLiteral("PImage"));
    DS.AppendRow({QStringLiteral("Sara"), QStringLiteral("EMP-0001"), PngOf(Qt::blue, 40, 50)});
    DS.AppendRow({QStringLiteral("Ali"), QStringLiteral("EMP-0007"), PngOf(Qt::red, 40, 50)});
    DS.SetRecNo(1);
    DS.RangeBegin = TfrxDataSet::rbCurrent;
    DS.RangeEnd = TfrxDataSet::reCurrent;
}

// One code on an otherwise empty page, rendered at 300 dpi.
QImage RenderSingle(TfrxView *View, double PageMM = 80)
{
    TfrxReport R;
    auto *Page = R.Add<TfrxReportPage>();
    Page->PaperSize = DMPAPER_USER;
    Page->PaperWidth = Page->PaperHeight = PageMM;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    Page->AddChild(std::unique_ptr<TfrxComponent>(View));
    R.PrepareReport();
    return R.RenderPage(0, KDpi);
}

// The card over its data, with the hook that fills it per record.
struct TCard {
    TfrxReport R;
    TfrxUserDataSet DS{QStringLiteral("dbTable")};
    TCard()
    {
        BuildCard(R);
        FillData(DS);
        R.AddDataSet(&DS);
        FillCard(R, DS);
    }
};

}  // namespace

class TestReportCard : public QObject {
    Q_OBJECT
private slots:
    void cardRendersEachObjectWhereItBelongs();
    void cardPdfHoldsTextPaperAndCodes();
    void qrDecodesAt300Dpi_data();
    void qrDecodesAt300Dpi();
    void qrSizeFollowsTextAndPixelSize();
    void codesStayWholeOnTheCardAndRead();
    void barcodesDecode_data();
    void barcodesDecode();
    void everyBarcodeTypeEncodes();
    void refusedBarcodeTextLeavesAnEmptyObject();
    void hookErrorIsContainedToItsObject();
    void pictureFitting_data();
    void pictureFitting();
    void transparentPictureShowsThePage();
    void memoLayout();
};

void TestReportCard::cardRendersEachObjectWhereItBelongs()
{
    TCard Card;
    TfrxReport &R = Card.R;
    TfrxUserDataSet &DS = Card.DS;
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 2);  // the current record's front and back
    QCOMPARE(DS.RecNo(), 1);             // the caller's record is kept
    QVERIFY(R.PrepareErrors.isEmpty());
    QCOMPARE(R.PreparedPage(0).Texts(), (QStringList{"Ali", "Staff Card"}));
    QCOMPARE(R.PreparedPage(1).Texts(), QStringList{"Back side text"});

    const QImage Front = R.RenderPage(0, KDpi);
    Front.save(OutputDir() + QStringLiteral("/card-front.png"));
    QCOMPARE(Front.width(), qRound(400 * 0.284 * fr1mm * KS));
    QTemporaryDir Tmp;

    // Background fills the side (docked to the whole band).
    QVERIFY(ColorShare(Front, Px(2, 230, 20, 15), QColor(255, 255, 200), 10) > 0.95);
    // The record's photo (red; the other record's is blue) in its box.
    QVERIFY(ColorShare(Front, Px(14, 14, 72, 92), Qt::red, 10) > 0.95);
    QVERIFY(ColorShare(Front, Px(0, 0, 400, 250), Qt::blue, 10) < 0.001);
    QVERIFY(ColorShare(Front, Px(92, 112, 5, 30), Qt::red, 10) < 0.01);  // nothing spills out
    // The name in navy inside its memo, nowhere else above it.
    QVERIFY(ColorShare(Front, Px(100, 20, 190, 30), QColor(0, 0, 128), 60) > 0.02);
    QVERIFY(ColorShare(Front, Px(100, 0, 190, 18), QColor(0, 0, 128), 60) < 0.001);
    // The QR code at its place, grown to its own size, reads back.
    const int QRSize = dynamic_cast<TfrxQRcode *>(R.PreparedPage(0).Objects[2].get())->CodeSize();
    QCOMPARE(R.PreparedPage(0).Objects[2]->Width, double(QRSize));
    QCOMPARE(ZbarDecode(Front.copy(Px(295, 5, QRSize + 10, QRSize + 10)), Tmp.path()),
             QStringList{"QR-Code:Ali;EMP-0007"});
    // The barcode at its place reads back.
    QCOMPARE(ZbarDecode(Front.copy(Px(90, 140, 270, 80)), Tmp.path()), QStringList{"CODE-128:EMP-0007"});
    // Between the texts and the barcode only the background shows.
    QVERIFY(ColorShare(Front, Px(95, 95, 200, 50), QColor(255, 255, 200), 10) > 0.99);

    const QImage Back = R.RenderPage(1, KDpi);
    Back.save(OutputDir() + QStringLiteral("/card-back.png"));
    QCOMPARE(ZbarDecode(Back.copy(Px(30, 110, 270, 80)), Tmp.path()), QStringList{"I2/5:12345678"});
    QVERIFY(InkShare(Back, Px(20, 20, 300, 30)) > 0.02);
    QVERIFY(InkShare(Back, Px(300, 150, 100, 100)) < 0.001);
}

void TestReportCard::cardPdfHoldsTextPaperAndCodes()
{
    TCard Card;
    TfrxReport &R = Card.R;
    QVERIFY(R.PrepareReport());
    const QString Pdf = OutputDir() + QStringLiteral("/card.pdf");
    QVERIFY(R.ExportToPDF(Pdf));
    QCOMPARE(PdfPageCount(Pdf), 2);
    const QSizeF S = PdfPageSize(Pdf, 1);
    QVERIFY2(std::abs(S.width() - 113.6 / 25.4 * 72) < 1.0, qPrintable(QString::number(S.width())));
    QVERIFY2(std::abs(S.height() - 71.0 / 25.4 * 72) < 1.0, qPrintable(QString::number(S.height())));
    const QString Text1 = PdfText(Pdf, 1);
    QVERIFY(Text1.contains(QStringLiteral("Ali")));
    QVERIFY(Text1.contains(QStringLiteral("Staff Card")));
    QVERIFY(!Text1.contains(QStringLiteral("Back side")));
    QVERIFY(PdfText(Pdf, 2).contains(QStringLiteral("Back side text")));

    QTemporaryDir Tmp;
    const QImage Page1 = PdfPageImage(Pdf, 1, 300, Tmp.path());
    QVERIFY(!Page1.isNull());
    QStringList Codes = ZbarDecode(Page1, Tmp.path());
    Codes.sort();
    QCOMPARE(Codes, (QStringList{"CODE-128:EMP-0007", "QR-Code:Ali;EMP-0007"}));
    // The photo is where it belongs in the PDF too.
    QVERIFY(ColorShare(Page1, Px(14, 14, 72, 92), Qt::red, 20) > 0.9);
}

void TestReportCard::qrDecodesAt300Dpi_data()
{
    QTest::addColumn<QString>("Text");
    QTest::newRow("short") << QStringLiteral("Ali;7");
    QTest::newRow("longer") << QStringLiteral("EMP-000123;Sara Ahmed;2026-12-31;Department of Records;ID 4455");
    QTest::newRow("arabic") << QStringLiteral("علي أحمد;7");
    QTest::newRow("case kept") << QStringLiteral("MiXeD case Text");
}

void TestReportCard::qrDecodesAt300Dpi()
{
    QFETCH(QString, Text);
    auto *QR = new TfrxQRcode;
    QR->SetBounds(20, 20, 250, 250);
    QR->Text = Text;
    const QImage Img = RenderSingle(QR);
    QTemporaryDir Tmp;
    QCOMPARE(ZbarDecode(Img, Tmp.path()), QStringList{QStringLiteral("QR-Code:") + Text});
}

void TestReportCard::qrSizeFollowsTextAndPixelSize()
{
    TfrxQRcode Short, Long, Big, Empty;
    Short.Text = QStringLiteral("A");
    Long.Text = QString(200, QLatin1Char('x'));
    Big.Text = QStringLiteral("A");
    Big.CodeParams.PixelSize = 6;
    Empty.Text.clear();
    for (TfrxQRcode *Q : {&Short, &Long, &Big, &Empty}) {
        Q->SetBounds(0, 0, 400, 300);
        Q->CalcSize();
    }
    // Version 1 is 21 modules; a quiet zone of 4 modules on each side.
    QCOMPARE(Short.Width, (21.0 + 8) * 3);
    QCOMPARE(Short.Height, Short.Width);
    QVERIFY(Long.Width > Short.Width);  // grows with its text
    QCOMPARE(Big.Width, Short.Width * 2);
    QCOMPARE(Empty.Width, 400.0);  // keeps its size
    // Its box gives only its corner: a 60-character text in a 40 px box is
    // version 4 (33 modules), 123 px, its modules 3 px.
    TfrxQRcode Boxed;
    Boxed.Text = QString(60, QLatin1Char('q'));
    Boxed.SetBounds(7, 9, 40, 40);
    Boxed.CalcSize();
    QCOMPARE(Boxed.Bounds(), QRectF(7, 9, 123, 123));
    QVERIFY(Boxed.ErrorText.isEmpty());

    // An empty text prints as an empty frame.
    auto *E = new TfrxQRcode;
    E->Text.clear();
    E->SetBounds(20, 20, 100, 100);
    E->Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
    const QImage Img = RenderSingle(E);
    QVERIFY(InkShare(Img, Px(25, 25, 90, 90)) == 0.0);
    QVERIFY(InkShare(Img, Px(19, 19, 2, 100)) > 0.3);  // the left frame line
}

// Values of 1 to 60 characters in a 40 x 40 QR box dragged 36 px past a
// card's right edge, and in a barcode box of 230 px from x 150 below it: each code takes its own size, moves inside the card where it
// would cross its edge and reads back from the page; a code larger than the
// card says so.
void TestReportCard::codesStayWholeOnTheCardAndRead()
{
    const QString Source = QStringLiteral("Ali_Hassan;EMP-1001;Department-of-Records;2026-12-31;Room-7B;x");
    QTemporaryDir Tmp;
    int BarsRead = 0, BarsTooLong = 0;
    for (int Length = 1; Length <= 60; ++Length) {
        const QString Text = Source.left(Length);
        auto *QR = new TfrxQRcode;
        QR->SetBounds(320, 0, 40, 40);
        QR->Text = Text;
        auto *Bar = new TfrxBarCodeView;
        Bar->SetBounds(150, 130, 230, 60);
        Bar->BarType = bcCode128B;
        Bar->Text = Text;
        TfrxReport R;
        auto *Page = R.Add<TfrxReportPage>();
        Page->PaperSize = DMPAPER_USER;
        Page->PaperWidth = 85.60;
        Page->PaperHeight = 53.98;
        Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
        Page->AddChild(std::unique_ptr<TfrxComponent>(QR));
        Page->AddChild(std::unique_ptr<TfrxComponent>(Bar));
        QVERIFY(R.PrepareReport());
        const auto *PQR = dynamic_cast<const TfrxQRcode *>(R.PreparedPage(0).Objects[0].get());
        const auto *PBar = dynamic_cast<const TfrxBarCodeView *>(R.PreparedPage(0).Objects[1].get());
        const QRectF Card(0, 0, R.PreparedPage(0).Width(), R.PreparedPage(0).Height());
        // Its own size, against the card's right edge.
        QCOMPARE(PQR->Width, double(PQR->CodeSize()));
        QVERIFY2(qAbs(PQR->Left + PQR->Width - Card.width()) < 1e-6 && PQR->Top == 0, qPrintable(Text));
        QVERIFY(!PQR->LargerThanPage);
        const QImage Img = R.RenderPage(0, KDpi);
        QCOMPARE(ZbarDecode(Img.copy(Px(180, 0, 144, 126)), Tmp.path()), QStringList{QStringLiteral("QR-Code:") + Text});
        // Code 128 B takes 35 + 11 modules a character and a quiet zone of
        // 10 on each side, 1 px a module: 24 characters fit the card.
        QCOMPARE(PBar->Width, 35.0 + 11 * Length + 20);
        QCOMPARE(PBar->Height, 60.0);
        if (!PBar->LargerThanPage) {
            QVERIFY2(Card.contains(PBar->Bounds()), qPrintable(Text));
            QCOMPARE(PBar->Left, std::min(150.0, Card.width() - PBar->Width));
            QCOMPARE(ZbarDecode(Img.copy(Px(0, 126, 324, 78)), Tmp.path()), QStringList{QStringLiteral("CODE-128:") + Text});
            ++BarsRead;
        } else {
            QVERIFY(R.PrepareErrors.join(u'\n').contains(QStringLiteral("larger than the page")));
            ++BarsTooLong;
        }
    }
    QCOMPARE(BarsRead, 24);
    QCOMPARE(BarsTooLong, 36);
}

void TestReportCard::barcodesDecode_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("128A") << int(bcCode128A) << "HELLO 123" << "CODE-128:HELLO 123";
    QTest::newRow("128B") << int(bcCode128B) << "Hello-123" << "CODE-128:Hello-123";
    QTest::newRow("128C") << int(bcCode128C) << "20261231" << "CODE-128:20261231";
    QTest::newRow("128 auto") << int(bcCode128) << "AB12345678" << "CODE-128:AB12345678";
    QTest::newRow("39") << int(bcCode39) << "CODE39-7" << "CODE-39:CODE39-7";
    QTest::newRow("93") << int(bcCode93) << "CODE93" << "CODE-93:CODE93";
    QTest::newRow("I2/5") << int(bcCode_2_5_interleaved) << "12345678" << "I2/5:12345678";
    QTest::newRow("Codabar") << int(bcCodeCodabar) << "40156" << "Codabar:A40156B";
    QTest::newRow("EAN-13") << int(bcCodeEAN13) << "590123412345" << "EAN-13:5901234123457";
    QTest::newRow("EAN-8") << int(bcCodeEAN8) << "9638507" << "EAN-8:96385074";
    // The reader gives UPC symbols as their EAN-13 form (UPC-E expanded) and
    // full-ASCII Code 39 as its raw "+X" pairs.
    QTest::newRow("UPC-A") << int(bcCodeUPC_A) << "03600029145" << "EAN-13:0036000291452";
    QTest::newRow("UPC-E0") << int(bcCodeUPC_E0) << "123456" << "EAN-13:0012345000065";
    QTest::newRow("39 ext") << int(bcCode39Extended) << "Code39ext" << "CODE-39:C+O+D+E39+E+X+T";
    QTest::newRow("93 ext") << int(bcCode93Extended) << "code93" << "CODE-93:code93";
    QTest::newRow("EAN-128") << int(bcCodeEAN128) << "0112345678901231" << "CODE-128:0112345678901231";
}

void TestReportCard::barcodesDecode()
{
    QFETCH(int, Type);
    QFETCH(QString, Text);
    QFETCH(QString, Expected);
    auto *B = new TfrxBarCodeView;
    B->SetBounds(30, 30, 240, 70);
    B->BarType = TfrxBarcodeType(Type);
    B->Text = Text;
    const QImage Img = RenderSingle(B);
    QTemporaryDir Tmp;
    QCOMPARE(ZbarDecode(Img, Tmp.path()), QStringList{Expected});

    // Turned a quarter, it still reads.
    auto *R = new TfrxBarCodeView;
    R->SetBounds(60, 10, 70, 240);
    R->BarType = TfrxBarcodeType(Type);
    R->Text = Text;
    R->Rotation = 90;
    QCOMPARE(ZbarDecode(RenderSingle(R), Tmp.path()), QStringList{Expected});
}

void TestReportCard::everyBarcodeTypeEncodes()
{
    const QStringList Samples{
        "12345678", "12345678", "12345678", "CODE39", "Code39ext", "ABC123", "abc123", "123456", "CODE93",
        "code93", "123456", "12345", "1234", "9638507", "590123412345", "03600029145", "123456", "123456",
        "12", "12345", "ABC123", "abc123", "123456", "Abc123", "Abc123"};
    QCOMPARE(Samples.size(), BarTypeInfo().Names.size());
    for (int T = 0; T < Samples.size(); ++T) {
        TBarcodeSymbol S;
        QString Error;
        QVERIFY2(EncodeBarcode(TfrxBarcodeType(T), Samples[T], false, S, Error),
                 qPrintable(BarTypeInfo().Names[T] + QStringLiteral(": ") + Error));
        QVERIFY(S.Columns > 10);
        QVERIFY(!S.Rows.empty());
    }
}

void TestReportCard::refusedBarcodeTextLeavesAnEmptyObject()
{
    struct TCase {
        TfrxBarcodeType Type;
        QString Text;
    };
    const TCase Cases[] = {{bcCodeEAN13, "ABC"}, {bcCode128C, "12345"}, {bcCode_2_5_interleaved, "Id"},
                           {bcCode128A, "lower"}, {bcCodeUPC_E1, "0123456"}, {bcCode39, ""}};
    for (const TCase &C : Cases) {
        TfrxReport R;
        auto *Page = R.Add<TfrxReportPage>();
        Page->PaperSize = DMPAPER_USER;
        Page->PaperWidth = Page->PaperHeight = 80;
        auto *B = Page->Add<TfrxBarCodeView>();
        B->Name = QStringLiteral("Bar");
        B->SetBounds(10, 10, 200, 60);
        B->BarType = C.Type;
        B->Text = C.Text;
        QVERIFY(R.PrepareReport());
        QVERIFY2(!R.PrepareErrors.isEmpty(), qPrintable(C.Text));
        QVERIFY(R.PrepareErrors.front().startsWith(QStringLiteral("Bar: ")));
        const QImage Img = R.RenderPage(0, 150);
        QCOMPARE(InkShare(Img, Img.rect()), 0.0);
    }
}

void TestReportCard::hookErrorIsContainedToItsObject()
{
    TCard Card;
    TfrxReport &R = Card.R;
    // The QR names a column the record lacks: it keeps its stored text.
    auto *QR = dynamic_cast<TfrxQRcode *>(R.ReportPages()[0]->Object(0)->Object(2));
    QVERIFY(QR);
    QR->Description = QStringLiteral("Name|Missing");
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PrepareErrors.size(), 1);
    auto *Printed = dynamic_cast<TfrxQRcode *>(R.PreparedPage(0).Objects[2].get());
    QCOMPARE(Printed->Text, QStringLiteral("Text"));
    QCOMPARE(R.PreparedPage(0).Texts(), (QStringList{"Ali", "Staff Card"}));

    // A hook that sets a memo's text (or its fill) is what prints.
    R.OnBeforePrint = [](TfrxView *V) {
        if (auto *M = dynamic_cast<TfrxMemoView *>(V); M && M->Text == QLatin1String("Staff Card")) {
            M->Text = QStringLiteral("Card of [dbTable.\"Name\"]");
            M->Color = clRed;
        }
    };
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPage(0).Texts(), (QStringList{"Ali", "Card of Ali"}));
    QCOMPARE(R.PreparedPage(0).Objects[5]->Color, clRed);
}

void TestReportCard::pictureFitting_data()
{
    QTest::addColumn<bool>("Stretched");
    QTest::addColumn<bool>("Keep");
    QTest::addColumn<bool>("Center");
    QTest::addColumn<QRect>("Red");      // units; must be red
    QTest::addColumn<QRect>("NotRed");   // units; must not be red
    // A 40 x 20 picture in a 100 x 100 view at (10, 10).
    QTest::newRow("stretched") << true << false << false << QRect(12, 12, 96, 96) << QRect(0, 0, 8, 8);
    QTest::newRow("aspect kept, centred") << true << true << true << QRect(12, 37, 96, 46) << QRect(12, 12, 96, 20);
    QTest::newRow("aspect kept, top") << true << true << false << QRect(12, 12, 96, 46) << QRect(12, 64, 96, 40);
    QTest::newRow("natural, centred") << false << false << true << QRect(42, 52, 36, 16) << QRect(12, 12, 25, 90);
    QTest::newRow("natural, top-left") << false << false << false << QRect(11, 11, 38, 18) << QRect(52, 12, 50, 90);
}

void TestReportCard::pictureFitting()
{
    QFETCH(bool, Stretched);
    QFETCH(bool, Keep);
    QFETCH(bool, Center);
    QFETCH(QRect, Red);
    QFETCH(QRect, NotRed);
    auto *P = new TfrxPictureView;
    P->SetBounds(10, 10, 100, 100);
    P->Stretched = Stretched;
    P->KeepAspectRatio = Keep;
    P->Center = Center;
    P->LoadPictureFromData(PngOf(Qt::red, 40, 20));
    TfrxReport R;
    auto *Page = R.Add<TfrxReportPage>();
    Page->PaperSize = DMPAPER_USER;
    Page->PaperWidth = Page->PaperHeight = 40;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    Page->AddChild(std::unique_ptr<TfrxComponent>(P));
    QVERIFY(R.PrepareReport());
    const QImage Img = R.RenderPage(0, 96);
    QVERIFY(ColorShare(Img, Red, Qt::red, 10) > 0.98);
    QVERIFY(ColorShare(Img, NotRed, Qt::red, 60) < 0.01);
}

void TestReportCard::transparentPictureShowsThePage()
{
    // White around a red middle; transparent, the blue page shows through the
    // white, the red stays.
    QImage Pic(40, 40, QImage::Format_RGB32);
    Pic.fill(Qt::white);
    for (int Y = 10; Y < 30; ++Y)
        for (int X = 10; X < 30; ++X)
            Pic.setPixel(X, Y, qRgb(255, 0, 0));
    TfrxReport R;
    auto *Page = R.Add<TfrxReportPage>();
    Page->PaperSize = DMPAPER_USER;
    Page->PaperWidth = Page->PaperHeight = 20;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    Page->Color = clBlue;
    auto *P = Page->Add<TfrxPictureView>();
    P->SetBounds(0, 0, 40, 40);
    P->SetPicture(Pic);
    P->Transparent = true;
    QVERIFY(R.PrepareReport());
    QImage Img = R.RenderPage(0, 96);
    QVERIFY(ColorShare(Img, QRect(1, 1, 8, 8), Qt::blue, 10) > 0.95);
    QVERIFY(ColorShare(Img, QRect(12, 12, 16, 16), Qt::red, 10) > 0.95);
    P->Transparent = false;
    QVERIFY(R.PrepareReport());
    Img = R.RenderPage(0, 96);
    QVERIFY(ColorShare(Img, QRect(1, 1, 8, 8), Qt::white, 10) > 0.95);
}

// Memo text placement: alignment, rotation, growth and zero hiding.
void TestReportCard::memoLayout()
{
    TfrxReport R;
    auto *Page = R.Add<TfrxReportPage>();
    Page->PaperSize = DMPAPER_USER;
    Page->PaperWidth = Page->PaperHeight = 150;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    auto *Band = Page->Add<TfrxMasterData>();
    Band->DataSetName = QStringLiteral("DS");
    Band->Height = 500;
    auto Add = [&](double L, double T, double W, double H) {
        auto *M = Band->Add<TfrxMemoView>();
        M->SetBounds(L, T, W, H);
        M->Font.Size = 12;
        return M;
    };
    auto *Right = Add(0, 0, 300, 30);
    Right->Text = QStringLiteral("abc");
    Right->HAlign = haRight;
    auto *Arabic = Add(0, 40, 300, 30);  // mirrored memo: right-to-left, right-aligned
    Arabic->Text = QStringLiteral("الاسم");
    Arabic->RTLReading = true;
    Arabic->HAlign = haRight;
    auto *Up = Add(400, 0, 30, 200);
    Up->Text = QStringLiteral("Turned text");
    Up->Rotation = 90;
    auto *Grow = Add(0, 100, 100, 20);
    Grow->Text = QStringLiteral("a long text that wraps over several lines of this narrow memo");
    Grow->StretchMode = smActualHeight;
    auto *Wide = Add(0, 300, 10, 20);
    Wide->Text = QStringLiteral("[DS.\"Amount\"] units");
    Wide->AutoWidth = true;
    Wide->WordWrap = false;
    auto *Zero = Add(200, 300, 100, 20);
    Zero->DataSetName = QStringLiteral("DS");
    Zero->DataField = QStringLiteral("Zero");
    Zero->HideZeros = true;
    auto *Shown = Add(200, 330, 100, 20);
    Shown->DataSetName = QStringLiteral("DS");
    Shown->DataField = QStringLiteral("Zero");

    TfrxUserDataSet DS(QStringLiteral("DS"), {QStringLiteral("Amount"), QStringLiteral("Zero")});
    DS.AppendRow({1234, 0});
    R.AddDataSet(&DS);
    QVERIFY(R.PrepareReport());
    const auto &Objs = R.PreparedPage(0).Objects;
    const auto *PGrow = static_cast<TfrxMemoView *>(Objs[3].get());
    const auto *PWide = static_cast<TfrxMemoView *>(Objs[4].get());
    QVERIFY(PGrow->Height > 60);  // grew to its lines
    QCOMPARE(PWide->PrintText, QStringLiteral("1234 units"));
    QVERIFY(PWide->Width > 50 && PWide->Width < 150);  // took its text's width
    QCOMPARE(static_cast<TfrxMemoView *>(Objs[5].get())->PrintText, QString());
    QCOMPARE(static_cast<TfrxMemoView *>(Objs[6].get())->PrintText, QStringLiteral("0"));

    const QImage Img = R.RenderPage(0, 96);
    Img.save(OutputDir() + QStringLiteral("/memos.png"));
    QVERIFY(InkShare(Img, QRect(250, 2, 48, 26)) > 0.03);    // right-aligned text at the right
    QCOMPARE(InkShare(Img, QRect(2, 2, 200, 26)), 0.0);
    QVERIFY(InkShare(Img, QRect(230, 42, 68, 26)) > 0.03);   // Arabic at the right too
    QCOMPARE(InkShare(Img, QRect(2, 42, 200, 26)), 0.0);
    QVERIFY(InkShare(Img, QRect(402, 20, 26, 160)) > 0.03);  // turned text runs down the tall memo
    QVERIFY(InkShare(Img, QRect(2, 140, 96, PGrow->Height - 45)) > 0.02);  // wrapped lines below the first
}

QTEST_MAIN(TestReportCard)
#include "tst_ReportCard.moc"
