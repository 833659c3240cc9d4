// Reports over a client data set: a card takes the current record, a list
// every record, and the data set's cursor and display formats are kept.
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"
#include "ReportTestUtil.h"
#include "Platform/Imaging/TestPictures.h"

#include <QBuffer>
#include <QtTest>

namespace {

void Fill(TClientDataSet &DS, int Rows)
{
    DS.FieldDefs().Add(QStringLiteral("Name"), ftWideString, 50);
    DS.FieldDefs().Add(QStringLiteral("Log_date"), ftInteger);
    DS.FieldDefs().Add(QStringLiteral("Photo"), ftBlob);
    // The field definitions must be in place first, because the data set takes its columns from
    // them.
    DS.CreateDataSet();
    // Shown through the field's display text, as grids show it.
    DS.FieldByName(QStringLiteral("Log_date"))->OnGetText = [](TField *F, QString &Text, bool Display) {
        const QString V = F->AsString();
        // 20261204 is shown as 2026-12-04. A value that is not 8 characters long, or one not asked
        // for display, passes through unchanged.
        Text = Display && V.size() == 8 ? V.left(4) + '-' + V.mid(4, 2) + '-' + V.right(2) : V;
    };
    for (int I = 1; I <= Rows; ++I) {
        DS.Append();
        DS.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Person %1").arg(I));
        DS.FieldByName(QStringLiteral("Log_date"))->SetAsInteger(20261200 + I);
        // Odd records are red and even ones green, so a single pixel shows whether a neighbouring
        // record's photo was printed.
        DS.FieldByName(QStringLiteral("Photo"))->SetAsBytes(ReportTest::PngOf(I % 2 ? Qt::red : Qt::green, 10, 10));
        DS.Post();
    }
}

// Lays out one band with name, date and photo, in that order. The tests rely on it: they find the
// picture as Objects[2] and the name as the first text.
void Build(TfrxReport &R, bool AutoSizePhoto = false)
{
    auto *Page = R.Add<TfrxReportPage>();
    Page->PaperSize = DMPAPER_USER;
    Page->PaperWidth = 100;
    Page->PaperHeight = 60;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    auto *Band = Page->Add<TfrxMasterData>();
    Band->DataSetName = QStringLiteral("dbTable");
    // As high as the 60 mm page with its zero margins, so a second band cannot fit and each record
    // starts a new page.
    Band->Height = 60 * fr1mm;
    auto *Name = Band->Add<TfrxMemoView>();
    Name->SetBounds(0, 0, 200, 20);
    Name->DataSetName = QStringLiteral("dbTable");
    Name->DataField = QStringLiteral("Name");
    auto *Date = Band->Add<TfrxMemoView>();
    Date->SetBounds(0, 20, 200, 20);
    Date->Text = QStringLiteral("On [dbTable.\"Log_date\"]");
    auto *Photo = Band->Add<TfrxPictureView>();
    Photo->SetBounds(200, 0, 50, 50);
    Photo->DataSetName = QStringLiteral("dbTable");
    Photo->DataField = QStringLiteral("Photo");
    Photo->AutoSize = AutoSizePhoto;
}

}  // namespace

// Every slot builds its own data set and report, so the tests share no state and can run in any
// order.
class TestReportDBDataset : public QObject {
    Q_OBJECT
private slots:
    void cardTakesTheCurrentRecord();
    void listTakesEveryRecordAndKeepsTheCursor();
    void closedDataSetPrintsNoRecord();
    void bigNumbersPrintEveryDigit();
    void phonePhotoStandsUpright();
};

// A phone's portrait photo (landscape pixels, EXIF orientation 6) in a
// record stands upright on the card, and an auto-sized view takes the
// turned size, though the picture is decoded only when drawn.
void TestReportDBDataset::phonePhotoStandsUpright()
{
    TClientDataSet DS;
    Fill(DS, 1);
    DS.Edit();
    // Orientation 6 asks for a quarter turn clockwise, so the stored 64 x 48 pixels show as 48 x
    // 64.
    DS.FieldByName(QStringLiteral("Photo"))->SetAsBytes(TestPictures::JpegWithOrientation(TestPictures::Quadrants(64, 48), 6));
    DS.Post();
    // Declared after the data set it points to and before the report, so destruction in reverse
    // order ends the users first.
    TfrxDBDataset RepDS(QStringLiteral("dbTable"), &DS);
    TfrxReport R;
    Build(R, true);
    R.AddDataSet(&RepDS);
    QVERIFY(R.PrepareReport());
    auto *Pic = dynamic_cast<TfrxPictureView *>(R.PreparedPage(0).Objects[2].get());
    QVERIFY(Pic);
    // The designed box is 50 x 50, so 48 x 64 can come only from auto-sizing to the turned
    // picture.
    QCOMPARE(QSize(qRound(Pic->Width), qRound(Pic->Height)), QSize(48, 64));
    const QImage Img = Pic->Picture();
    QCOMPARE(Img.size(), QSize(48, 64));
    // The size alone would also fit a turn the wrong way. The corner colours settle the direction,
    // with loose limits because JPEG changes colours slightly.
    QVERIFY(Img.pixelColor(3, 3).blue() > 150 && Img.pixelColor(44, 3).red() > 150);
}

