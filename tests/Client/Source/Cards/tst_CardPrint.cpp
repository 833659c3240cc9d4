// Printing record cards against a real halvero-server into real PDF files:
// two-sided cards for selected records, the reprint rules the server decides,
// the count and the user log, codes read back from the printed pages, and
// the records a run must leave out.
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/CardPrint.h"
#include "CardTestSupport.h"
#include "Platform/Report/ReportTestUtil.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"

#include "Support/FieldList.h"
#include <QBuffer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QImage>
#include <QProcess>
#include <QPointer>
#include <QTimer>
#include <QtTest>

class tst_CardPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void twoSidedCardsForThreeRecords();
    void reprintRules_data();
    void reprintRules();
    void refusalOnSecondOfThreeStopsTheRun();
    void badInputSkipsTheRecordAndCountsNothing();
    void reprintPasswordIsStoredHashed();
    void runAsksForThePasswordWhenTheServerWantsIt();
    void messagesFollowTheInterfaceLanguage();
    void cardsPrintTheSizeTheDesignerShows();
    void aCardCountsOnlyWhenItsDocumentIsWritten();
    void aRunTheServerStopsWritesWhatItCounted();
    void previewCountsOnceAndEachFurtherCopy();
    void refusalOverThePreviewListsTheSkipped();

private:
    std::unique_ptr<TClientDataSet> Open(const QString &Provider, const QString &Sql);
    // What a run of every Staff card with design RepId takes: the designs
    // (on RepId), the rows, all their bookmarks, and the options the
    // data-entry window gives.
    struct TRun {
        std::unique_ptr<TClientDataSet> Designs, Rows;
        QList<TBookmark> All;
        TCardPrintOptions O;
        bool Found = false; // the design is there
    };
    TRun RunOf(int RepId);
    void SetRecord(int AutoNo, const QString &Column, const QVariant &Value);
    void SetSetting(int Id, const QString &Value);
    // OldPages: the pages as the older writer sized them (0.284 mm a pixel).
    void AddDesign(int RepId, const QList<TObject_Data> &Objects, bool Damaged = false, bool OldPages = false);
    int CountOf(int AutoNo);
    int LogRows();
    TCardPrintResult Print(int RepId, const QString &Pdf, const QString &Printer = QString(),
                           std::function<bool(QString &)> Ask = {});
    // The run with the preview: InPreview acts on each card's preview
    // window (its report's outputs are what its Print and PDF buttons call)
    // before it is closed.
    TCardPrintResult PrintInPreview(const std::function<void(TfrxReport &Rep)> &InPreview);

    TSecurityServer FS;
    std::unique_ptr<TMsgRecorder> FMsgs;
    int FTableId = 0;
};

namespace {

QList<TObject_Data> StaffCard()
{
    TObject_Data Bar = CardObject("Barcode", "Id", true, 20, 40, 280, 90);
    Bar.BarcodeType = "bcCode128B";
    return {CardObject("Logo", "logo", false, 5, 5, 40, 40), CardObject("image", "Photo", false, 5, 60, 80, 100),
            CardObject("Text", "Name", false, 100, 20, 150, 22), CardObject("QRBarcode", "Name|Id", false, 180, 60, 120, 120),
            Bar, CardObject("Text", "Colour", true, 20, 150, 150, 22)};
}

// What zbar reads on one page of a PDF rendered at 300 dpi.
QString Scan(const QString &Pdf, int Page, QImage *Image = nullptr)
{
    const QString Dir = Pdf + QStringLiteral(".d");
    QDir().mkpath(Dir);
    const QImage Img = ReportTest::PdfPageImage(Pdf, Page, 300, Dir);
    if (Image)
        *Image = Img;
    QStringList Codes;
    for (const QString &L : ReportTest::ZbarDecode(Img, Dir))
        Codes << L.section(u':', 1);
    return Codes.join(u' ');
}

const QString Tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
const QString Today = QDate::currentDate().toString(Qt::ISODate);

} // namespace

std::unique_ptr<TClientDataSet> tst_CardPrint::Open(const QString &Provider, const QString &Sql)
{
    auto D = std::make_unique<TClientDataSet>();
    OpenProviderDataSet(D.get(), Provider, Sql, QString(), true);
    return D;
}

