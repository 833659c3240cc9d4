// Report engine benchmarks: one two-sided card prepared and rendered at
// 300 dpi, and a 1,000-row list report prepared and written to PDF.
#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"

#include <QBuffer>
#include <QDate>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Makes the picture for the card's PImage field: a colour pattern wrapped at 256, returned as JPEG
// bytes. The pixel at 299, 399 gets red 43, green 143 and blue 5, since 299 * 399 = 119301 leaves
// 5.
QByteArray Photo()
{
    QImage Img(300, 400, QImage::Format_RGB32);
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            Img.setPixel(X, Y, qRgb(X % 256, Y % 256, (X * Y) % 256));
    QByteArray Data;
    QBuffer B(&Data);
    B.open(QIODevice::WriteOnly);
    Img.save(&B, "JPG");
    return Data;
}

// Fills R with a data page and then two report pages, front first, which the benchmark renders as
// pages 0 and 1. The objects refer to "dbTable" by name, so the caller must add a dataset of that
// name before preparing the report.
void BuildCard(TfrxReport &R)
{
    R.Add<TfrxDataPage>();
    for (int Side = 0; Side < 2; ++Side) {
        auto *Page = R.Add<TfrxReportPage>();
        Page->PaperSize = DMPAPER_USER;
        Page->Orientation = poLandscape;
        // The paper is scaled from the same 324 x 205 that the band's bounds use, giving 92.016 x
        // 58.22. Change both places together.
        Page->PaperWidth = 324 * 0.284;
        Page->PaperHeight = 205 * 0.284;
        Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
        auto *Band = Page->Add<TfrxMasterData>();
        Band->DataSetName = QStringLiteral("dbTable");
        Band->SetBounds(0, 0, 324, 205);
        auto *Photo = Band->Add<TfrxPictureView>();
        Photo->DataField = QStringLiteral("PImage");
        Photo->DataSetName = QStringLiteral("dbTable");
        Photo->SetBounds(8, 8, 80, 100);
        Photo->HightQuality = true;
        for (int I = 0; I < 4; ++I) {
            auto *M = Band->Add<TfrxMemoView>();
            // The tops are 10, 35, 60 and 85, so memos 22 high leave a gap of 3.
            M->SetBounds(100, 10 + I * 25, 200, 22);
            M->DataSetName = QStringLiteral("dbTable");
            M->DataField = I % 2 ? QStringLiteral("Name") : QStringLiteral("Id");
            M->Font.Size = 11;
            M->Frame.Typ = ftBottom;
        }
        // The front alone gets the QR code. It starts at x 230, clear of the bar code on both
        // sides, which ends at 210.
        if (Side == 0) {
            auto *QR = Band->Add<TfrxQRcode>();
            QR->SetBounds(230, 110, 80, 80);
            QR->Text = QStringLiteral("EMP-000123;Sara Ahmed;2026-12-31");
        }
        auto *Bar = Band->Add<TfrxBarCodeView>();
        Bar->BarType = bcCode128B;
        Bar->SetBounds(10, 130, 200, 50);
        Bar->Text = QStringLiteral("EMP-000123");
    }
}

void BM_CardAt300Dpi(benchmark::State &State)
{
    TfrxReport R;
    BuildCard(R);
    TfrxUserDataSet DS(QStringLiteral("dbTable"), {"Id", "Name", "PImage"});
    DS.SetBlobField(QStringLiteral("PImage"));
    DS.AppendRow({QStringLiteral("EMP-000123"), QStringLiteral("Sara Ahmed"), Photo()});
    // The range begins and ends at the current record, so one card is printed.
    DS.RangeBegin = TfrxDataSet::rbCurrent;
    DS.RangeEnd = TfrxDataSet::reCurrent;
    R.AddDataSet(&DS);
    for (auto _ : State) {
        // Preparing is part of the measured time, along with both renders; building the layout and
        // the photo is not.
        R.PrepareReport();
        QImage Front = R.RenderPage(0, 300);
        QImage Back = R.RenderPage(1, 300);
        benchmark::DoNotOptimize(Front.constBits());
        benchmark::DoNotOptimize(Back.constBits());
    }
}
BENCHMARK(BM_CardAt300Dpi)->Unit(benchmark::kMillisecond);

void BM_List1000ToPdf(benchmark::State &State)
{
    TfrxReport R;
    R.Add<TfrxDataPage>();
    auto *Page = R.Add<TfrxReportPage>();
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 5;
    auto *Title = Page->Add<TfrxReportTitle>();
    Title->Height = 80;
    Title->Add<TfrxMemoView>()->Text = QStringLiteral("[RecordCount]");
    Title->Object(0)->SetBounds(0, 40, 300, 40);
    auto *Header = Page->Add<TfrxHeader>();
    Header->Height = 20;
    Header->ReprintOnNewPage = true;
    auto *Master = Page->Add<TfrxMasterData>();
    Master->Height = 20;
    Master->DataSetName = QStringLiteral("frxDBDataset1");
    const QStringList Cols{"AutoNo", "Name", "Card_Date", "Dept"};
    for (int I = 0; I < Cols.size(); ++I) {
        auto *H = Header->Add<TfrxMemoView>();
        // Header and data cells share the same left edges, 0, 175, 350 and 525, so names stand
        // over their values.
        H->SetBounds(I * 175, 0, 175, 20);
        H->Text = Cols[I];
        H->Color = clYellow;
        H->Frame.Typ = 15;
        auto *D = Master->Add<TfrxMemoView>();
        D->SetBounds(I * 175, 0, 175, 20);
        D->DataField = Cols[I];
        D->DataSetName = QStringLiteral("frxDBDataset1");
        D->HAlign = haRight;
        D->Frame.Typ = 15;
    }
    auto *Footer = Page->Add<TfrxPageFooter>();
    Footer->Height = 20;
    Footer->Add<TfrxMemoView>()->Text = QStringLiteral("Page [Page#] of [TotalPages#]");
    Footer->Object(0)->SetBounds(0, 0, 400, 20);
    // Cols names the dataset's fields and also binds the data memos, so the values of each
    // appended row must follow its order.
    TfrxUserDataSet DS(QStringLiteral("frxDBDataset1"), Cols);
    for (int I = 1; I <= 1000; ++I)
        DS.AppendRow({I, QStringLiteral("Employee number %1").arg(I), QDate(2026, 1, 1).addDays(I % 365),
                      QStringLiteral("Records")});
    R.AddDataSet(&DS);
    // The value carries its own single quotes, as a string constant in an expression does. The
    // 1000 is typed in, so it must change with the row loop.
    R.Variables.SetValue(QStringLiteral("RecordCount"), QStringLiteral("'1000Record Found '"));
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("list.pdf"));
    for (auto _ : State) {
        R.PrepareReport();
        R.ExportToPDF(Pdf);
    }
    // Read after the loop, so it counts the pages of the last pass.
    State.counters["pages"] = R.PreparedPageCount();
}
BENCHMARK(BM_List1000ToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QGuiApplication is constructed, so this must come first.
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