void TestReportDBDataset::cardTakesTheCurrentRecord()
{
    TClientDataSet DS;
    Fill(DS, 5);
    // Moved before AfterScroll is attached, so this step is not counted in Scrolls.
    DS.SetRecNo(4);
    int Scrolls = 0;
    DS.AfterScroll = [&Scrolls](TDataSet *) { ++Scrolls; };
    TfrxDBDataset RepDS(QStringLiteral("dbTable"), &DS);
    // Both ends of the range are needed to print record 4 alone; the list test leaves them unset
    // and gets all its records.
    RepDS.RangeBegin = TfrxDataSet::rbCurrent;
    RepDS.RangeEnd = TfrxDataSet::reCurrent;
    TfrxReport R;
    Build(R);
    R.AddDataSet(&RepDS);
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 1);
    QCOMPARE(R.PreparedPage(0).Texts(), (QStringList{"Person 4", "On 2026-12-04"}));
    auto *Pic = dynamic_cast<TfrxPictureView *>(R.PreparedPage(0).Objects[2].get());
    QCOMPARE(Pic->Picture().pixelColor(5, 5), QColor(Qt::green));
    QCOMPARE(DS.RecNo(), 4);
    QCOMPARE(Scrolls, 0);  // a form refreshing its card on scroll is not called back
}

void TestReportDBDataset::listTakesEveryRecordAndKeepsTheCursor()
{
    TClientDataSet DS;
    Fill(DS, 7);
    DS.SetRecNo(3);
    TfrxDBDataset RepDS(QStringLiteral("dbTable"), &DS);
    TfrxReport R;
    Build(R);
    R.AddDataSet(&RepDS);
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 7);  // one band per page high
    for (int I = 0; I < 7; ++I)
        QCOMPARE(R.PreparedPage(I).Texts().front(), QStringLiteral("Person %1").arg(I + 1));
    QCOMPARE(DS.RecNo(), 3);
}

void TestReportDBDataset::closedDataSetPrintsNoRecord()
{
    // CreateDataSet is not called, so the data set is closed and has no columns for the band's
    // objects to read.
    TClientDataSet DS;
    TfrxDBDataset RepDS(QStringLiteral("dbTable"), &DS);
    TfrxReport R;
    Build(R);
    R.AddDataSet(&RepDS);
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 1);
    QVERIFY(R.PreparedPage(0).Objects.empty());
}

// The test defined below still runs, since the class declares it among its private slots.
QTEST_MAIN(TestReportDBDataset)
#include "tst_ReportDBDataset.moc"

// A big number prints with all its digits, a fraction as it was stored.
void TestReportDBDataset::bigNumbersPrintEveryDigit()
{
    TClientDataSet DS;
    DS.FieldDefs().Add(QStringLiteral("Total"), ftBCD);
    DS.CreateDataSet();
    // The two long values exceed 2^53, beyond which a double cannot hold every integer:
    // 12345678901234567 would come back ending in 568. They are therefore set as strings.
    for (const char *V : {"12345678901234567", "5894.03", "123456789012345678"}) {
        DS.Append();
        DS.FieldByName(QStringLiteral("Total"))->SetAsString(QLatin1String(V));
        DS.Post();
    }
    TfrxDBDataset RepDS(QStringLiteral("dbTable"), &DS);
    TfrxReport R;
    auto *Page = R.Add<TfrxReportPage>();
    auto *Band = Page->Add<TfrxMasterData>();
    Band->DataSetName = QStringLiteral("dbTable");
    Band->Height = 10 * fr1mm;
    auto *Total = Band->Add<TfrxMemoView>();
    Total->SetBounds(0, 0, 300, 20);
    Total->DataSetName = QStringLiteral("dbTable");
    Total->DataField = QStringLiteral("Total");
    auto *Text = Band->Add<TfrxMemoView>();
    Text->SetBounds(0, 20, 300, 20);
    // Reads the same column through an expression inside text, while the memo above uses
    // DataField; both ways must keep the digits.
    Text->Text = QStringLiteral("No. [dbTable.\"Total\"]");
    R.AddDataSet(&RepDS);
    QVERIFY(R.PrepareReport());
    // Texts come band by band, and all three 10 mm bands fit on the first page.
    QCOMPARE(R.PreparedPage(0).Texts(), (QStringList{"12345678901234567", "No. 12345678901234567", "5894.03", "No. 5894.03",
                                                     "123456789012345678", "No. 123456789012345678"}));
}
