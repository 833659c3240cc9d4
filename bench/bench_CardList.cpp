// The card-print list over N records with pictures (default 10,000), from a
// real halvero-server to PDF: the server builds the statement, the window
// fetches the rows, generates its layout, prepares the pages and prints them
// to a PDF file. Each run is a process of its own, so its peak memory is its
// own. Then glabels-3-batch merges the same rows (name, department, id and
// the same photo files) from CSV onto an A4 sheet of one-row labels, the
// nearest a general label tool comes to such a list.
#include "Client/Source/Cards/CardList/Rep_User_Table.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"
#include "Support/FieldList.h"
#include "GlabelsRun.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The hue repeats after 360 records, but the number drawn on top keeps the pictures apart: 1 and
// 361 share a colour and still differ.
QByteArray Photo(int I)
{
    QImage Img(120, 160, QImage::Format_RGB32);
    Img.fill(QColor::fromHsv(I % 360, 120, 200));
    QPainter P(&Img);
    P.drawText(Img.rect(), Qt::AlignCenter, QString::number(I));
    // The painter has to let go of the image before it is saved.
    P.end();
    QByteArray B;
    QBuffer Buf(&B);
    Buf.open(QIODevice::WriteOnly);
    Img.save(&Buf, "JPG", 80);
    return B;
}

// Linux reports ru_maxrss in KiB, hence the division. It is a high-water mark for the whole life
// of the process and never falls, so a later reading shows growth only where it passed the earlier
// peak.
long PeakMiB()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss / 1024;
}

int Ours(int N, const QString &PhotoDir)
{
    TMsgRecorder Msgs;
    TSecurityServer S;
    if (!S.Start()) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{"Name", 0, 50}, {"Dept", 0, 50}, {"Id", 0, 20}, {"Photo", 6, 250, true}}));
    if (!MethodAdminClient->CreateTableSchema("Staff", Schema, nullptr, 0))
        return 1;
    const int TableId = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Staff'").toInt();
    // Rows go in by the thousand: one change list stays well below the
    // server's request limit.
    for (int From = 1; From <= N; From += 1000) {
        // The condition 1=2 matches no row, so the data set opens with the columns alone and holds
        // just this batch's inserts. It is destroyed at the end of each pass. N = 2500 gives
        // batches 1 to 1000, 1001 to 2000 and 2001 to 2500.
        TClientDataSet Rows;
        OpenProviderDataSet(&Rows, "StaffEdit", "Select * from Staff where 1=2", QString(), true);
        for (int I = From; I < From + 1000 && I <= N; ++I) {
            Rows.Append();
            Rows.FieldByName("AutoNo")->SetAsInteger(I);
            // The same user id goes into the window's xUser_ID below.
            Rows.FieldByName("User_ID")->SetAsInteger(CurrentUserInfo.UserId);
            // Adding 100000 keeps the names equally long, from "Name 100001" on. Glabels builds
            // its names and departments by the same formulas, so change both together.
            Rows.FieldByName("Name")->SetAsString(QStringLiteral("Name %1").arg(100000 + I));
            Rows.FieldByName("Dept")->SetAsString(QStringLiteral("Dept %1").arg(I % 40));
            Rows.FieldByName("Id")->SetAsString(QString::number(I));
            QFile F(QStringLiteral("%1/p%2.jpg").arg(PhotoDir).arg(I));
            F.open(QIODevice::ReadOnly);
            Rows.FieldByName("Photo")->SetAsBytes(F.readAll());
            // Lies within the DateFrom to DateTo range the window is given below.
            Rows.FieldByName("Card_Date")->SetAsDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
            Rows.Post();
        }
        if (!ApplyProviderUpdates(&Rows, "StaffEdit", false))
            return 1;
    }
    // Taken after the rows are stored, so it includes the peak reached while loading them.
    const long Before = PeakMiB();
    // Declared before the window so that it outlives it: locals are destroyed in reverse order,
    // and W.Rep is handed a pointer to this preview.
    TfrxPreview Preview;
    TRepUserTable W(false);
    W.Rep->SetPreview(&Preview);
    W.xUser_ID->Set_Caption_e(QString::number(CurrentUserInfo.UserId));
    W.xUserName->setText(CurrentUserInfo.UserName);
    W.BuildFilterControls(TableId, "Staff", QString());
    // Dates are whole numbers made of the year, month and day digits.
    W.DateFrom = 20240101;
    W.DateTo = 20241231;
    QElapsedTimer T;
    T.start();
    W.PrintClick();
    // Read as soon as PrintClick returns, and the timer keeps running. The PDF share is therefore
    // the difference: a total of 5000 ms with 3000 ms here leaves 2000 ms for PrintTo.
    const qint64 Prepared = T.elapsed();
    const QString Pdf = S.Tmp.filePath(QStringLiteral("list.pdf"));
    QPrinter P(QPrinter::HighResolution);
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(Pdf);
    const bool Printed = W.Rep->PrintTo(P);
    const qint64 Ms = T.elapsed();
    std::printf("card-print list, %d records with pictures: %lld ms (fetch, layout and %d pages prepared %lld ms; PDF %lld ms), "
                "PDF %lld KiB, peak memory %ld MiB (%ld MiB before the print, rows on the server)\n",
                N, Ms, W.Rep->PreparedPageCount(), Prepared, Ms - Prepared, QFileInfo(Pdf).size() / 1024, PeakMiB(), Before);
    // Any message the window raised is printed with the figures, but the exit code depends on
    // PrintTo alone.
    if (!Msgs.Shown.isEmpty())
        std::printf("messages: %s\n", qPrintable(Msgs.LastText()));
    S.Stop();
    return Printed ? 0 : 1;
}

