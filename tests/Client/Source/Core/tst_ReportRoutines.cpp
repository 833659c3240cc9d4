// Loading report layouts with a printer, mirroring them for the right-to-left
// interface, and the log reports the program ships.
#include "Client/Source/Core/ReportRoutines.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Report/Report.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The path of a layout in the source tree. HV_SOURCE_DIR must be set, otherwise the path starts at
// the root and the layouts are not found.
QString ShippedReport(const QString &Name)
{
    return qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/Client/Resources/Reports/") + Name;
}

// Runs pdftotext, where "-" sends the text to standard output, and waits up to a minute. The KC
// normalization folds ligatures and presentation forms into plain letters, so the result compares
// with ordinary text. If the tool does not start, the text is empty and the searches in it fail.
QString PdfText(const QString &Pdf)
{
    QProcess P;
    P.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    P.waitForFinished(60000);
    return QString::fromUtf8(P.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The values of a row stand in the order of the field names. Remarks are numbered from 1, so
// "Remark 1" and the one numbered Rows mark the two ends of the data.
void FillLog(TfrxUserDataSet &DS, int Rows)
{
    DS.SetFields({"User_name", "Log_date", "Log_time", "Operation", "OP_Remarks", "Auto_No", "Table_Name"});
    for (int I = 1; I <= Rows; ++I)
        DS.AppendRow({QStringLiteral("admin"), 20261217, 11223344, QStringLiteral(" Print_Report"),
                      QStringLiteral("Remark %1").arg(I), I, QStringLiteral("Staff")});
}

}  // namespace

// init and cleanup run around every test, but FDir lasts for all of them, so a layout copied into
// it stays there for the tests that follow.
class TestReportRoutines : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadReportFileFindsTheFileAndPrinter();
    void loadReportFileFailsQuietly();
    void mirrorReportTurnsBandsAround();
    void shippedReports_data();
    void shippedReports();
    void englishLogMirrorsIntoTheArabicLayout();

private:
    QTemporaryDir FDir;
};

void TestReportRoutines::init()
{
    // ReportsPath() follows the program's file name, so it now leads to the Reports folder made
    // below, which must exist before a test writes a layout there.
    SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
    QDir().mkpath(FDir.filePath(QStringLiteral("Reports")));
    // The default printer is deliberately the second of the list, so that asking for the default
    // and asking for index 0 give different names.
    SetReportPrinterSource([] { return QStringList{"Card Printer", "Office Laser"}; },
                           [] { return QStringLiteral("Office Laser"); });
}

void TestReportRoutines::cleanup()
{
    SetReportPrinterSource(nullptr, nullptr);
    SetProgramFileName(QString());
}

void TestReportRoutines::loadReportFileFindsTheFileAndPrinter()
{
    QVERIFY(QFile::copy(ShippedReport(QStringLiteral("eUserLog.fr3")), ReportsPath() + QStringLiteral("eUserLog.fr3")));
    TfrxReport R;
    QVERIFY(LoadReportFile(R, QStringLiteral("eUserLog.fr3"), -1, false));
    QCOMPARE(R.PageCount(), 2);
    QCOMPARE(R.PrintOptions.Printer, QStringLiteral("Office Laser"));  // -1: the default printer
    QVERIFY(LoadReportFile(R, QStringLiteral("eUserLog.fr3"), 0, false));
    QCOMPARE(R.PrintOptions.Printer, QStringLiteral("Card Printer"));
    // With the last argument true the name is a full path; with false it is looked up in the
    // reports folder.
    QVERIFY(LoadReportFile(R, ShippedReport(QStringLiteral("RecordLog.fr3")), 1, true));
    QCOMPARE(R.PrintOptions.Printer, QStringLiteral("Office Laser"));
    // Two printers allow the indexes 0 and 1. The layout itself is there, so it is the index that
    // raises.
    QVERIFY_THROWS_EXCEPTION(EReportError, LoadReportFile(R, QStringLiteral("eUserLog.fr3"), 2, false));
}

