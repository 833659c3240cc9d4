// Card printing from records: N two-sided cards (a photo, a QR code, five
// text fields, a barcode on the back) printed to PDF through a real
// halvero-server, each card asked for and counted by the server. Run as
// "bench_CardPrint" it measures 100 and 1,000 cards, each in a process of
// its own, and prints the time and the peak memory of each run; then, when
// glabels-3-batch is installed, the time it takes to merge the same 1,000
// records from CSV onto a label with a photo, five fields and a barcode.
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/CardPrint.h"
#include "Client/Source/Cards/CardTestSupport.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "GlabelsRun.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// A plain colour without a number, so the bytes repeat every 360 records: 1 and 361 get the same
// picture.
QByteArray Photo(int I)
{
    QImage Img(300, 400, QImage::Format_RGB32);
    Img.fill(QColor::fromHsv(I % 360, 120, 200));
    QByteArray B;
    QBuffer Buf(&B);
    Buf.open(QIODevice::WriteOnly);
    Img.save(&Buf, "JPG", 85);
    return B;
}

// Adds the barcode type where the object is a barcode; other kinds stay as CardObject returned
// them.
TObject_Data Object(const char *Kind, const QString &Fields, bool Back, int L, int T, int W, int H)
{
    TObject_Data D = CardObject(Kind, Fields, Back, L, T, W, H);
    if (D.KindIs("Barcode"))
        D.BarcodeType = QStringLiteral("bcCode128B");
    return D;
}

