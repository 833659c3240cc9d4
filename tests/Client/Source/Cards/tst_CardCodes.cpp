// What a printed card holds, read back from real PDF files printed against a
// real halvero-server: every QR code and barcode of values of 1 to 60
// characters reads back whole inside its box, or its card is refused with a
// word before anything of it is written or counted; the page is the card's
// exact size; a logo's transparent parts show what lies under them.
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/CardPrint.h"
#include "CardTestSupport.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportTestUtil.h"
#include "Support/FieldList.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtTest>

class tst_CardCodes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void everyPrintedCodeReadsBack_data();
    void everyPrintedCodeReadsBack();
    void unreadableCodesAreSaidBeforeAnythingPrints();
    void transparentLogoShowsWhatLiesUnder();

private:
    std::unique_ptr<TClientDataSet> Open(const QString &Provider, const QString &Sql);
    void AddDesign(int RepId, const QList<TObject_Data> &Objects, const QByteArray &Logo = QByteArray(),
                   TColor FrontColor = clNone);
    TCardPrintResult Print(int RepId, const QString &Pdf);
    int Counted();

    TSecurityServer FS;
    std::unique_ptr<TMsgRecorder> FMsgs;
    int FTableId = 0;
};

namespace {

constexpr int Records = 60;

// The value of record N: N characters, letters, digits and signs.
QString ValueOf(int N)
{
    const QString Source = QStringLiteral("Ali_Hassan;EMP-1001;Department-of-Records;2026-12-31;Room-7B;x");
    return Source.left(N);
}

// One card page at 300 dpi (one card pixel is 300/96 image pixels).
QRect At(double X, double Y, double W, double H)
{
    const double Px = 300.0 / 96.0;
    return QRect(qRound(X * Px), qRound(Y * Px), qRound(W * Px), qRound(H * Px));
}

} // namespace

std::unique_ptr<TClientDataSet> tst_CardCodes::Open(const QString &Provider, const QString &Sql)
{
    auto D = std::make_unique<TClientDataSet>();
    OpenProviderDataSet(D.get(), Provider, Sql, QString(), true);
    return D;
}

void tst_CardCodes::AddDesign(int RepId, const QList<TObject_Data> &Objects, const QByteArray &Logo, TColor FrontColor)
{
    TCardSides S;  // the default design: 324 x 205 px, landscape
    S.FrontColor = FrontColor;
    TfrxReport R;
    BuildCardReport(R, S, Objects);
    const QByteArray Doc = R.SaveToBytes();
    auto D = Open("Designs", QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId));
    D->Append();
    D->FieldByName("Table_id")->SetAsInteger(FTableId);
    D->FieldByName("Rep_ID")->SetAsInteger(RepId);
    D->FieldByName("Report_Name")->SetAsString(QStringLiteral("Card %1").arg(RepId));
    D->FieldByName("Report")->SetAsBytes(Doc);
    D->FieldByName("Report_CRC")->SetAsInteger(qint32(Crc32Of(Doc)));
    D->FieldByName("ISDefualtRep")->SetAsInteger(0);
    if (!Logo.isEmpty())
        D->FieldByName("Logo_Pict")->SetAsBytes(Logo);
    D->FieldByName("QR_Separator")->SetAsString(";");
    D->Post();
    QVERIFY2(ApplyProviderUpdates(D.get(), "Designs", false), qPrintable(MethodAdminClient->ErrorMessage()));
}

TCardPrintResult tst_CardCodes::Print(int RepId, const QString &Pdf)
{
    auto Designs = Open("General_Table_FormRep",
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId));
    auto Rows = Open("GeneralTable", QStringLiteral("Select * from Codes order by AutoNo"));
    Designs->Locate("Rep_ID", RepId);
    QList<TBookmark> All;
    for (Rows->First(); !Rows->Eof(); Rows->Next())
        All << Rows->GetBookmark();
    TCardPrintOptions O;
    O.TableId = FTableId;
    O.TableName = "Codes";
    O.PdfFile = Pdf;
    return PrintCards(*Designs, *Rows, All, O);
}

