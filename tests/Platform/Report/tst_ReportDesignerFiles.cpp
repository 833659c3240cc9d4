// Documents as the report designer writes them (CRLF lines, its own header
// attributes, pictures in its streamed form, Windows code page bytes, its
// settings after the report), built here byte for byte, and what the engine
// does with the parts it does not print.
#include "Platform/Report/Report.h"
#include "ReportTestUtil.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>
#include <QtEndian>

using ReportTest::ColorShare;
using ReportTest::PngOf;

namespace {

// Four bytes with the lowest first, whatever the host's byte order; 66 becomes 42 00 00 00. The
// streamed length fields below are built with it.
QByteArray Le32(quint32 V)
{
    QByteArray B(4, '\0');
    qToLittleEndian(V, B.data());
    return B;
}

// Encodes a solid red 8 x 6 image into memory, so the tests need no picture files. Format is a Qt
// image format name such as "PNG", "BMP" or "JPG"; quality 100 keeps the JPEG's loss small.
QByteArray ImageBytes(const char *Format)
{
    QImage Img(8, 6, QImage::Format_RGB32);
    Img.fill(Qt::red);
    QByteArray Data;
    QBuffer B(&Data);
    B.open(QIODevice::WriteOnly);
    Img.save(&B, Format, 100);
    return Data;
}

// A 1 x 1 GIF whose one pixel is palette entry 0, red.
QByteArray RedGif()
{
    static const unsigned char Bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0, 0x3B};
    // The explicit length matters: the array holds zero bytes, and a QByteArray built from the
    // pointer alone would end at the first one.
    return QByteArray(reinterpret_cast<const char *>(Bytes), sizeof Bytes);
}

// One length byte followed by the characters, with no terminator: "TPNGObject" becomes 0A and ten
// letters, 11 bytes in all. The length has to fit that single byte, so S may hold at most 255
// bytes.
QByteArray ShortString(const QByteArray &S)
{
    return char(S.size()) + S;
}

// The binary property the designer streams for a picture: the property name,
// the binary value's type byte and its length, then the graphic class's data.
QByteArray DataProperty(const QByteArray &Graphic)
{
    // The length counts everything in Graphic, the class name included. For a TPNGObject picture
    // it is the PNG's size plus 11, for a sized TBitmap the BMP's size plus 8 for the name and 4
    // for the inner length.
    return ShortString("Data") + '\x0A' + Le32(quint32(Graphic.size())) + Graphic;
}

// A page with one picture filling a 100 x 80 box at (20, 20).
QByteArray DesignerDocument(const QByteArray &PropData, const QByteArray &After = QByteArray())
{
    QByteArray D =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
        "<TfrxReport Version=\"4.9\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Reports\" "
        "PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"Default\" "
        "PrintOptions.PrintOnSheet=\"0\" ReportOptions.CreateDate=\"40452.5\" ReportOptions.LastChange=\"40460.25\" "
        "ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\r\n"
        "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\r\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"80\" PaperSize=\"256\" LeftMargin=\"0\" "
        "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" ColumnWidth=\"0\" ColumnPositions.Text=\"\" "
        "HGuides.Text=\"\" VGuides.Text=\"\">\r\n"
        "    <TfrxPictureView Name=\"Picture1\" Left=\"20\" Top=\"20\" Width=\"100\" Height=\"80\" "
        "ShowHint=\"False\" KeepAspectRatio=\"False\" Picture.PropData=\"";
    // The bytes go into the attribute as uppercase hex digits. The round trip test looks for the
    // same uppercase string in the saved document, so both places must keep the same form.
    D += PropData.toHex().toUpper();
    D += "\" HightQuality=\"False\"/>\r\n  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    D += After;
    return D;
}

// Wraps Objects in a report with a data page and one 210 x 297 page. The bytes go in unchanged:
// callers must escape markup in attribute values themselves, and may pass bytes that are not valid
// UTF-8. After lands behind the closing report tag, outside the root element.
QByteArray MemoDocument(const QByteArray &Objects, const QByteArray &After = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"4.9\">\r\n"
           "  <TfrxDataPage Name=\"Data\"/>\r\n"
           "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\r\n" +
           Objects + "  </TfrxReportPage>\r\n</TfrxReport>\r\n" + After;
}