void TestReportRoutines::loadReportFileFailsQuietly()
{
    TfrxReport R;
    // Index 5 would raise if the layout existed, so the missing file must be noticed before the
    // printer is looked up.
    QVERIFY(!LoadReportFile(R, QStringLiteral("Missing.fr3"), 5, false));  // no raise for the index either
    QVERIFY(!LoadReportFile(R, QString(), -1, false));  // a design without a name: the folder itself
    QFile Bad(ReportsPath() + QStringLiteral("Bad.fr3"));
    QVERIFY(Bad.open(QIODevice::WriteOnly));
    // Cut off inside a tag, so the XML cannot be parsed; the load returns false and leaves the
    // report without pages.
    Bad.write("<TfrxReport><TfrxReportPage");
    Bad.close();
    QVERIFY(!LoadReportFile(R, QStringLiteral("Bad.fr3"), -1, false));
    QCOMPARE(R.PageCount(), 0);
}

void TestReportRoutines::mirrorReportTurnsBandsAround()
{
    TfrxReport R;
    // A data page carries no printed bands, and its objects must keep their places.
    auto *Data = R.Add<TfrxDataPage>();
    auto *DataMemo = Data->Add<TfrxMemoView>();
    DataMemo->SetBounds(10, 0, 20, 10);
    auto *Page = R.Add<TfrxReportPage>();
    auto *OnPage = Page->Add<TfrxMemoView>();  // not on a band: stays
    OnPage->SetBounds(10, 0, 20, 10);
    auto *Band = Page->Add<TfrxMasterData>();
    Band->SetBounds(0, 0, 200, 20);

    struct TCase {
        TfrxHAlign Align;
        int Frame;
        TfrxHAlign WantAlign;
        int WantFrame;
    };
    // Left and right change places in both the alignment and the frame; centred and block text,
    // top and bottom lines stay. A frame of right and top becomes left and top, and one with both
    // sides looks the same afterwards.
    const TCase Cases[] = {
        {haLeft, ftLeft, haRight, ftRight},
        {haRight, ftRight | ftTop, haLeft, ftLeft | ftTop},
        {haCenter, ftLeft | ftRight, haCenter, ftLeft | ftRight},
        {haBlock, ftBottom, haBlock, ftBottom},
    };
    // Kept in the order of Cases, so that one index finds both a memo and what is expected of it.
    std::vector<TfrxMemoView *> Memos;
    for (const TCase &C : Cases) {
        auto *M = Band->Add<TfrxMemoView>();
        M->SetBounds(10, 0, 20, 20);
        M->HAlign = C.Align;
        M->Frame.Typ = C.Frame;
        Memos.push_back(M);
    }
    auto *Pic = Band->Add<TfrxPictureView>();
    Pic->SetBounds(0, 0, 50, 20);
    // A second page with a wider band shows that each object is mirrored within its own band and
    // not within one common width.
    auto *Page2 = R.Add<TfrxReportPage>();
    auto *Band2 = Page2->Add<TfrxPageFooter>();
    Band2->SetBounds(0, 0, 300, 20);
    auto *M2 = Band2->Add<TfrxMemoView>();
    M2->SetBounds(0, 0, 100, 20);

    MirrorReport(R);

    QCOMPARE(DataMemo->Left, 10.0);
    QCOMPARE(OnPage->Left, 10.0);
    QVERIFY(!OnPage->RTLReading);
    for (size_t I = 0; I < Memos.size(); ++I) {
        // The new left is the band's width less the old left and the object's width: 200 - 10 - 20
        // = 170. For the picture it is 200 - 0 - 50 = 150, and for the memo in the wider band 300
        // - 0 - 100 = 200.
        QCOMPARE(Memos[I]->Left, 170.0);
        QCOMPARE(Memos[I]->HAlign, Cases[I].WantAlign);
        QCOMPARE(Memos[I]->Frame.Typ, Cases[I].WantFrame);
        QVERIFY(Memos[I]->RTLReading);
        QCOMPARE(Memos[I]->GapX, 4.0);
    }
    QCOMPARE(Pic->Left, 150.0);
    QCOMPARE(M2->Left, 200.0);
}