int tst_CardCodes::Counted()
{
    return MethodAdminClient->DCount("Codes", "Print_count>0");
}

void tst_CardCodes::initTestCase()
{
    FMsgs = std::make_unique<TMsgRecorder>();
    QVERIFY(FS.Start());
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true},
                                     {QStringLiteral("Value"), 0, 100},
                                     {QStringLiteral("Print_count"), 1}}));
    QVERIFY2(MethodAdminClient->CreateTableSchema("Codes", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    FTableId = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Codes'").toInt();
    QVERIFY(FTableId > 0);
    auto D = Open("CodesEdit", "Select * from Codes");
    for (int I = 1; I <= Records; ++I) {
        D->Append();
        D->FieldByName("AutoNo")->SetAsInteger(I);
        D->FieldByName("Value")->SetAsString(ValueOf(I));
        D->Post();
    }
    QVERIFY2(ApplyProviderUpdates(D.get(), "CodesEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
    // A QR box of 70 x 70 px near the card's right edge; a barcode box of
    // 230 x 60 px; each design its own.
    AddDesign(1, {CardObject("QRBarcode", "Value", false, 250, 110, 70, 70)});
    TObject_Data Bar = CardObject("Barcode", "Value", false, 10, 130, 230, 60);
    Bar.BarcodeType = "bcCode128B";
    AddDesign(2, {Bar});
}

void tst_CardCodes::cleanupTestCase()
{
    FS.Stop();
}

void tst_CardCodes::init()
{
    QVERIFY(FS.LoginAdmin());
    FS.Server->Query(QStringLiteral("UPDATE Codes SET Print_count=0"));
    FMsgs->Clear();
}

void tst_CardCodes::everyPrintedCodeReadsBack_data()
{
    QTest::addColumn<int>("RepId");
    QTest::addColumn<QString>("Symbology");
    QTest::addColumn<int>("Readable");  // values of 1 to this many characters
    QTest::newRow("QR code near the right edge") << 1 << "QR-Code" << Records;
    // Code 128 B: 35 modules and 11 a character, a quiet zone of 10 on each
    // side, a module at least 1 px: 230 px hold 15 characters.
    QTest::newRow("barcode") << 2 << "CODE-128" << 15;
}

void tst_CardCodes::everyPrintedCodeReadsBack()
{
    QFETCH(int, RepId);
    QFETCH(QString, Symbology);
    QFETCH(int, Readable);
    const QString Pdf = FS.Tmp.filePath(QStringLiteral("codes%1.pdf").arg(RepId));
    FMsgs->Answers = {true};  // print the others
    const TCardPrintResult R = Print(RepId, Pdf);
    QCOMPARE(R.Printed, Readable);
    // Cards left out were asked about, once, before the run.
    QCOMPARE(FMsgs->Count(), Readable < Records ? 1 : 0);
    // The others are said, each, and nothing of them is written or counted.
    QCOMPARE(R.Skipped.size(), Records - Readable);
    for (int N = Readable + 1; N <= Records; ++N)
        QVERIFY2(R.Skipped.value(N - Readable - 1).startsWith(QStringLiteral("Record %1: The barcode of Value (%1 characters) "
                                                                             "cannot be read in its box")
                                                                  .arg(N)),
                 qPrintable(R.Skipped.value(N - Readable - 1)));
    QCOMPARE(Counted(), Readable);
    QCOMPARE(ReportTest::PdfPageCount(Pdf), Readable);
    const QString Dir = Pdf + QStringLiteral(".d");
    QDir().mkpath(Dir);
    for (int Page = 1; Page <= Readable; ++Page) {
        // The page is the ID-1 card, 85.60 x 53.98 mm, to a tenth of a millimetre.
        QCOMPARE(ReportTest::Id1PageFault(Pdf, Page), QString());
        const QImage Img = ReportTest::PdfPageImage(Pdf, Page, 300, Dir);
        QCOMPARE(ReportTest::ZbarDecode(Img, Dir), QStringList{Symbology + u':' + ValueOf(Page)});
        // Inside its box: nothing printed right of or below it.
        if (RepId == 1) {
            QCOMPARE(ReportTest::InkShare(Img, At(321, 0, 3, 204)), 0.0);
            QCOMPARE(ReportTest::InkShare(Img, At(250, 181, 74, 23)), 0.0);
        } else {
            QCOMPARE(ReportTest::InkShare(Img, At(241, 0, 83, 204)), 0.0);
        }
    }
}

void tst_CardCodes::unreadableCodesAreSaidBeforeAnythingPrints()
{
    // Records 16 to 60 do not fit the barcode's box; the user hears it
    // before the first card leaves, and No prints and counts nothing.
    const QString Pdf = FS.Tmp.filePath(QStringLiteral("refused.pdf"));
    FMsgs->Answers = {false};
    const TCardPrintResult R = Print(2, Pdf);
    QCOMPARE(R.Printed, 0);
    QVERIFY(R.Cancelled);
    QCOMPARE(Counted(), 0);
    QVERIFY(!QFile::exists(Pdf));
    QCOMPARE(FMsgs->Count(), 1);
    const TMsgRequest Asked = FMsgs->Shown.first();
    QCOMPARE(Asked.Kind, mkQuestion);
    QVERIFY2(Asked.Text.contains(QStringLiteral("Record 16: The barcode of Value (16 characters) cannot be read")) &&
                 Asked.Text.contains(QStringLiteral("... and 37 more")) && Asked.Text.contains(QStringLiteral("(15)?")),
             qPrintable(Asked.Text));
    // Said once: the run's end repeats none of it.
    ShowCardPrintResult(R);
    QCOMPARE(FMsgs->Count(), 1);
}

void tst_CardCodes::transparentLogoShowsWhatLiesUnder()
{
    // A round logo on a transparent ground over a yellow card.
    QImage Logo(60, 60, QImage::Format_ARGB32);
    Logo.fill(Qt::transparent);
    {
        QPainter P(&Logo);
        P.setRenderHint(QPainter::Antialiasing);
        P.setPen(Qt::NoPen);
        P.setBrush(Qt::blue);
        P.drawEllipse(QRectF(0, 0, 60, 60));
    }
    QByteArray Png;
    QBuffer B(&Png);
    B.open(QIODevice::WriteOnly);
    QVERIFY(Logo.save(&B, "PNG"));
    AddDesign(3, {CardObject("Logo", "logo", false, 20, 20, 120, 60)}, Png, clYellow);
    const QString Pdf = FS.Tmp.filePath(QStringLiteral("logo.pdf"));
    auto Designs = Open("General_Table_FormRep",
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId));
    auto Rows = Open("GeneralTable", QStringLiteral("Select * from Codes where AutoNo=1"));
    QVERIFY(Designs->Locate("Rep_ID", 3));
    TCardPrintOptions O;
    O.TableId = FTableId;
    O.TableName = "Codes";
    O.PdfFile = Pdf;
    QCOMPARE(PrintCards(*Designs, *Rows, {}, O).Printed, 1);
    const QString Dir = Pdf + QStringLiteral(".d");
    QDir().mkpath(Dir);
    const QImage Img = ReportTest::PdfPageImage(Pdf, 1, 300, Dir);
    // Its shape kept (60 x 60 centred in 120 x 60), its corners and the
    // box's sides yellow as the card, its middle blue.
    QVERIFY(ReportTest::ColorShare(Img, At(72, 42, 16, 16), Qt::blue, 30) > 0.95);
    for (const QRect &R : {At(51, 21, 6, 6), At(104, 74, 6, 6), At(22, 22, 25, 56), At(113, 22, 25, 56)})
        QVERIFY2(ReportTest::ColorShare(Img, R, Qt::yellow, 30) > 0.95,
                 qPrintable(QStringLiteral("%1,%2").arg(R.x()).arg(R.y())));
}

QTEST_MAIN(tst_CardCodes)
#include "tst_CardCodes.moc"