// True when an entry contains Part; the match is case sensitive and may sit anywhere in the entry.
// The tests can therefore check the telling words without fixing the whole message.
bool ListsError(const TfrxReport &R, const QString &Part)
{
    for (const QString &E : R.PrepareErrors)
        if (E.contains(Part))
            return true;
    return false;
}

}  // namespace

// Qt Test runs each private slot as a test, except the one ending in _data, which supplies rows to
// the slot of the same name. The tests share no members: each builds its own document and report,
// so they can run alone or in any order.
class TestReportDesignerFiles : public QObject {
    Q_OBJECT
private slots:
    void picturesInTheDesignersStreamedForm_data();
    void picturesInTheDesignersStreamedForm();
    void windowsCodePageBytesInAUtf8File();
    void settingsAfterTheReportAreIgnored();
    void pictureThatFailedAtLoadIsAPreparationError();
    void partsThatDoNotPrintAreListed();
    void groupsPrintAroundTheirRecords();
};

// Each row is one way of wrapping a red picture, from the full property down to a bare class name.
// In the length-only row the 11 added to the PNG's size is the class name's share, one length byte
// plus ten letters; a different class name there needs a different number.
void TestReportDesignerFiles::picturesInTheDesignersStreamedForm_data()
{
    // The column's name and type must match the QFETCH in the test, or the fetch fails at run
    // time.
    QTest::addColumn<QByteArray>("PropData");
    const QByteArray Png = ImageBytes("PNG"), Bmp = ImageBytes("BMP"), Jpeg = ImageBytes("JPG");
    QTest::newRow("PNG (TPNGObject)") << DataProperty(ShortString("TPNGObject") + Png);
    QTest::newRow("PNG (TPngImage)") << DataProperty(ShortString("TPngImage") + Png);
    QTest::newRow("BMP (TBitmap, sized)") << DataProperty(ShortString("TBitmap") + Le32(quint32(Bmp.size())) + Bmp);
    QTest::newRow("JPEG (TJPEGImage, sized)")
        << DataProperty(ShortString("TJPEGImage") + Le32(quint32(Jpeg.size())) + Jpeg);
    QTest::newRow("GIF (TGIFImage)") << DataProperty(ShortString("TGIFImage") + RedGif());
    // Without the value's type byte: the length follows the name at once.
    QTest::newRow("PNG, length only") << ShortString("Data") + Le32(quint32(Png.size() + 11)) +
                                             ShortString("TPNGObject") + Png;
    // Older files: the class name alone.
    QTest::newRow("PNG, class name only") << ShortString("TPngImage") + Png;
    QTest::newRow("BMP, class name and size") << ShortString("TBitmap") + Le32(quint32(Bmp.size())) + Bmp;
}

// Runs once per row, taking the picture from load through save and preparation to the rendered PDF
// page. A failed check leaves the function at once, so later steps can rely on earlier ones.
void TestReportDesignerFiles::picturesInTheDesignersStreamedForm()
{
    QFETCH(QByteArray, PropData);
    TfrxReport R;
    R.LoadFromBytes(DesignerDocument(PropData));
    // A form the loader reads only with a complaint fails here, even if the picture appears.
    QCOMPARE(R.LoadWarnings, QStringList());
    // The cast gives null both when the object is missing and when it has another class, so the
    // next check covers both before Pic is used.
    auto *Pic = dynamic_cast<TfrxPictureView *>(R.FindObject(QStringLiteral("Picture1")));
    QVERIFY(Pic && Pic->HasPicture());
    // Asks for a share of the area and not for equal pixels, because the rows include JPEG, which
    // does not keep colours exactly.
    QVERIFY(ColorShare(Pic->Picture(), Pic->Picture().rect(), Qt::red) > 0.9);
    // Written back exactly as read.
    QVERIFY(R.SaveToBytes().contains(PropData.toHex().toUpper()));

    // The logo shows in the PDF.
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PrepareErrors, QStringList());
    // The directory and the PDF in it are removed when Dir goes out of scope, so the page must be
    // rendered before the function ends.
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("logo.pdf"));
    QVERIFY(R.ExportToPDF(Pdf));
    const QImage Page = ReportTest::PdfPageImage(Pdf, 1, 96, Dir.path());
    QVERIFY(!Page.isNull());
    // The page is 100 mm wide, so its full width is 100 * fr1mm report units. Taking the scale
    // from the rendered width keeps the check right if the renderer rounds the page size.
    const double Scale = Page.width() / (100 * fr1mm);  // pixels per report unit
    // The picture's box in pixels, drawn in by 3 on each side so that blended edge pixels do not
    // count. At a scale of 1 the box from (20, 20), 100 x 80, becomes one from (23, 23), 94 x 74.
    const QRect Box = QRectF(20 * Scale, 20 * Scale, 100 * Scale, 80 * Scale).toRect().adjusted(3, 3, -3, -3);
    QVERIFY2(ColorShare(Page, Box, Qt::red) > 0.9, "the picture is not in the PDF");
    // The strip left of the picture must stay white, which catches a picture that is shifted or
    // stretched. At a scale of 1 it covers columns 0 to 20 and may touch the picture's first
    // column; the 0.95 leaves room for that.
    QVERIFY(ColorShare(Page, QRect(0, 0, Box.left() - 2, Page.height()), Qt::white) > 0.95);
}