// Writes the rows as CSV, describes one row as a label and lets RunGlabels merge the two. The
// names in the CSV header are what the objects' field attributes refer to, so they must match.
void Glabels(int N, const QString &PhotoDir)
{
    QTemporaryDir Dir;
    QFile Csv(Dir.filePath(QStringLiteral("data.csv")));
    Csv.open(QIODevice::WriteOnly);
    Csv.write("Name,Dept,Id,Photo\n");
    // The marker %3 occurs twice and both are filled with I: record 41 becomes "Name 100041,Dept
    // 1,41," followed by the path of p41.jpg.
    for (int I = 1; I <= N; ++I)
        Csv.write(QStringLiteral("Name %1,Dept %2,%3,%4/p%3.jpg\n").arg(100000 + I).arg(I % 40).arg(I).arg(PhotoDir).toUtf8());
    // Closing flushes the rows to disk before another process reads the file.
    Csv.close();
    // One label per row, 52 rows on an A4 sheet (the list's rows are 20
    // units, 5.3 mm); four cells across 185 mm as the list's columns.
    QString Objects;
    // Text cells start at 0, 46.25 and 92.5 mm and the picture at 138.75 mm. Each is 46 mm wide,
    // so the last ends at 184.75 mm, just inside the 185 mm label.
    const char *Fields[] = {"Name", "Dept", "Id"};
    for (int K = 0; K < 3; ++K)
        Objects += QStringLiteral("<Object-text x=\"%1mm\" y=\"0mm\" w=\"46mm\" h=\"5.3mm\" justify=\"Right\" valign=\"Top\"%3>"
                                  "<Span color=\"0x000000ff\" font_family=\"DejaVu Sans\" font_size=\"8\" font_weight=\"Regular\""
                                  " font_italic=\"False\" line_spacing=\"1\"><Field name=\"%2\"/></Span></Object-text>")
                       .arg(K * 46.25)
                       .arg(QLatin1String(Fields[K]))
                       .arg(GlabelsAffine());
    Objects += QStringLiteral("<Object-image x=\"138.75mm\" y=\"0mm\" w=\"46mm\" h=\"5.3mm\" field=\"Photo\"%1/>").arg(GlabelsAffine());
    // The 52 rows of 5.3 mm take 275.6 mm; with the 10 mm top offset they end at 285.6 mm, within
    // A4's 297 mm.
    const TGlabelsRun G = RunGlabels(
        Dir.path(),
        QStringLiteral("<Template brand=\"User\" part=\"Row\" size=\"A4\" description=\"List row\"><Meta category=\"label\"/>"
                       "<Label-rectangle id=\"0\" width=\"185mm\" height=\"5.3mm\" round=\"0pt\" x_waste=\"0pt\" y_waste=\"0pt\">"
                       "<Markup-margin size=\"0pt\"/><Layout nx=\"1\" ny=\"52\" x0=\"12.5mm\" y0=\"10mm\" dx=\"185mm\" dy=\"5.3mm\"/>"
                       "</Label-rectangle></Template>"),
        Objects, Csv.fileName());
    if (!G.Installed) {
        std::printf("glabels-3-batch is not installed\n");
        return;
    }
    std::printf("glabels-3-batch, the same %d rows as one-row labels (%s pages): %.0f ms, PDF %lld KiB, peak memory %.0f MiB\n", N,
                qPrintable(G.Pages), G.Run.Wall * 1000, G.PdfKiB, G.Run.PeakMB);
}

} // namespace

// Plays two roles: started with "child" it measures the list, otherwise it makes the photos,
// starts itself as that child and then runs the glabels comparison.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    // Fills in a default only when the caller gave no directory. It needs the QApplication above
    // for the path, and the child process inherits the variable.
    if (qEnvironmentVariableIsEmpty("HV_BIN_DIR"))
        qputenv("HV_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    if (argc > 3 && QByteArray(argv[1]) == "child")
        return Ours(QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));
    const int N = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    // The directory is deleted with this object, so it has to live until both the child and
    // Glabels have read the photos.
    QTemporaryDir Photos;
    for (int I = 1; I <= N; ++I) {
        QFile F(QStringLiteral("%1/p%2.jpg").arg(Photos.path()).arg(I));
        F.open(QIODevice::WriteOnly);
        F.write(Photo(I));
    }
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedChannels);
    P.start(QCoreApplication::applicationFilePath(), {"child", QString::number(N), Photos.path()});
    // Waits without a time limit, as a large N can outlast Qt's default of 30 seconds. It also
    // keeps the two measurements from running at the same time.
    P.waitForFinished(-1);
    Glabels(N, Photos.path());
    return P.exitCode();
}
