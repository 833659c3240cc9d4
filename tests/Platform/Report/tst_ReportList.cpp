// A list report over 1,000 records: pagination with the title on the first
// page, the column header on every page, the page footer at the foot of every
// page, and the variables and page numbers filled.
#include "Platform/Report/Report.h"
#include "ReportTestUtil.h"

#include <QtTest>

using namespace ReportTest;

namespace {

// The texts "1000Record Found " and "Row 1000" in the tests spell this number out and have to
// change with it.
constexpr int KRows = 1000;

// The layout the card-print list generates: A4 portrait, 5 mm margins, a title
// band of 80, a header band of 20, data rows of 20 and a page footer of 20.
void BuildList(TfrxReport &R, const QStringList &Columns)
{
    R.Clear();
    R.DataSetNames << QStringLiteral("frxDBDataset1");
    R.Add<TfrxDataPage>();
    auto *Page = R.Add<TfrxReportPage>();
    Page->SetPaperSize(DMPAPER_A4);
    // Margins are in millimetres, while the bands and memos below use report units; fr1mm converts
    // between them.
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 5;
    auto *Title = Page->Add<TfrxReportTitle>();
    Title->Name = QStringLiteral("Title");
    Title->SetBounds(0, 0, 0, 80);
    auto *T1 = Title->Add<TfrxMemoView>();
    T1->SetBounds(300, 0, 300, 40);
    T1->Text = QStringLiteral("Cards of Staff");
    T1->HAlign = haCenter;
    auto *T2 = Title->Add<TfrxMemoView>();
    T2->SetBounds(0, 40, 300, 40);
    // An expression that reads a variable this function does not set. A caller that leaves it out
    // gets an empty text and an entry in PrepareErrors.
    T2->Text = QStringLiteral("[RecordCount]");
    auto *Header = Page->Add<TfrxHeader>();
    Header->SetBounds(0, 0, 0, 20);
    // Repeats the header on each page the rows run on to; the pagination test looks for it at the
    // top margin from page 2 on.
    Header->ReprintOnNewPage = true;
    auto *Master = Page->Add<TfrxMasterData>();
    // The top of 100 is the title's 80 plus the header's 20.
    Master->SetBounds(0, 100, 0, 20);
    Master->DataSetName = QStringLiteral("frxDBDataset1");
    // Three columns give 700 / 3 = 233.3, rounded to 233, so they start at 0, 233 and 466. Columns
    // must not be empty, as its size is the divisor.
    const int W = qRound(700.0 / Columns.size());
    for (int I = 0; I < Columns.size(); ++I) {
        auto *H = Header->Add<TfrxMemoView>();
        H->SetBounds(I * W, 0, W, 20);
        H->Text = Columns[I];
        H->Color = clYellow;
        H->HAlign = haRight;
        H->Font.Size = 11;
        H->Font.Style = fsBold;
        H->Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
        // Shares its left edge and width with the header memo above. It takes its value from
        // DataField and has no Text, which is how the pagination test tells a data cell from a
        // header cell.
        auto *D = Master->Add<TfrxMemoView>();
        D->SetBounds(I * W, 0, W, 20);
        D->DataSetName = QStringLiteral("frxDBDataset1");
        D->DataField = Columns[I];
        D->HAlign = haRight;
        D->Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
    }
    auto *Footer = Page->Add<TfrxPageFooter>();
    Footer->SetBounds(0, 0, 0, 20);
    auto *F = Footer->Add<TfrxMemoView>();
    F->SetBounds(0, 0, 400, 20);
    // The total is known only once all rows are laid out, so the engine cannot fill it in while it
    // builds the first page.
    F->Text = QStringLiteral("Page [Page#] of [TotalPages#]");
    F->Font.Size = 8;
}

void FillRows(TfrxUserDataSet &DS)
{
    // The values of each row below must follow this order. Row 1 is "Row 1", 1 and 2 January 2026.
    DS.SetFields({QStringLiteral("Name"), QStringLiteral("AutoNo"), QStringLiteral("Card_Date")});
    for (int I = 1; I <= KRows; ++I)
        DS.AppendRow({QStringLiteral("Row %1").arg(I), I, QDate(2026, 1, 1).addDays(I)});
}

}  // namespace

