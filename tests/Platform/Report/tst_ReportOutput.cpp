// Output of prepared reports: printing keeps each page's paper and
// orientation, the embedded preview and the preview window show and page
// through them.
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"
#include "ReportTestUtil.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QSpinBox>
#include <QtTest>

using namespace ReportTest;

namespace {

// A landscape card page (85.6 x 54 mm, duplex) with one red box, then an A4
// portrait page whose band prints three records.
void Build(TfrxReport &R, TfrxUserDataSet &DS)
{
    R.Add<TfrxDataPage>();
    auto *Card = R.Add<TfrxReportPage>();
    Card->PaperSize = DMPAPER_USER;
    Card->Orientation = poLandscape;
    Card->PaperWidth = 85.6;
    Card->PaperHeight = 54;
    Card->Duplex = dmVertical;
    Card->LeftMargin = Card->RightMargin = Card->TopMargin = Card->BottomMargin = 0;
    auto *Box = Card->Add<TfrxShapeView>();
    Box->SetBounds(20, 20, 100, 60);
    Box->Color = clRed;
    auto *A4 = R.Add<TfrxReportPage>();
    auto *Band = A4->Add<TfrxMasterData>();
    Band->DataSetName = QStringLiteral("DS");
    Band->Height = 1000;  // one record per page
    auto *M = Band->Add<TfrxMemoView>();
    M->SetBounds(0, 0, 300, 30);
    M->Text = QStringLiteral("Record [Line#] of [DS.\"Name\"]");
    DS.SetFields({QStringLiteral("Name")});
    DS.AppendRow({QStringLiteral("Alpha")});
    DS.AppendRow({QStringLiteral("Beta")});
    R.AddDataSet(&DS);
}

}  // namespace

class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void printingKeepsEachPagesPaper();
    void embeddedPreviewShowsAndPages();
    void previewWindowNavigates();
    void previewOutlivesItsReport();
};

void TestReportOutput::printingKeepsEachPagesPaper()
{
    TfrxReport R;
    TfrxUserDataSet DS(QStringLiteral("DS"));
    Build(R, DS);
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 3);
    QCOMPARE(R.PreparedPage(2).Texts(), QStringList{"Record 2 of Beta"});
    QCOMPARE(R.PreparedPage(0).Duplex, dmVertical);  // PDF printers ignore duplex, so it is checked here
    QCOMPARE(R.PreparedPage(0).Orientation, poLandscape);

    const QString Pdf = OutputDir() + QStringLiteral("/printed.pdf");
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Pdf);
    QVERIFY(R.PrintTo(Printer));
    QCOMPARE(PdfPageCount(Pdf), 3);
    const QSizeF Card = PdfPageSize(Pdf, 1);
    QVERIFY2(std::abs(Card.width() - 85.6 / 25.4 * 72) < 1 && std::abs(Card.height() - 54 / 25.4 * 72) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(Card.width()).arg(Card.height())));
    const QSizeF A4 = PdfPageSize(Pdf, 2);
    QVERIFY(std::abs(A4.width() - 595.3) < 1 && std::abs(A4.height() - 841.9) < 1);
    QVERIFY(PdfText(Pdf, 3).contains(QStringLiteral("Record 2 of Beta")));
    // The card's box sits 20 units from the top-left corner, no margin added.
    QTemporaryDir Tmp;
    const QImage Img = PdfPageImage(Pdf, 1, 96, Tmp.path());
    QVERIFY(ColorShare(Img, QRect(22, 22, 96, 56), Qt::red, 20) > 0.95);
    QVERIFY(ColorShare(Img, QRect(0, 0, 18, 18), Qt::white, 5) > 0.99);

    // A page range prints only those pages.
    const QString Part = OutputDir() + QStringLiteral("/printed-part.pdf");
    QPrinter P2(QPrinter::HighResolution);
    P2.setOutputFormat(QPrinter::PdfFormat);
    P2.setOutputFileName(Part);
    QVERIFY(R.PrintTo(P2, 1, 1));
    QCOMPARE(PdfPageCount(Part), 1);
    QVERIFY(PdfText(Part).contains(QStringLiteral("Alpha")));

    // A hidden page does not print.
    R.ReportPages()[1]->Visible = false;
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 1);
}

void TestReportOutput::embeddedPreviewShowsAndPages()
{
    TfrxReport R;
    TfrxUserDataSet DS(QStringLiteral("DS"));
    Build(R, DS);
    QVERIFY(R.PrepareReport());
    TfrxPreview P;
    P.resize(600, 500);
    P.show();
    R.SetPreview(&P);
    R.ShowPreparedReport();  // goes to the attached preview, no window
    QCOMPARE(P.Report(), &R);
    QCOMPARE(P.PageCount(), 3);
    QCOMPARE(P.PageNo(), 0);
    QSignalSpy Changed(&P, &TfrxPreview::PageChanged);
    P.Next();
    P.Next();
    P.Next();  // stops at the last page
    QCOMPARE(P.PageNo(), 2);
    P.First();
    QCOMPARE(P.PageNo(), 0);
    QTest::keyClick(&P, Qt::Key_PageDown);
    QCOMPARE(P.PageNo(), 1);
    QTest::keyClick(&P, Qt::Key_End);
    QCOMPARE(P.PageNo(), 2);
    QTest::keyClick(&P, Qt::Key_Home);
    QCOMPARE(P.PageNo(), 0);
    QVERIFY(Changed.count() >= 3);

    P.SetZoom(1);
    QImage Shot = P.grab().toImage();
    QVERIFY(ColorShare(Shot, Shot.rect(), Qt::red, 20) > 0.01);  // the card's box is painted
    P.ZoomToPageWidth();
    QVERIFY(P.Zoom() > 1.5);  // an 86 mm card fills a 600 pixel wide view
    P.Last();
    P.ZoomToWholePage();
    QVERIFY(P.Zoom() < 1);    // A4 fits 500 pixels high
}

void TestReportOutput::previewWindowNavigates()
{
    TfrxReport R;
    TfrxUserDataSet DS(QStringLiteral("DS"));
    Build(R, DS);
    QVERIFY(R.PrepareReport());
    TfrxPreviewForm F(&R);
    F.show();
    auto *Box = F.findChild<QSpinBox *>();
    QVERIFY(Box);
    QCOMPARE(Box->maximum(), 3);
    Box->setValue(3);
    QCOMPARE(F.Preview()->PageNo(), 2);
    F.Preview()->First();
    QCOMPARE(Box->value(), 1);
    bool CountShown = false;
    for (QLabel *L : F.findChildren<QLabel *>())
        CountShown = CountShown || L->text() == QLatin1String("/ 3");
    QVERIFY(CountShown);
}

void TestReportOutput::previewOutlivesItsReport()
{
    TfrxPreview P;
    P.resize(300, 300);
    {
        TfrxReport R;
        TfrxUserDataSet DS(QStringLiteral("DS"));
        Build(R, DS);
        R.PrepareReport();
        R.SetPreview(&P);
        R.ShowPreparedReport();
        QCOMPARE(P.PageCount(), 3);
    }
    QCOMPARE(P.Report(), nullptr);
    QCOMPARE(P.PageCount(), 0);
    QVERIFY(!P.grab().isNull());
}

QTEST_MAIN(TestReportOutput)
#include "tst_ReportOutput.moc"