// Covers a file that declares UTF-8 but holds stray single bytes, then two files that must load
// without a warning.
void TestReportDesignerFiles::windowsCodePageBytesInAUtf8File()
{
    // "Café – Zoë" in windows-1252 bytes beside an Arabic word in UTF-8.
    const QByteArray Doc = MemoDocument(
        "    <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"30\" "
        "Text=\"Caf\xE9 \x96 Zo\xEB \xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85\"/>\r\n");
    TfrxReport R;
    R.LoadFromBytes(Doc);
    auto *Memo = dynamic_cast<TfrxMemoView *>(R.FindObject(QStringLiteral("Memo1")));
    QVERIFY(Memo);
    // Only the bytes that are not valid UTF-8 are converted: E9, 96 and EB become é, the dash and
    // ë, which makes the 3 in the message below. The Arabic word's byte pairs are valid and stay
    // as they are. The dash tells windows-1252 from ISO-8859-1, where 96 is a control character.
    QCOMPARE(Memo->Text, QStringLiteral("Café – Zoë الاسم"));
    // The remark arises while loading but is looked for in PrepareErrors, so preparation has to
    // run first and must carry it over.
    QVERIFY(R.PrepareReport());
    QVERIFY2(ListsError(R, QStringLiteral("3 byte(s) were read as windows-1252")), qPrintable(R.PrepareErrors.join('\n')));

    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("text.pdf"));
    QVERIFY(R.ExportToPDF(Pdf));
    QVERIFY(ReportTest::PdfText(Pdf).contains(QStringLiteral("Café – Zoë")));

    // A clean file, and one that declares its code page, are read as they are.
    TfrxReport Clean;
    // C3 A9 is é in valid UTF-8, so nothing may be converted or reported.
    Clean.LoadFromBytes(MemoDocument("<TfrxMemoView Name=\"M\" Text=\"Caf\xC3\xA9\"/>"));
    QCOMPARE(Clean.LoadWarnings, QStringList());
    TfrxReport Declared;
    // The same lone E9 that counts as stray in a UTF-8 file is correct here, because the header
    // declares ISO-8859-1.
    Declared.LoadFromBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><TfrxReport><TfrxReportPage>"
                           "<TfrxMemoView Name=\"M\" Text=\"Caf\xE9\"/></TfrxReportPage></TfrxReport>");
    QCOMPARE(Declared.LoadWarnings, QStringList());
    QCOMPARE(dynamic_cast<TfrxMemoView *>(Declared.FindObject(QStringLiteral("M")))->Text, QStringLiteral("Café"));
}

void TestReportDesignerFiles::settingsAfterTheReportAreIgnored()
{
    // A second root element and loose text after the report are not well-formed XML, so a reader
    // that insists on the whole input would reject the file. The loader has to stop at the
    // report's closing tag and only note the rest.
    const QByteArray Doc = MemoDocument("    <TfrxMemoView Name=\"Memo1\" Width=\"200\" Height=\"20\" Text=\"Body\"/>\r\n",
                                        "<DesignerSettings Zoom=\"1\"><Recent File=\"a.fr3\"/></DesignerSettings>\r\n"
                                        "trailing text\r\n");
    TfrxReport R;
    R.LoadFromBytes(Doc);
    QVERIFY(R.FindObject(QStringLiteral("Memo1")));
    QVERIFY(R.PrepareReport());
    // The exact list shows that the trailing text did not end up on the page.
    QCOMPARE(R.PreparedPage(0).Texts(), QStringList{"Body"});
    QVERIFY2(ListsError(R, QStringLiteral("after the end of the report")), qPrintable(R.PrepareErrors.join('\n')));
    // Our own writer leaves nothing behind the report.
    TfrxReport Again;
    Again.LoadFromBytes(R.SaveToBytes());
    QCOMPARE(Again.LoadWarnings, QStringList());
}