// The three tests share the layout from BuildList and differ in data and output. Each has its own
// report and data set.
class TestReportList : public QObject {
    Q_OBJECT
private slots:
    void paginatesWithTitleHeaderAndFooter();
    void listToPdf();
    void emptyDataPrintsTitleAndFooterOnly();
};

void TestReportList::paginatesWithTitleHeaderAndFooter()
{
    TfrxReport R;
    const QStringList Cols{"Name", "AutoNo", "Card_Date"};
    BuildList(R, Cols);
    TfrxUserDataSet DS(QStringLiteral("frxDBDataset1"));
    FillRows(DS);
    // An arbitrary position away from the start, to see whether preparing puts it back after
    // walking through the rows.
    DS.SetRecNo(17);
    R.AddDataSet(&DS);
    R.Variables.SetValue(QStringLiteral("RecordCount"), QStringLiteral("'%1Record Found '").arg(KRows));
    QVERIFY(R.PrepareReport());
    QVERIFY2(R.PrepareErrors.isEmpty(), qPrintable(R.PrepareErrors.join('\n')));
    QCOMPARE(DS.RecNo(), 17);  // the caller's position is kept

    // Geometry the layout implies.
    const double Top = 5 * fr1mm, Bottom = (297 - 5) * fr1mm;
    const double FooterTop = Bottom - 20;
    // At 96 units to the inch the top is at 18.9 and the footer at 1083.6. The first page has
    // 964.7 left for rows, which makes 48 of them, and a later page 1044.7, which makes 52.
    const int FirstPageRows = int((FooterTop - Top - 80 - 20) / 20);
    const int OtherPageRows = int((FooterTop - Top - 20) / 20);
    // Division rounded up for the rows after page 1: (952 + 51) / 52 = 19, so 20 pages in all.
    const int Pages = 1 + (KRows - FirstPageRows + OtherPageRows - 1) / OtherPageRows;
    QCOMPARE(R.PreparedPageCount(), Pages);

    int NextRow = 1;
    for (int P = 0; P < R.PreparedPageCount(); ++P) {
        const TfrxPreparedPage &Page = R.PreparedPage(P);
        QCOMPARE(Page.PaperWidth, 210.0);
        QCOMPARE(Page.PaperHeight, 297.0);
        const QStringList Texts = Page.Texts();
        // Title on the first page only, with the record count.
        QCOMPARE(Texts.contains(QStringLiteral("Cards of Staff")), P == 0);
        QCOMPARE(Texts.contains(QStringLiteral("1000Record Found ")), P == 0);
        // The column header on every page, above the rows.
        double HeaderY = -1, FirstRowY = 1e9, LastRowBottom = 0, FooterY = -1;
        int Rows = 0;
        for (const auto &O : Page.Objects) {
            auto *M = dynamic_cast<TfrxMemoView *>(O.get());
            QVERIFY(M);
            if (M->Text == QLatin1String("Name"))
                HeaderY = M->Top;
            else if (M->DataField == QLatin1String("Name")) {
                // NextRow runs on across the pages, so a lost, repeated or misplaced row fails at
                // the first wrong one.
                QCOMPARE(M->PrintText, QStringLiteral("Row %1").arg(NextRow));
                ++NextRow;
                ++Rows;
                FirstRowY = std::min(FirstRowY, M->Top);
                LastRowBottom = std::max(LastRowBottom, M->Top + M->Height);
            } else if (M->DataField == QLatin1String("AutoNo")) {
                // The Name cell of the same row has already moved NextRow on. This relies on Name
                // standing before AutoNo in Cols.
                QCOMPARE(M->PrintText, QString::number(NextRow - 1));
            } else if (M->Text.startsWith(QLatin1String("Page "))) {
                // Text keeps the pattern with its brackets, while PrintText holds the filled
                // result.
                FooterY = M->Top;
                QCOMPARE(M->PrintText, QStringLiteral("Page %1 of %2").arg(P + 1).arg(Pages));
            }
        }
        QCOMPARE(HeaderY, P == 0 ? Top + 80 : Top);
        // The small tolerance allows for rounding when the band heights are added up.
        QVERIFY(FirstRowY >= HeaderY + 20 - 1e-6);
        QVERIFY(LastRowBottom <= FooterTop + 1e-6);  // rows never run into the footer
        QCOMPARE(FooterY, FooterTop);
        // The last page takes what is left: 1000 - 48 - 18 * 52 = 16 rows.
        QCOMPARE(Rows, P == 0 ? FirstPageRows : P == Pages - 1 ? KRows - FirstPageRows - (Pages - 2) * OtherPageRows
                                                               : OtherPageRows);
    }
    QCOMPARE(NextRow, KRows + 1);
}