// Measures one run of N cards in a process of its own: it creates the table, stores the records
// and the card design, reads the records back and then times PrintCards alone. The result becomes
// the exit code.
int Child(int N)
{
    TMsgRecorder Msgs;
    TSecurityServer S;
    if (!S.Start()) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    // The table's columns as a data packet written by hand, one ROW element for each column. The
    // METADATA part declares the attributes those elements may use, so a new attribute has to be
    // added in both places.
    QByteArray Packet = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                        "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
                        "<FIELD attrname=\"Duplicate\" fieldtype=\"i2\"/><FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"
                        "<FIELD attrname=\"FSize\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                        "<ROW Field_id=\"1\" Data_type=\"7\" Duplicate=\"0\" Field_name=\"AutoNo\" FSize=\"250\"/>";
    // One list drives the text columns, the values in each record and the text objects on the
    // card.
    const QStringList Texts = {"Name", "Job", "Dept", "Nation", "Id"};
    // The text columns take the ids 2 to 6. The ones after them are fixed at 9, 10 and 11, so
    // there is room for two more texts before an id would be used twice.
    int F = 2;
    for (const QString &T : Texts)
        Packet += QStringLiteral("<ROW Field_id=\"%1\" Data_type=\"0\" Duplicate=\"1\" Field_name=\"%2\" FSize=\"50\"/>").arg(F++).arg(T).toUtf8();
    Packet += "<ROW Field_id=\"9\" Data_type=\"6\" Duplicate=\"1\" Field_name=\"Photo\" FSize=\"250\"/>"
              "<ROW Field_id=\"10\" Data_type=\"2\" Duplicate=\"1\" Field_name=\"Exp_date\" FSize=\"250\"/>"
              "<ROW Field_id=\"11\" Data_type=\"1\" Duplicate=\"1\" Field_name=\"Print_count\" FSize=\"250\"/></ROWDATA></DATAPACKET>";
    auto *Schema = new QBuffer;
    Schema->setData(Packet);
    if (!MethodAdminClient->CreateTableSchema("Staff", Schema, nullptr, 0))
        return 1;
    const int TableId = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Staff'").toInt();
    TClientDataSet Rows;
    // All N records collect in this one data set and go to the server in a single change list, so
    // the request grows with N and with the size of the photos.
    OpenProviderDataSet(&Rows, "GeneralTable", "Select * from Staff", QString(), true);
    for (int I = 1; I <= N; ++I) {
        Rows.Append();
        Rows.FieldByName("AutoNo")->SetAsInteger(I);
        // The column's own name is part of the value, as in "Job 100001", so a printed text shows
        // which field it came from.
        for (const QString &T : Texts)
            Rows.FieldByName(T)->SetAsString(QStringLiteral("%1 %2").arg(T).arg(100000 + I));
        Rows.FieldByName("Photo")->SetAsBytes(Photo(I));
        Rows.FieldByName("Print_count")->SetAsInteger(0);
        Rows.Post();
    }
    if (!ApplyProviderUpdates(&Rows, "GeneralTable", false))
        return 1;
    TfrxReport R;
    TCardSides Sides;
    Sides.DuplexType = 1;
    // The front holds the photo, ending at 85 across, and the QR code, starting at 90 down. The
    // barcode is on the back and ends at 100 down.
    QList<TObject_Data> Objects = {Object("image", "Photo", false, 5, 5, 80, 100), Object("QRBarcode", "Name|Id", false, 200, 90, 110, 110),
                                   Object("Barcode", "Id", true, 20, 20, 280, 80)};
    // The first three texts go on the front at Top 10, 32 and 54, to the right of the photo and
    // above the QR code. The last two go on the back at 110 and 132, where the added 100 puts them
    // below the barcode.
    for (int I = 0; I < Texts.size(); ++I)
        Objects << Object("Text", Texts[I], I >= 3, 95, 10 + 22 * (I % 3) + (I >= 3 ? 100 : 0), 200, 20);
    BuildCardReport(R, Sides, Objects);
    // The finished report is turned into bytes once, and both the stored design and its checksum
    // come from this same array.
    const QByteArray Doc = R.SaveToBytes();
    TClientDataSet Designs;
    OpenProviderDataSet(&Designs, "General_Table_FormRep",
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(TableId), QString(), true);
    Designs.Append();
    Designs.FieldByName("Table_id")->SetAsInteger(TableId);
    Designs.FieldByName("Rep_ID")->SetAsInteger(1);
    Designs.FieldByName("Report_Name")->SetAsString("Staff card");
    Designs.FieldByName("Report")->SetAsBytes(Doc);
    // Must be computed over exactly the bytes stored in Report. The cast keeps the 32 bits but
    // makes the upper half of the range negative: 0xFFFFFFFF is stored as -1.
    Designs.FieldByName("Report_CRC")->SetAsInteger(qint32(Crc32Of(Doc)));
    Designs.Post();
    if (!ApplyProviderUpdates(&Designs, "General_Table_FormRep", false))
        return 1;
    TClientDataSet Records;
    // Reads the records back from the server instead of reusing the data set that inserted them;
    // the sort by AutoNo fixes the order of the bookmarks.
    OpenProviderDataSet(&Records, "GeneralTable", "Select * from Staff order by AutoNo", QString(), true);
    // Bookmarks are valid for the data set they came from, so this list and Records are passed to
    // PrintCards together.
    QList<TBookmark> All;
    for (Records.First(); !Records.Eof(); Records.Next())
        All << Records.GetBookmark();
    TCardPrintOptions O;
    O.TableId = TableId;
    O.TableName = "Staff";
    O.PdfFile = S.Tmp.filePath("cards.pdf");
    // This peak covers everything done so far, including making the photos and storing the rows.
    rusage Before{};
    getrusage(RUSAGE_SELF, &Before);
    QElapsedTimer T;
    T.start();
    // The timer encloses this call only; setting up the table, the design and the bookmarks is
    // left out.
    const TCardPrintResult Res = PrintCards(Designs, Records, All, O);
    const qint64 Ms = T.elapsed();
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    // The records (with their photos) are in memory before the run starts;
    // what the run itself adds is the second figure.
    std::printf("%d cards: %lld ms (%.2f ms a card), printed %d, PDF %lld KiB, peak memory %ld MiB (%ld MiB before the run)\n",
                N, Ms, double(Ms) / N, Res.Printed, QFileInfo(O.PdfFile).size() / 1024, U.ru_maxrss / 1024,
                Before.ru_maxrss / 1024);
    S.Stop();
    // A run counts as successful only when the number of printed cards equals N.
    return Res.Printed == N ? 0 : 1;
}

} // namespace