// A picture that cannot be decoded does not stop the report: loading goes on, PrepareReport still
// returns true, and the fault is listed under the object's name.
void TestReportDesignerFiles::pictureThatFailedAtLoadIsAPreparationError()
{
    TfrxReport R;
    // The wrapping, lengths and PNG signature are correct and only the data behind them is broken,
    // so the failure comes from decoding and not from reading the property.
    R.LoadFromBytes(DesignerDocument(DataProperty(ShortString("TPNGObject") + QByteArray("\x89PNG\r\n\x1A\n broken"))));
    for (int Run = 0; Run < 2; ++Run) {  // each preparation lists it again
        QVERIFY(R.PrepareReport());
        QVERIFY2(ListsError(R, QStringLiteral("Picture1: The picture does not decode")),
                 qPrintable(R.PrepareErrors.join('\n')));
    }
}

// Mixes parts that print with parts that do not, and checks both sides: what prints is on the page
// and unlisted, what does not is named with its class.
void TestReportDesignerFiles::partsThatDoNotPrintAreListed()
{
    // ReportTitle1 names Child1 in its Child attribute, so that band prints after the title; no
    // band names Orphan. The memo texts are escaped for XML, so the engine sees real tags such as
    // <b> after parsing.
    const QByteArray Doc = MemoDocument(
        "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"20\" Child=\"Child1\">\r\n"
        "      <TfrxMemoView Name=\"Title\" Width=\"200\" Height=\"18\" Text=\"Title text\"/>\r\n"
        "    </TfrxReportTitle>\r\n"
        "    <TfrxChild Name=\"Child1\" Height=\"20\">\r\n"
        "      <TfrxMemoView Name=\"ChildMemo\" Width=\"200\" Height=\"18\" Text=\"Child text\"/>\r\n"
        "    </TfrxChild>\r\n"
        "    <TfrxChild Name=\"Orphan\" Height=\"20\"/>\r\n"
        "    <TfrxGroupHeader Name=\"GroupHeader1\" Height=\"20\" Condition=\"dbTable.&#34;Dept&#34;\"/>\r\n"
        "    <TfrxMasterData Name=\"MasterData1\" Height=\"60\" RowCount=\"1\">\r\n"
        "      <TfrxMemoView Name=\"Html\" Width=\"300\" Height=\"40\" AllowHTMLTags=\"True\" "
        "Text=\"&#60;b&#62;Bold&#60;/b&#62; and &#60;font color=&#34;red&#34;&#62;red&#60;/font&#62;&#60;br&#62;a &#38;lt; b\"/>\r\n"
        "      <TfrxMemoView Name=\"Literal\" Top=\"40\" Width=\"300\" Height=\"18\" Text=\"&#60;b&#62; stays\"/>\r\n"
        "      <TfrxRichView Name=\"Rich1\" Width=\"100\" Height=\"20\"/>\r\n"
        "    </TfrxMasterData>\r\n"
        "    <TfrxDetailData Name=\"DetailData1\" Height=\"20\"/>\r\n"
        "    <TfrxGroupFooter Name=\"GroupFooter1\" Height=\"20\"/>\r\n"
        "    <TfrxMasterData Name=\"MasterData2\" Height=\"20\" RowCount=\"1\"/>\r\n");
    TfrxReport R;
    R.LoadFromBytes(Doc);
    QVERIFY(R.PrepareReport());
    const QStringList Texts = R.PreparedPage(0).Texts();
    // With AllowHTMLTags the tags are dropped, <br> becomes a line break and &lt; becomes <. The
    // Literal memo lacks the attribute, so its <b> stays as text.
    QCOMPARE(Texts, (QStringList{"Title text", "Child text", "Bold and red\na < b", "<b> stays"}));
    const QString All = R.PrepareErrors.join('\n');
    for (const char *Name : {"GroupHeader1 (TfrxGroupHeader)", "GroupFooter1 (TfrxGroupFooter)",
                             "DetailData1 (TfrxDetailData)", "MasterData2 (TfrxMasterData)", "Rich1 (TfrxRichView)",
                             "Orphan (TfrxChild)", "Html: HTML tags are not rendered"})
        QVERIFY2(All.contains(QLatin1String(Name)), qPrintable(QStringLiteral("%1 is not listed in:\n%2").arg(Name, All)));
    // Child1 printed and Literal has no tags to interpret, so neither may be listed. A list that
    // named every object would pass the loop above but fail here.
    QVERIFY(!All.contains(QLatin1String("Child1")));
    QVERIFY(!All.contains(QLatin1String("Literal")));

    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("bands.pdf"));
    QVERIFY(R.ExportToPDF(Pdf));
    const QString Text = ReportTest::PdfText(Pdf);
    QVERIFY(Text.contains(QStringLiteral("Child text")));
    QVERIFY(Text.contains(QStringLiteral("Bold and red")));
    // Tag text must not reach the PDF either, which is drawn in a separate step from the prepared
    // page checked above.
    QVERIFY(!Text.contains(QStringLiteral("<font")));
}

