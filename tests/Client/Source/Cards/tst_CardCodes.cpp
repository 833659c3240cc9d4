// What a printed card holds, read back from real PDF files printed against a
// real halvero-server: every QR code and barcode of values of 1 to 60
// characters takes its own size, whatever its box (a 40 px box, a box past
// the card's edge), and reads back whole on the card, or its card is refused
// with a word before anything of it is written or counted when the code
// cannot be whole on the card; the page is the card's exact size; a logo's
// transparent parts show what lies under them.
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

// The box holding every dark pixel of Img, in card pixels.
QRectF InkBox(const QImage &Img)
{
    int L = Img.width(), T = Img.height(), R = -1, B = -1;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (qGray(Img.pixel(X, Y)) < 128) {
                L = qMin(L, X);
                R = qMax(R, X);
                T = qMin(T, Y);
                B = qMax(B, Y);
            }
    const double Px = 300.0 / 96.0;
    return R < 0 ? QRectF() : QRectF(L / Px, T / Px, (R - L + 1) / Px, (B - T + 1) / Px);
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
    // Each design its own: a QR box of 40 x 40 px; a QR box dragged 36 px
    // past the card's right edge (324 px) and reaching its bottom; a barcode
    // box of 230 x 60 px from x 150.
    AddDesign(1, {CardObject("QRBarcode", "Value", false, 20, 20, 40, 40)});
    AddDesign(2, {CardObject("QRBarcode", "Value", false, 320, 164, 40, 40)});
    TObject_Data Bar = CardObject("Barcode", "Value", false, 150, 130, 230, 60);
    Bar.BarcodeType = "bcCode128B";
    AddDesign(3, {Bar});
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
    QTest::addColumn<int>("Whole");  // values of 1 to this many characters
    QTest::newRow("QR code in a 40 px box") << 1 << "QR-Code" << Records;
    QTest::newRow("QR box past the card's edge") << 2 << "QR-Code" << Records;
    // Code 128 B: 35 modules and 11 a character, a quiet zone of 10 on each
    // side, a module of 1 px: the 324 px card holds 24 characters.
    QTest::newRow("barcode") << 3 << "CODE-128" << 24;
}

void tst_CardCodes::everyPrintedCodeReadsBack()
{
    QFETCH(int, RepId);
    QFETCH(QString, Symbology);
    QFETCH(int, Whole);
    const QString Pdf = FS.Tmp.filePath(QStringLiteral("codes%1.pdf").arg(RepId));
    FMsgs->Answers = {true};  // print the others
    const TCardPrintResult R = Print(RepId, Pdf);
    QCOMPARE(R.Printed, Whole);
    // Cards left out were asked about, once, before the run.
    QCOMPARE(FMsgs->Count(), Whole < Records ? 1 : 0);
    // The others are said, each, and nothing of them is written or counted.
    QCOMPARE(R.Skipped.size(), Records - Whole);
    for (int N = Whole + 1; N <= Records; ++N)
        QVERIFY2(R.Skipped.value(N - Whole - 1).startsWith(QStringLiteral("Record %1: The barcode of Value (%1 characters) "
                                                                          "cannot be whole on the card: it needs %2 x 60 px, "
                                                                          "the card is 324 x 204 px")
                                                               .arg(N)
                                                               .arg(35 + 11 * N + 20)),
                 qPrintable(R.Skipped.value(N - Whole - 1)));
    QCOMPARE(Counted(), Whole);
    QCOMPARE(ReportTest::PdfPageCount(Pdf), Whole);
    const QString Dir = Pdf + QStringLiteral(".d");
    QDir().mkpath(Dir);
    for (int Page = 1; Page <= Whole; ++Page) {
        // The page is the ID-1 card, 85.60 x 53.98 mm, to a tenth of a millimetre.
        QCOMPARE(ReportTest::Id1PageFault(Pdf, Page), QString());
        const QImage Img = ReportTest::PdfPageImage(Pdf, Page, 300, Dir);
        QCOMPARE(ReportTest::ZbarDecode(Img, Dir), QStringList{Symbology + u':' + ValueOf(Page)});
        const QRectF Ink = InkBox(Img);
        if (RepId == 3) {
            // Its own length (1 px a module), moved inside the card where it
            // would cross its edge, its quiet zone on the card too.
            QVERIFY2(qAbs(Ink.width() - (35 + 11 * Page)) < 1.5, qPrintable(QString::number(Ink.width())));
            QVERIFY2(Ink.right() <= 324 - 10 + 0.5, qPrintable(QString::number(Ink.right())));
            continue;
        }
        // The modules are 3 px whatever the box: 60 characters take
        // version 4 (33 modules), a code of 123 px with its quiet zone.
        if (Page == Records)
            QVERIFY2(qAbs(Ink.width() - 33 * 3) < 1.5 && qAbs(Ink.height() - 33 * 3) < 1.5,
                     qPrintable(QStringLiteral("%1 x %2").arg(Ink.width()).arg(Ink.height())));
        // From the box's corner; where that would cross the card's edge,
        // toward the inside, its quiet zone still on the card.
        if (RepId == 1) {
            QVERIFY2(qAbs(Ink.left() - (20 + 12)) < 1 && qAbs(Ink.top() - (20 + 12)) < 1, qPrintable(ValueOf(Page)));
        } else {
            QVERIFY2(qAbs(Ink.right() - (324 - 12)) < 1 && qAbs(Ink.bottom() - (204 - 12)) < 1.5,
                     qPrintable(QStringLiteral("%1: %2, %3").arg(Page).arg(Ink.right()).arg(Ink.bottom())));
        }
    }
}

void tst_CardCodes::unreadableCodesAreSaidBeforeAnythingPrints()
{
    // Records 25 to 60 cannot be whole on the card; the user hears it
    // before the first card leaves, and No prints and counts nothing.
    const QString Pdf = FS.Tmp.filePath(QStringLiteral("refused.pdf"));
    FMsgs->Answers = {false};
    const TCardPrintResult R = Print(3, Pdf);
    QCOMPARE(R.Printed, 0);
    QVERIFY(R.Cancelled);
    QCOMPARE(Counted(), 0);
    QVERIFY(!QFile::exists(Pdf));
    QCOMPARE(FMsgs->Count(), 1);
    const TMsgRequest Asked = FMsgs->Shown.first();
    QCOMPARE(Asked.Kind, mkQuestion);
    QVERIFY2(Asked.Text.contains(QStringLiteral("Record 25: The barcode of Value (25 characters) cannot be whole on the card")) &&
                 Asked.Text.contains(QStringLiteral("... and 28 more")) && Asked.Text.contains(QStringLiteral("(24)?")),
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
    AddDesign(4, {CardObject("Logo", "logo", false, 20, 20, 120, 60)}, Png, clYellow);
    const QString Pdf = FS.Tmp.filePath(QStringLiteral("logo.pdf"));
    auto Designs = Open("General_Table_FormRep",
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId));
    auto Rows = Open("GeneralTable", QStringLiteral("Select * from Codes where AutoNo=1"));
    QVERIFY(Designs->Locate("Rep_ID", 4));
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
