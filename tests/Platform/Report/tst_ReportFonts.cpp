// Card and report texts keep the widths of the family their document names.
// The program draws its own forms' "Arial", "Tahoma" ... with one family that
// has Arabic (K11InstallFonts); a card's "Arial" text is measured and printed
// in Arial's metric-compatible family instead (Liberation Sans), so a text
// that fitted its box still does, and its Arabic letters come from a family
// that has them. Runs on the font set with Liberation (fonts/liberation_noto
// .conf) and fails when that set's families are missing.
#include "Library/K11/K11.h"
#include "Platform/Report/Report.h"
#include "ReportTestUtil.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace ReportTest;

namespace {

const QString Latin = QStringLiteral("Ali Hassan, Department of Records, Room 7B, 2026-12-31");
const QString Arabic = QStringLiteral("سارة أحمد");

// One memo of Text in Family at 10 pt, its width following its text.
TfrxMemoView *AddMemo(TfrxReportPage *Page, const QString &Family, const QString &Text, double Top)
{
    auto *M = Page->Add<TfrxMemoView>();
    M->SetBounds(10, Top, 50, 24);
    M->Font.Name = Family;
    M->Font.Size = 10;
    M->Text = Text;
    M->AutoWidth = true;
    M->WordWrap = false;
    return M;
}

TfrxReportPage *AddPage(TfrxReport &R)
{
    auto *Page = R.Add<TfrxReportPage>();
    Page->PaperSize = DMPAPER_USER;
    Page->PaperWidth = 200;
    Page->PaperHeight = 60;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    return Page;
}

// The 10 pt advance of Text in Family, in report units (96 dpi).
double Advance(const QString &Family, const QString &Text)
{
    QFont F(Family);
    F.setPointSizeF(10);
    QImage Dev(1, 1, QImage::Format_RGB32);
    Dev.setDotsPerMeterX(3780);
    Dev.setDotsPerMeterY(3780);
    return QFontMetricsF(F, &Dev).horizontalAdvance(Text);
}

} // namespace

class tst_ReportFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void namedFamiliesKeepTheirMetrics_data();
    void namedFamiliesKeepTheirMetrics();
    void arabicLettersComeFromAFamilyThatHasThem();
};

void tst_ReportFonts::initTestCase()
{
    const QStringList Installed = QFontDatabase::families();
    for (const char *F : {"DejaVu Sans", "Liberation Sans", "Liberation Serif", "Liberation Mono"})
        QVERIFY2(Installed.contains(QLatin1String(F)),
                 qPrintable(QStringLiteral("%1 is not in this font set (fonts-liberation2, FONTCONFIG_FILE=%2)")
                                .arg(QLatin1String(F), qEnvironmentVariable("FONTCONFIG_FILE"))));
    K11InstallFonts();
    // The program's forms keep their one family.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Arial"))).family(), QStringLiteral("DejaVu Sans"));
}

void tst_ReportFonts::namedFamiliesKeepTheirMetrics_data()
{
    QTest::addColumn<QString>("Named");
    QTest::addColumn<QString>("Drawn");
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
    QTest::newRow("arial, any case") << "ARIAL" << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New" << "Liberation Mono";
    // No metric twin: the program's family, as on its forms.
    QTest::newRow("Tahoma") << "Tahoma" << "DejaVu Sans";
    // An installed family is itself.
    QTest::newRow("DejaVu Serif") << "DejaVu Serif" << "DejaVu Serif";
}

void tst_ReportFonts::namedFamiliesKeepTheirMetrics()
{
    QFETCH(QString, Named);
    QFETCH(QString, Drawn);
    TfrxFont F;
    F.Name = Named;
    QCOMPARE(QFontInfo(FrxFontToQFont(F)).family(), Drawn);
    // Measured in that family while the card prepares ...
    TfrxReport R;
    AddMemo(AddPage(R), Named, Latin, 10);
    QVERIFY(R.PrepareReport());
    const double Width = R.PreparedPage(0).Objects[0]->Width;
    QVERIFY2(qAbs(Width - std::ceil(Advance(Drawn, Latin) + 4)) <= 1,
             qPrintable(QStringLiteral("%1 px, %2 in %3").arg(Width).arg(Advance(Drawn, Latin)).arg(Drawn)));
    if (Drawn.startsWith(QLatin1String("Liberation")))
        QVERIFY(qAbs(Width - std::ceil(Advance(QStringLiteral("DejaVu Sans"), Latin) + 4)) > 10);
    // ... and drawn in it on paper.
    QTemporaryDir Tmp;
    const QString Pdf = Tmp.filePath(QStringLiteral("fonts.pdf"));
    QVERIFY(R.ExportToPDF(Pdf));
    const QString Fonts = Run(QStringLiteral("pdffonts"), {Pdf});
    QVERIFY2(Fonts.contains(QString(Drawn).remove(u' ')), qPrintable(Fonts));
    QCOMPARE(PdfText(Pdf).simplified(), Latin);
}

void tst_ReportFonts::arabicLettersComeFromAFamilyThatHasThem()
{
    // An "Arial" memo holding a Latin and an Arabic text: the Latin one in
    // Liberation Sans, the Arabic letters (which it lacks) in DejaVu Sans.
    TfrxReport R;
    TfrxReportPage *Page = AddPage(R);
    AddMemo(Page, QStringLiteral("Arial"), Latin, 10);
    TfrxMemoView *A = AddMemo(Page, QStringLiteral("Arial"), Arabic, 40);
    A->RTLReading = true;
    QVERIFY(R.PrepareReport());
    QVERIFY2(qAbs(R.PreparedPage(0).Objects[1]->Width - std::ceil(Advance(QStringLiteral("DejaVu Sans"), Arabic) + 4)) <= 1,
             qPrintable(QString::number(R.PreparedPage(0).Objects[1]->Width)));
    QTemporaryDir Tmp;
    const QString Pdf = Tmp.filePath(QStringLiteral("arabic.pdf"));
    QVERIFY(R.ExportToPDF(Pdf));
    const QString Fonts = Run(QStringLiteral("pdffonts"), {Pdf});
    QVERIFY2(Fonts.contains(QStringLiteral("LiberationSans")) && Fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(Fonts));
    const QString Text = PdfText(Pdf);
    QVERIFY2(Text.contains(QChar(0x0633)) && Text.contains(QChar(0x062D)), qPrintable(Text));  // seen, haa
    const QImage Img = PdfPageImage(Pdf, 1, 150, Tmp.path());
    QVERIFY(InkShare(Img, QRect(0, int(40 * 150 / 96.0), Img.width(), int(24 * 150 / 96.0))) > 0.005);
}

int main(int argc, char **argv)
{
    QApplication App(argc, argv);
    tst_ReportFonts T;
    return QTest::qExec(&T, argc, argv);
}

#include "tst_ReportFonts.moc"