void TestReportDesignerFiles::groupsPrintAroundTheirRecords()
{
    const QByteArray Doc = MemoDocument(
        "    <TfrxGroupHeader Name=\"GroupHeader1\" Height=\"20\" Condition=\"dbTable.&#34;Dept&#34;\" KeepTogether=\"True\">\r\n"
        "      <TfrxMemoView Name=\"Dept\" Width=\"200\" Height=\"18\" Text=\"[dbTable.&#34;Dept&#34;]\"/>\r\n"
        "    </TfrxGroupHeader>\r\n"
        "    <TfrxMasterData Name=\"MasterData1\" Height=\"20\" DataSet=\"dbTable\" DataSetName=\"dbTable\">\r\n"
        "      <TfrxMemoView Name=\"Name\" Width=\"200\" Height=\"18\" Text=\"[dbTable.&#34;Name&#34;]\"/>\r\n"
        "    </TfrxMasterData>\r\n"
        "    <TfrxGroupFooter Name=\"GroupFooter1\" Height=\"20\">\r\n"
        "      <TfrxMemoView Name=\"End\" Width=\"200\" Height=\"18\" Text=\"End of [dbTable.&#34;Dept&#34;]\"/>\r\n"
        "    </TfrxGroupFooter>\r\n");
    // Records of one department stand next to each other, since a group ends where the condition's
    // value changes from one record to the next.
    TfrxUserDataSet Data(QStringLiteral("dbTable"), {QStringLiteral("Dept"), QStringLiteral("Name")});
    Data.AppendRow({QStringLiteral("Sales"), QStringLiteral("Ali")});
    Data.AppendRow({QStringLiteral("Sales"), QStringLiteral("Huda")});
    Data.AppendRow({QStringLiteral("Stores"), QStringLiteral("Omar")});
    TfrxReport R;
    R.LoadFromBytes(Doc);
    // The report is given the address of Data and finds it by the name dbTable used in the bands.
    // Data is declared before R, so it is destroyed after it.
    R.AddDataSet(&Data);
    QVERIFY(R.PrepareReport());
    // The group bands listed as not printing in the test before are accepted here, where the
    // master band has a data set.
    QCOMPARE(R.PrepareErrors, QStringList());
    // When the record changes from Huda to Omar, the footer prints before the new header and still
    // shows Sales, the department of the group being closed. The last group is closed by the end
    // of the data.
    QCOMPARE(R.PreparedPage(0).Texts(), (QStringList{"Sales", "Ali", "Huda", "End of Sales", "Stores", "Omar",
                                                     "End of Stores"}));
    // The designer's group attributes the engine does not use are kept.
    QVERIFY(R.SaveToBytes().contains("<TfrxGroupHeader Name=\"GroupHeader1\" Height=\"20\" Condition="));
    QVERIFY(R.SaveToBytes().contains("KeepTogether=\"True\""));
}

// Defines main, so this test is a program of its own. The class is declared in a .cpp file with
// Q_OBJECT, so the generated moc file has to be included after it.
QTEST_MAIN(TestReportDesignerFiles)
#include "tst_ReportDesignerFiles.moc"