// glabels-3-batch on N records.
void Glabels(int N)
{
    QTemporaryDir Dir;
    // Same size and JPEG quality as Photo, but a single picture serves all records.
    QImage Img(300, 400, QImage::Format_RGB32);
    Img.fill(QColor(0x88, 0xaa, 0xcc));
    const QString Jpg = Dir.filePath(QStringLiteral("p.jpg"));
    Img.save(Jpg, "JPG", 85);
    const QStringList Texts = {"Name", "Job", "Dept", "Nation", "Id"};
    QFile Csv(Dir.filePath(QStringLiteral("data.csv")));
    Csv.open(QIODevice::WriteOnly);
    Csv.write("Name,Job,Dept,Nation,Id,Photo\n");
    // Each record gets a path of its own that links to the one JPEG, so the merge meets N
    // different file names while the disk holds one picture.
    for (int I = 1; I <= N; ++I) {
        const QString Photo = Dir.filePath(QStringLiteral("p%1.jpg").arg(I));
        QFile::link(Jpg, Photo);
        // The first arg fills every %1, so record 1 reads "Name 100001,Job 100001" and so on, with
        // the bare number as its Id.
        Csv.write(QStringLiteral("Name %1,Job %1,Dept %1,Nation %1,%1,%2\n").arg(100000 + I).arg(Photo).toUtf8());
    }
    // Closed before the merge so that the other process finds all rows on disk.
    Csv.close();
    const QString Affine = GlabelsAffine();
    // The photo reaches 23 mm across, and the texts start at 27 mm. Their tops run from 2 to 26 mm
    // in steps of 6, so the last ends at 31 mm, above the barcode at 35 mm.
    QString Objects = QStringLiteral("<Object-image x=\"1mm\" y=\"1mm\" w=\"22mm\" h=\"28mm\" field=\"Photo\"%1/>").arg(Affine);
    for (int K = 0; K < Texts.size(); ++K)
        Objects += QStringLiteral("<Object-text x=\"27mm\" y=\"%1mm\" w=\"60mm\" h=\"5mm\" justify=\"Left\" valign=\"Top\"%3>"
                                  "<Span color=\"0x000000ff\" font_family=\"DejaVu Sans\" font_size=\"10\" font_weight=\"Regular\""
                                  " font_italic=\"False\" line_spacing=\"1\"><Field name=\"%2\"/></Span></Object-text>")
                       .arg(2 + 6 * K)
                       .arg(Texts[K])
                       .arg(Affine);
    Objects += QStringLiteral("<Object-barcode x=\"5mm\" y=\"35mm\" w=\"80mm\" h=\"20mm\" backend=\"gnu-barcode\" style=\"Code128\""
                              " text=\"True\" checksum=\"True\" color=\"0x000000ff\" field=\"Id\"%1/>").arg(Affine);
    // The page is as large as the label, and the layout of one by one puts a single label on each
    // page.
    const TGlabelsRun G = RunGlabels(
        Dir.path(),
        QStringLiteral("<Template brand=\"User\" part=\"Card\" size=\"Other\" width=\"92mm\" height=\"58.2mm\" description=\"Card\">"
                       "<Meta category=\"card\"/><Label-rectangle id=\"0\" width=\"92mm\" height=\"58.2mm\" round=\"0pt\""
                       " x_waste=\"0pt\" y_waste=\"0pt\"><Markup-margin size=\"0pt\"/><Layout nx=\"1\" ny=\"1\" x0=\"0pt\""
                       " y0=\"0pt\" dx=\"92mm\" dy=\"58.2mm\"/></Label-rectangle></Template>"),
        Objects, Csv.fileName());
    if (!G.Installed) {
        std::printf("glabels-3-batch is not installed\n");
        return;
    }
    // Wall is in seconds: 2.5 s for 1000 labels prints as 2500 ms and 2.50 ms a label.
    std::printf("glabels-3-batch, %d one-sided labels (%s pages): %.0f ms (%.2f ms a label), peak memory %.0f MiB\n", N,
                qPrintable(G.Pages), G.Run.Wall * 1000, G.Run.Wall * 1000 / N, G.Run.PeakMB);
}

// Without arguments it starts itself once for each card count; with "child" and a count it runs
// that one measurement and exits.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    // Set before any child starts, since the children inherit the environment.
    if (qEnvironmentVariableIsEmpty("HV_BIN_DIR"))
        qputenv("HV_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    if (argc > 2 && QByteArray(argv[1]) == "child")
        return Child(QByteArray(argv[2]).toInt());
    for (int N : {100, 1000}) {
        QProcess P;
        // Passes the child's output straight through, so its figures appear among this process's
        // own.
        P.setProcessChannelMode(QProcess::ForwardedChannels);
        P.start(QCoreApplication::applicationFilePath(), {"child", QString::number(N)});
        P.waitForFinished(-1);
    }
    // The count matches the larger of the two runs above, so change them together to keep the
    // figures comparable.
    Glabels(1000);
    return 0;
}