void TestReportRoutines::shippedReports_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<QString>("Title");
    // An empty title means that the PDF is not searched for one; only the two English layouts name
    // theirs.
    QTest::newRow("UserLog") << "UserLog.fr3" << QString();
    QTest::newRow("eUserLog") << "eUserLog.fr3" << "User Log";
    QTest::newRow("RecordLog") << "RecordLog.fr3" << QString();
    QTest::newRow("eRecordLog") << "eRecordLog.fr3" << "Record Log";
}

void TestReportRoutines::shippedReports()
{
    QFETCH(QString, File);
    QFETCH(QString, Title);
    TfrxReport R;
    QVERIFY(LoadReportFile(R, ShippedReport(File), -1, true));
    // The layout finds its data by this name, so the data set below has to carry the same one.
    QCOMPARE(R.DataSetNames, QStringList{"frxDBDataset1"});
    TfrxUserDataSet DS(QStringLiteral("frxDBDataset1"));
    // Enough rows to run over the first page, so that the page break and the last page are tested
    // too.
    FillLog(DS, 120);
    R.AddDataSet(&DS);
    QVERIFY(R.PrepareReport());
    QVERIFY2(R.PrepareErrors.isEmpty(), qPrintable(R.PrepareErrors.join('\n')));
    QVERIFY(R.PreparedPageCount() >= 2);
    const QStringList First = R.PreparedPage(0).Texts();
    // The list is searched for whole texts: "Remark 10" would not pass for "Remark 1", and the
    // blank in front of Print_Report must survive.
    QVERIFY(First.contains(QStringLiteral("Remark 1")));
    QVERIFY(First.contains(QStringLiteral(" Print_Report")));
    QVERIFY(First.contains(QStringLiteral("admin")));
    QVERIFY(R.PreparedPage(R.PreparedPageCount() - 1).Texts().contains(QStringLiteral("Remark 120")));

    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("log.pdf"));
    QVERIFY(R.ExportToPDF(Pdf));
    const QString Text = PdfText(Pdf);
    QVERIFY(Text.contains(QStringLiteral("Remark 120")));
    if (!Title.isEmpty())
        QVERIFY(Text.contains(Title));

    // The writer gives the same bytes for what it read, every time.
    TfrxReport Again;
    // Compares the writer's output with itself after one reading, not with the bytes of the
    // shipped file.
    Again.LoadFromBytes(R.SaveToBytes());
    QCOMPARE(Again.SaveToBytes(), R.SaveToBytes());
}

void TestReportRoutines::englishLogMirrorsIntoTheArabicLayout()
{
    TfrxReport En, Ar;
    QVERIFY(LoadReportFile(En, ShippedReport(QStringLiteral("eUserLog.fr3")), -1, true));
    QVERIFY(LoadReportFile(Ar, ShippedReport(QStringLiteral("UserLog.fr3")), -1, true));
    // Only the English layout is turned; the Arabic one is the model it has to match.
    MirrorReport(En);
    for (const QString &Col : QStringList{"User_name", "Log_date", "Log_time", "Operation", "OP_Remarks"}) {
        // FindObject may give nothing or an object of another kind. The cast makes both null, and
        // the check below stops the test before the pointers are used.
        auto *E = dynamic_cast<TfrxMemoView *>(En.FindObject(QStringLiteral("D_") + Col));
        auto *A = dynamic_cast<TfrxMemoView *>(Ar.FindObject(QStringLiteral("D_") + Col));
        QVERIFY(E && A);
        // Two separately drawn layouts need not agree to the last fraction, so less than half a
        // unit of difference is accepted.
        QVERIFY2(std::abs(E->Left - A->Left) < 0.5, qPrintable(Col));
        QVERIFY(E->RTLReading);
        QCOMPARE(E->HAlign, A->HAlign);
    }
}

QTEST_MAIN(TestReportRoutines)
#include "tst_ReportRoutines.moc"