tst_CardPrint::TRun tst_CardPrint::RunOf(int RepId)
{
    TRun R;
    R.Designs = Open("General_Table_FormRep",
                     QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId));
    R.Rows = Open("GeneralTable", QStringLiteral("Select * from Staff order by AutoNo"));
    R.Found = R.Designs->Locate("Rep_ID", RepId);
    for (R.Rows->First(); !R.Rows->Eof(); R.Rows->Next())
        R.All << R.Rows->GetBookmark();
    R.O.TableId = FTableId;
    R.O.TableName = "Staff";
    R.O.ColorFields = {"Colour"};
    return R;
}

void tst_CardPrint::SetRecord(int AutoNo, const QString &Column, const QVariant &Value)
{
    auto D = Open("StaffEdit", QStringLiteral("Select * from Staff where AutoNo=%1").arg(AutoNo));
    QVERIFY(D->Active() && D->RecordCount() == 1);
    D->Edit();
    if (Value.isNull())
        D->FieldByName(Column)->Clear();
    else
        D->FieldByName(Column)->SetValue(Value);
    D->Post();
    QVERIFY2(ApplyProviderUpdates(D.get(), "StaffEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
}

void tst_CardPrint::SetSetting(int Id, const QString &Value)
{
    auto D = Open("SettingEdit", QStringLiteral("Select * from Settings where Setting_id=%1 and User_ID=0 and Dept_ID=0").arg(Id));
    if (D->RecordCount() == 0) {
        D->Append();
        D->FieldByName("Setting_id")->SetAsInteger(Id);
        D->FieldByName("User_ID")->SetAsInteger(0);
        D->FieldByName("Dept_ID")->SetAsInteger(0);
    } else {
        D->Edit();
    }
    D->FieldByName("Setting_value")->SetAsString(Value);
    D->Post();
    QVERIFY2(ApplyProviderUpdates(D.get(), "SettingEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
}

void tst_CardPrint::AddDesign(int RepId, const QList<TObject_Data> &Objects, bool Damaged, bool OldPages)
{
    TCardSides S;
    S.DuplexType = 1;
    TfrxReport R;
    BuildCardReport(R, S, Objects);
    for (TfrxReportPage *P : R.ReportPages())
        if (OldPages) {
            P->PaperWidth = 324 * 0.284;
            P->PaperHeight = 205 * 0.284;
        }
    const QByteArray Doc = R.SaveToBytes();
    auto D = Open("Designs", QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId));
    D->Append();
    D->FieldByName("Table_id")->SetAsInteger(FTableId);
    D->FieldByName("Rep_ID")->SetAsInteger(RepId);
    D->FieldByName("Report_Name")->SetAsString(QStringLiteral("Staff card %1").arg(RepId));
    D->FieldByName("Report")->SetAsBytes(Doc);
    D->FieldByName("Report_CRC")->SetAsInteger(qint32(Crc32Of(Doc) ^ (Damaged ? 1u : 0u)));
    D->FieldByName("ISDefualtRep")->SetAsInteger(RepId == 1 ? 1 : 0);
    D->FieldByName("Logo_Pict")->SetAsBytes(ReportTest::PngOf(Qt::blue, 40, 50));
    D->FieldByName("QR_Separator")->SetAsString(";");
    D->Post();
    QVERIFY2(ApplyProviderUpdates(D.get(), "Designs", false), qPrintable(MethodAdminClient->ErrorMessage()));
}

int tst_CardPrint::CountOf(int AutoNo)
{
    const QString V = MethodAdminClient->DLookup("Staff", "Print_count", QStringLiteral("AutoNo=%1").arg(AutoNo));
    return V.isEmpty() ? -1 : V.toInt();
}

int tst_CardPrint::LogRows()
{
    return MethodAdminClient->DCount("secLog", QStringLiteral("Op_Table=64 and Table_ID=%1").arg(FTableId));
}

TCardPrintResult tst_CardPrint::Print(int RepId, const QString &Pdf, const QString &Printer,
                                      std::function<bool(QString &)> Ask)
{
    TRun Run = RunOf(RepId);
    Run.O.PdfFile = Pdf;
    Run.O.PrinterName = Printer;
    Run.O.AskPassword = Ask;
    return PrintCards(*Run.Designs, *Run.Rows, Run.All, Run.O);
}

TCardPrintResult tst_CardPrint::PrintInPreview(const std::function<void(TfrxReport &Rep)> &InPreview)
{
    TRun Run = RunOf(1);
    Run.O.Preview = true;
    // Each preview window, once it shows: acted on, then closed.
    QTimer Watch;
    QPointer<QWidget> Done;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        auto *F = qobject_cast<TfrxPreviewForm *>(QApplication::activeModalWidget());
        if (!F || F == Done)
            return;
        Done = F;
        InPreview(*F->Preview()->Report());
        F->reject();
    });
    Watch.start(20);
    return RunCardPrint(*Run.Designs, *Run.Rows, Run.All, Run.O);
}

void tst_CardPrint::initTestCase()
{
    FMsgs = std::make_unique<TMsgRecorder>();
    QVERIFY(FS.Start());
    const QByteArray Packet = FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true},
                                               {QStringLiteral("Name"), 0, 50},
                                               {QStringLiteral("Id"), 0, 20},
                                               {QStringLiteral("Colour"), 0, 20},
                                               {QStringLiteral("Photo"), 6},
                                               {QStringLiteral("Exp_date"), 2},
                                               {QStringLiteral("Print_count"), 1}});
    auto *Schema = new QBuffer;
    Schema->setData(Packet);
    QVERIFY2(MethodAdminClient->CreateTableSchema("Staff", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    FTableId = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Staff'").toInt();
    QVERIFY(FTableId > 0);
    auto D = Open("StaffEdit", "Select * from Staff");
    const QStringList Names = {"Ali", "Sara", "Omar"}, Ids = {"7", "1002", "1003"}, Colours = {"Red", "Yellow", "Aqua"};
    for (int I = 0; I < 3; ++I) {
        D->Append();
        D->FieldByName("AutoNo")->SetAsInteger(I + 1);
        D->FieldByName("Name")->SetAsString(Names[I]);
        D->FieldByName("Id")->SetAsString(Ids[I]);
        D->FieldByName("Colour")->SetAsString(Colours[I]);
        D->Post();
    }
    QVERIFY2(ApplyProviderUpdates(D.get(), "StaffEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
    AddDesign(1, StaffCard());
    // A clerk: may add and edit records, may not print cards.
    const int Group = TSecurityServer::AddRow(0, "Clerks", "", 0, 8 | 32);
    QVERIFY(Group > 0);
    QVERIFY(TSecurityServer::AddRow(Group, "clerk", "pw", 0, 8 | 32) > 0);
}

void tst_CardPrint::cleanupTestCase()
{
    FS.Stop();
}

void tst_CardPrint::init()
{
    QVERIFY(FS.LoginAdmin());
    for (int I = 1; I <= 3; ++I) {
        SetRecord(I, "Print_count", 0);
        SetRecord(I, "Exp_date", QVariant());
        SetRecord(I, "Photo", ReportTest::PngOf(I == 1 ? Qt::red : Qt::green, 40, 50));
    }
    SetSetting(136, "False");
    SetSetting(137, "0");
    // No reprint password: an empty value in an edit keeps the stored one.
    FS.Server->Query(QStringLiteral("DELETE FROM Settings WHERE Setting_id=138 AND User_ID=0"));
    SetSetting(138, "");
    FMsgs->Clear();
}

void tst_CardPrint::twoSidedCardsForThreeRecords()
{
    const int LogBefore = LogRows();
    const QString Pdf = FS.Tmp.filePath("three.pdf");
    const TCardPrintResult R = Print(1, Pdf);
    QVERIFY2(R.Error.isEmpty() && R.Skipped.isEmpty(), qPrintable(R.Error + R.Skipped.join(';')));
    QCOMPARE(R.Printed, 3);
    QCOMPARE(ReportTest::PdfPageCount(Pdf), 6);
    QImage Front, Back;
    QCOMPARE(Scan(Pdf, 1, &Front), QString("Ali;7"));
    QCOMPARE(Scan(Pdf, 2, &Back), QString("7"));
    QCOMPARE(Scan(Pdf, 3), QString("Sara;1002"));
    QCOMPARE(Scan(Pdf, 6), QString("1003"));
    // The photo, the logo and the colour memo are on the pages (300 dpi,
    // one card pixel a report unit).
    auto At = [](int X, int Y, int W, int H) {
        const double Px = 300.0 / 96.0;
        return QRect(int(X * Px), int(Y * Px), int(W * Px), int(H * Px));
    };
    QVERIFY(ReportTest::ColorShare(Front, At(10, 65, 70, 90), Qt::red) > 0.95);
    QVERIFY(ReportTest::ColorShare(Front, At(12, 8, 26, 34), Qt::blue) > 0.95);
    QVERIFY(ReportTest::ColorShare(Back, At(100, 152, 60, 18), Qt::red) > 0.95);
    for (int I = 1; I <= 3; ++I)
        QCOMPARE(CountOf(I), 1);
    QCOMPARE(LogRows(), LogBefore + 3);
    QVERIFY(FMsgs->Shown.isEmpty());
}

void tst_CardPrint::reprintRules_data()
{
    QTest::addColumn<int>("Count");  // -1: empty
    QTest::addColumn<QString>("Expiry");
    QTest::addColumn<bool>("NeedPassword");
    QTest::addColumn<int>("MaxCount");
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<bool>("Clerk");
    QTest::addColumn<QString>("Given");
    QTest::addColumn<bool>("Counting");
    QTest::addColumn<int>("Verdict");
    QTest::addColumn<int>("After");
    const QString T = Tomorrow;
    QTest::newRow("first print, no rules, no right") << 0 << T << false << 0 << "" << true << "" << true << 0 << 1;
    QTest::newRow("reprint before expiry, no right") << 2 << T << false << 0 << "" << true << "" << true << 2 << 2;
    QTest::newRow("reprint on expiry day, no right") << 2 << Today << false << 0 << "" << true << "" << true << 0 << 3;
    QTest::newRow("reprint before expiry, right") << 2 << T << false << 0 << "" << false << "" << true << 0 << 3;
    QTest::newRow("empty count skips expiry") << -1 << T << false << 0 << "" << true << "" << true << 0 << 1;
    QTest::newRow("password rules, no right, first card") << 0 << "" << true << 5 << "" << true << "" << true << 2 << 0;
    QTest::newRow("password rules, empty password asks none") << 0 << "" << true << 0 << "" << false << "" << true << 0 << 1;
    QTest::newRow("password needed, none given") << 0 << "" << true << 0 << "s3cret" << false << "" << true << 1 << 0;
    QTest::newRow("password needed, wrong case") << 0 << "" << true << 0 << "s3cret" << false << "S3CRET" << true << 1 << 0;
    QTest::newRow("password needed, right one") << 0 << "" << true << 0 << "s3cret" << false << "s3cret" << true << 0 << 1;
    QTest::newRow("below the maximum") << 2 << "" << true << 3 << "s3cret" << false << "" << true << 0 << 3;
    QTest::newRow("at the maximum") << 3 << "" << true << 3 << "s3cret" << false << "" << true << 1 << 3;
    QTest::newRow("empty count skips the prompt") << -1 << "" << true << 0 << "s3cret" << false << "" << true << 0 << 1;
    QTest::newRow("asked without counting") << 1 << "" << false << 0 << "" << false << "" << false << 0 << 1;
}

void tst_CardPrint::reprintRules()
{
    QFETCH(int, Count);
    QFETCH(QString, Expiry);
    QFETCH(bool, NeedPassword);
    QFETCH(int, MaxCount);
    QFETCH(QString, Stored);
    QFETCH(bool, Clerk);
    QFETCH(QString, Given);
    QFETCH(bool, Counting);
    QFETCH(int, Verdict);
    QFETCH(int, After);
    SetRecord(2, "Print_count", Count < 0 ? QVariant() : QVariant(Count));
    SetRecord(2, "Exp_date", Expiry.isEmpty() ? QVariant() : QVariant(QDate::fromString(Expiry, Qt::ISODate)));
    SetSetting(136, NeedPassword ? "True" : "False");
    SetSetting(137, QString::number(MaxCount));
    SetSetting(138, Stored);
    const int LogBefore = LogRows();
    if (Clerk)
        QVERIFY(TSecurityServer::LoginAs("clerk", "pw"));
    int NewCount = -5;
    QCOMPARE(MethodAdminClient->CountCardPrint(qint16(FTableId), 2, Given, Counting, NewCount), Verdict);
    QCOMPARE(NewCount, std::max(After, 0));
    QVERIFY(FS.LoginAdmin());
    QCOMPARE(CountOf(2), After == 0 && Count < 0 ? -1 : After);
    QCOMPARE(LogRows(), LogBefore + (Verdict == 0 && Counting ? 1 : 0));
}

void tst_CardPrint::refusalOnSecondOfThreeStopsTheRun()
{
    SetRecord(2, "Print_count", 2);
    SetRecord(2, "Exp_date", QDate::currentDate().addDays(1));
    const int LogBefore = LogRows();
    QVERIFY(TSecurityServer::LoginAs("clerk", "pw"));
    const QString Pdf = FS.Tmp.filePath("refused.pdf");
    const TCardPrintResult R = Print(1, Pdf);
    QVERIFY(FS.LoginAdmin());
    QVERIFY(R.Refused);
    QCOMPARE(R.Error, QString("You don't have permision to act this task"));
    QCOMPARE(R.Printed, 1);
    QCOMPARE(ReportTest::PdfPageCount(Pdf), 2);
    QCOMPARE(CountOf(1), 1);
    QCOMPARE(CountOf(2), 2);
    QCOMPARE(CountOf(3), 0);
    QCOMPARE(LogRows(), LogBefore + 1);
}

void tst_CardPrint::badInputSkipsTheRecordAndCountsNothing()
{
    // A photo that is no picture: that record is left out and named.
    SetRecord(2, "Photo", QByteArray("this is not a picture"));
    TCardPrintResult R = Print(1, FS.Tmp.filePath("bad-photo.pdf"));
    QCOMPARE(R.Printed, 2);
    QCOMPARE(R.Skipped.size(), 1);
    QVERIFY2(R.Skipped[0].startsWith("Record 2") && R.Skipped[0].contains("Photo"), qPrintable(R.Skipped[0]));
    QCOMPARE(CountOf(1), 1);
    QCOMPARE(CountOf(2), 0);
    QCOMPARE(CountOf(3), 1);
    SetRecord(1, "Print_count", 0);
    SetRecord(3, "Print_count", 0);
    // A design naming a column the table no longer has; a design whose
    // document does not match its check sum; a printer that is gone.
    AddDesign(2, {CardObject("Text", "Badge", false, 1, 1, 50, 20)});
    AddDesign(3, StaffCard(), true);
    R = Print(2, FS.Tmp.filePath("gone-column.pdf"));
    QCOMPARE(R.Printed, 0);
    QCOMPARE(R.Skipped.size(), 3);
    QVERIFY(R.Skipped[0].contains("Badge"));
    R = Print(3, FS.Tmp.filePath("damaged.pdf"));
    QCOMPARE(R.Printed, 0);
    QVERIFY(R.Error.contains("damaged"));
    R = Print(1, QString(), "Printer that was unplugged");
    QCOMPARE(R.Printed, 0);
    QVERIFY2(R.Error.contains("Printer that was unplugged"), qPrintable(R.Error));
    for (int I = 1; I <= 3; ++I)
        QCOMPARE(CountOf(I), 0);
}

void tst_CardPrint::reprintPasswordIsStoredHashed()
{
    SetSetting(138, "s3cret");
    const QString Read = QStringLiteral("select Setting_value from Settings where Setting_id=138 and User_ID=0");
    const QString Stored = FS.Server->Query(Read);
    QVERIFY2(Stored.startsWith("pbkdf2-sha256$") && !Stored.contains("s3cret"), qPrintable(Stored));
    // No client reads it back; saving the options again, which show no
    // password, keeps it.
    QCOMPARE(MethodAdminClient->DLookup("Settings", "Setting_value", "Setting_id=138 and User_ID=0"), QString());
    SetSetting(138, "");
    QCOMPARE(FS.Server->Query(Read), Stored);
}

void tst_CardPrint::runAsksForThePasswordWhenTheServerWantsIt()
{
    SetSetting(136, "True");
    SetSetting(137, "1");
    SetSetting(138, "s3cret");
    SetRecord(3, "Print_count", 1);
    // Records 1 and 2 stay within the maximum; record 3 needs the password.
    int Asked = 0;
    TCardPrintResult R = Print(1, FS.Tmp.filePath("asked.pdf"), QString(), [&](QString &P) {
        ++Asked;
        P = "s3cret";
        return true;
    });
    QCOMPARE(Asked, 1);
    QCOMPARE(R.Printed, 3);
    QCOMPARE(CountOf(3), 2);

    // Every record now needs the password. A cancelled prompt and a wrong
    // password print nothing, count nothing and leave the chosen file as it
    // was; the cancel says so.
    SetSetting(137, "0");
    const QString Pdf = FS.Tmp.filePath("asked.pdf");
    QFile Old(Pdf);
    QVERIFY(Old.open(QIODevice::ReadOnly));
    const QByteArray Before = Old.readAll();
    Old.close();
    QCOMPARE(ReportTest::PdfPageCount(Pdf), 6);
    const int LogBefore = LogRows();
    for (const bool Cancel : {true, false}) {
        R = Print(1, Pdf, QString(), [Cancel](QString &P) {
            P = "S3CRET";
            return !Cancel;
        });
        QCOMPARE(R.Printed, 0);
        QCOMPARE(R.Cancelled, Cancel);
        QCOMPARE(R.Refused, !Cancel);
        QCOMPARE(R.Error, Cancel ? QString("The print was cancelled") : QString("You don't have permision to act this task"));
        QVERIFY(Old.open(QIODevice::ReadOnly));
        QVERIFY2(Old.readAll() == Before, Cancel ? "cancelled" : "wrong password");
        Old.close();
        QCOMPARE(QDir(FS.Tmp.path()).entryList({".asked.pdf*"}, QDir::Files | QDir::Hidden), QStringList());
    }
    QCOMPARE(CountOf(1), 1);
    QCOMPARE(CountOf(3), 2);
    QCOMPARE(LogRows(), LogBefore);
}

void tst_CardPrint::messagesFollowTheInterfaceLanguage()
{
    // In Arabic the run speaks Arabic, and a path inside it stays left to right.
    AddDesign(8, StaffCard(), true);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    auto Back = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    TCardPrintResult R = Print(8, FS.Tmp.filePath("damaged.pdf"));
    QCOMPARE(R.Error, QStringLiteral("تصميم الكارت \"Staff card 8\" تالف: لا يطابق المجموع الاختبارى المحفوظ له"));
    const QString Missing = FS.Tmp.filePath("no such folder/cards.pdf");
    R = Print(1, Missing);
    QCOMPARE(R.Printed, 0);
    QCOMPARE(R.Error, QStringLiteral("تعذر كتابة الملف \u2066%1\u2069").arg(Missing));
}

void tst_CardPrint::cardsPrintTheSizeTheDesignerShows()
{
    // The default side, 324 x 205 px, is the ID-1 card: 85.60 x 53.98 mm,
    // 242.65 x 153.01 pt, to a tenth of a millimetre; a design saved with the
    // older pages prints that size too.
    AddDesign(7, StaffCard(), false, true);
    for (int RepId : {1, 7}) {
        const QString Pdf = FS.Tmp.filePath(QStringLiteral("size%1.pdf").arg(RepId));
        const TCardPrintResult R = Print(RepId, Pdf);
        QCOMPARE(R.Printed, 3);
        QCOMPARE(ReportTest::PdfPageCount(Pdf), 6);
        for (int Page = 1; Page <= 6; ++Page) {
            QCOMPARE(ReportTest::Id1PageFault(Pdf, Page), QString());
        }
    }
}

// A card is counted for a document that was written, never for one that
// could not be: a run into a file whose place a folder holds (the document
// is whole beside it, counted, then cannot take its place) takes back every
// count and log row it made and says why; twice, nothing stays behind.
void tst_CardPrint::aCardCountsOnlyWhenItsDocumentIsWritten()
{
    const QString Folder = FS.Tmp.filePath(QStringLiteral("a folder.pdf"));
    QVERIFY(QDir().mkpath(Folder));
    const int LogBefore = LogRows();
    for (int Try = 0; Try < 2; ++Try) {
        const TCardPrintResult R = Print(1, Folder);
        QCOMPARE(R.Printed, 0);
        QCOMPARE(R.Error, QStringLiteral("The file %1 cannot be written").arg(Folder));
        for (int I = 1; I <= 3; ++I)
            QCOMPARE(CountOf(I), 0);
        QCOMPARE(LogRows(), LogBefore);
    }
    QVERIFY(QFileInfo(Folder).isDir());
    QCOMPARE(QDir(FS.Tmp.path()).entryList({".a folder.pdf*"}, QDir::Files | QDir::Hidden), QStringList());
    // The server takes back only a count this session made, once.
    int Count = 0;
    QCOMPARE(MethodAdminClient->CountCardPrint(qint16(FTableId), 1, QString(), true, Count), 0);
    QCOMPARE(MethodAdminClient->TakeBackCardPrint(qint16(FTableId), 1), 0);
    QVERIFY_THROWS_EXCEPTION(std::exception, MethodAdminClient->TakeBackCardPrint(qint16(FTableId), 1));
    QVERIFY_THROWS_EXCEPTION(std::exception, MethodAdminClient->TakeBackCardPrint(qint16(FTableId), 2));
    QCOMPARE(CountOf(1), 0);
    QCOMPARE(LogRows(), LogBefore);
}

// A run into one PDF that the server stops on its last card (the record
// went meanwhile) still writes the cards it counted and says why it
// stopped: no count stands for a document that was thrown away.
void tst_CardPrint::aRunTheServerStopsWritesWhatItCounted()
{
    auto Restore = qScopeGuard([this] { FS.Server->Query(QStringLiteral("UPDATE Staff SET AutoNo=3 WHERE AutoNo=33")); });
    const int LogBefore = LogRows();
    const QString Pdf = FS.Tmp.filePath(QStringLiteral("stopped.pdf"));
    for (int Try = 1; Try <= 2; ++Try) {
        FS.Server->Query(QStringLiteral("UPDATE Staff SET AutoNo=3 WHERE AutoNo=33"));
        TRun Run = RunOf(1);
        QVERIFY(Run.Found);
        Run.O.PdfFile = Pdf;
        // Another workstation takes record 3 away as the run reaches it.
        Run.O.OnRecord = [&] {
            if (Run.Rows->FieldByName("AutoNo")->AsInteger() == 3)
                FS.Server->Query(QStringLiteral("UPDATE Staff SET AutoNo=33 WHERE AutoNo=3"));
        };
        TCardPrintResult R;
        try {
            R = PrintCards(*Run.Designs, *Run.Rows, Run.All, Run.O);
        } catch (const std::exception &E) {
            QFAIL(qPrintable(QStringLiteral("the run threw: ") + QString::fromUtf8(E.what())));
        }
        QVERIFY2(R.Error.contains(QLatin1String("not found")), qPrintable(R.Error));
        QCOMPARE(R.Printed, 2);
        QCOMPARE(ReportTest::PdfPageCount(Pdf), 4);
        QCOMPARE(Scan(Pdf, 3), QString("Sara;1002"));
        QCOMPARE(CountOf(1), Try);
        QCOMPARE(CountOf(2), Try);
        QCOMPARE(LogRows(), LogBefore + 2 * Try);
    }
}

// Showing a card counts it once, closed unprinted too. The first document
// made from the preview is that count's; each further one is counted on its
// own; one that cannot be written (a folder where no file can be made, or a
// folder holding the file's place) counts nothing and says why.
void tst_CardPrint::previewCountsOnceAndEachFurtherCopy()
{
    const int LogBefore = LogRows();
    TCardPrintResult R = PrintInPreview([](TfrxReport &) {});
    QCOMPARE(R.Printed, 3);
    for (int I = 1; I <= 3; ++I)
        QCOMPARE(CountOf(I), 1);
    QCOMPARE(LogRows(), LogBefore + 3);
    QVERIFY(FMsgs->Shown.isEmpty());

    const QString Folder = FS.Tmp.filePath(QStringLiteral("taken.pdf"));
    QVERIFY(QDir().mkpath(Folder));
    // A folder where no file can be made: its name is a file's.
    const QString Nowhere = FS.Tmp.filePath(QStringLiteral("a file/card.pdf"));
    {
        QFile F(FS.Tmp.filePath(QStringLiteral("a file")));
        QVERIFY(F.open(QIODevice::WriteOnly));
    }
    QStringList Counts;  // record 1's count on the server after each step
    R = PrintInPreview([&](TfrxReport &Rep) {
        if (Rep.PreparedPage(0).Texts().join(u' ').contains(QLatin1String("Ali"))) {
            Counts << QString::number(CountOf(1));
            for (const QString &File : {Nowhere, FS.Tmp.filePath(QStringLiteral("first.pdf")), Folder,
                                        FS.Tmp.filePath(QStringLiteral("second.pdf")), FS.Tmp.filePath(QStringLiteral("third.pdf"))}) {
                Rep.ExportToPDF(File);
                Counts << QString::number(CountOf(1));
            }
        }
    });
    QCOMPARE(Counts.join(u' '), QStringLiteral("2 2 2 2 3 4"));
    QCOMPARE(R.Printed, 5);
    QCOMPARE(CountOf(2), 2);
    QCOMPARE(LogRows(), LogBefore + 3 + 5);
    for (const char *Name : {"first.pdf", "second.pdf", "third.pdf"})
        QCOMPARE(ReportTest::PdfPageCount(FS.Tmp.filePath(QLatin1String(Name))), 2);
    QStringList Said;
    for (const TMsgRequest &M : FMsgs->Shown)
        Said << M.Text;
    QCOMPARE(Said, (QStringList{QStringLiteral("The file %1 cannot be written").arg(Nowhere),
                                QStringLiteral("The file %1 cannot be written").arg(Folder)}));
}

// A refusal over the preview ends the run when the preview closes; the
// records it left out before are still listed, each with its reason.
void tst_CardPrint::refusalOverThePreviewListsTheSkipped()
{
    SetRecord(1, "Photo", QByteArray("this is not a picture"));
    SetRecord(2, "Exp_date", QDate::currentDate().addDays(1));
    QVERIFY(TSecurityServer::LoginAs("clerk", "pw"));
    const TCardPrintResult R = PrintInPreview([this](TfrxReport &Rep) {
        // The first PDF is the preview's count; the second is a reprint
        // before expiry, which the clerk may not make.
        Rep.ExportToPDF(FS.Tmp.filePath(QStringLiteral("clerk1.pdf")));
        Rep.ExportToPDF(FS.Tmp.filePath(QStringLiteral("clerk2.pdf")));
    });
    QVERIFY(FS.LoginAdmin());
    QVERIFY(R.Refused);
    QCOMPARE(R.Printed, 1);
    QCOMPARE(CountOf(1), 0);
    QCOMPARE(CountOf(2), 1);
    QCOMPARE(CountOf(3), 0);
    QVERIFY(!QFile::exists(FS.Tmp.filePath(QStringLiteral("clerk2.pdf"))));
    QStringList Said;
    for (const TMsgRequest &M : FMsgs->Shown)
        Said << M.Text;
    QCOMPARE(Said.size(), 2);
    QCOMPARE(Said[0], QStringLiteral("You don't have permision to act this task"));
    QVERIFY2(Said[1].startsWith(QLatin1String("Record 1: ")) && Said[1].contains(QLatin1String("Photo")), qPrintable(Said[1]));
}

QTEST_MAIN(tst_CardPrint)
#include "tst_CardPrint.moc"