// Exports the same list and checks the finished file for page count, paper size and the texts of
// the first and last page.
void TestReportList::listToPdf()
{
    TfrxReport R;
    BuildList(R, {"Name", "AutoNo", "Card_Date"});
    TfrxUserDataSet DS(QStringLiteral("frxDBDataset1"));
    FillRows(DS);
    R.AddDataSet(&DS);
    R.Variables.SetValue(QStringLiteral("RecordCount"), QStringLiteral("'1000Record Found '"));
    QVERIFY(R.PrepareReport());
    const QString Pdf = OutputDir() + QStringLiteral("/list-1000.pdf");
    QVERIFY(R.ExportToPDF(Pdf));
    QCOMPARE(PdfPageCount(Pdf), R.PreparedPageCount());
    const QSizeF S = PdfPageSize(Pdf, 1);
    // A4 in points of 1/72 inch: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9.
    QVERIFY(std::abs(S.width() - 595.3) < 1 && std::abs(S.height() - 841.9) < 1);
    const QString First = PdfText(Pdf, 1);
    QVERIFY(First.contains(QStringLiteral("Cards of Staff")));
    QVERIFY(First.contains(QStringLiteral("1000Record Found")));
    // The character after the 1 matters, since "Row 10" would also contain "Row 1".
    QVERIFY(First.contains(QStringLiteral("Row 1 ")) || First.contains(QStringLiteral("Row 1\n")));
    const QString Last = PdfText(Pdf, R.PreparedPageCount());
    QVERIFY(Last.contains(QStringLiteral("Row 1000")));
    QVERIFY(Last.contains(QStringLiteral("Name")));  // the header again
    // arg replaces both %1 with the same number, so this is the footer of the last page.
    QVERIFY(Last.contains(QStringLiteral("Page %1 of %1").arg(R.PreparedPageCount())));
    QVERIFY(!Last.contains(QStringLiteral("Cards of Staff")));
}

void TestReportList::emptyDataPrintsTitleAndFooterOnly()
{
    TfrxReport R;
    BuildList(R, {"Name"});
    // The data set has a field but no rows, so neither the master band nor the column header
    // prints.
    TfrxUserDataSet DS(QStringLiteral("frxDBDataset1"), {QStringLiteral("Name")});
    R.AddDataSet(&DS);
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 1);
    // The empty text in the middle is the record count memo, whose variable was not set in this
    // test.
    QCOMPARE(R.PreparedPage(0).Texts(), (QStringList{"Cards of Staff", "", "Page 1 of 1"}));
    // An unknown variable prints nothing and is reported.
    QVERIFY(R.PrepareErrors.join('\n').contains(QStringLiteral("RecordCount")));
}

QTEST_MAIN(TestReportList)
#include "tst_ReportList.moc"
