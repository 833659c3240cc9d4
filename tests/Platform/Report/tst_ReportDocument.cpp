// The report document: the writer is deterministic and the reader tolerant.
#include "Platform/Base/Crc32.h"
#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"
#include "ReportTestUtil.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using ReportTest::PngOf;

namespace {

// A document with every kind of object and property the program writes.
void BuildRichDocument(TfrxReport &R)
{
    // The order of the Add calls below fixes the indexes the tests use: the data page is Page(0),
    // Page1 is Page(1), and in the band the picture is Object(0), the QR code 1, the bar code 2
    // and the two memos 3 and 4. A new object goes at the end, and the count of seven in the
    // round-trip test changes with it.
    R.Clear();
    R.DataSetNames << QStringLiteral("dbTable");
    R.Variables.SetValue(QStringLiteral("LogoPath"), QString());
    // The value is an expression, so the single quotes belong to it: they mark a text, and
    // evaluating it gives the text without them.
    R.Variables.SetValue(QStringLiteral("RecordCount"), QStringLiteral("'12Record Found '"));
    R.Add<TfrxDataPage>()->Name = QStringLiteral("Data");
    auto *Page = R.Add<TfrxReportPage>();
    Page->Name = QStringLiteral("Page1");
    Page->SetOrientation(poLandscape);
    Page->PaperSize = DMPAPER_USER;
    // 400 and 250 are also the band's width and height. The products, 113.6 and 71, put a number
    // with decimals through the writer.
    Page->PaperWidth = 400 * 0.284;
    Page->PaperHeight = 250 * 0.284;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    Page->Duplex = dmHorizontal;
    // Three different bytes, so a reader that took the colour channels in another order than the
    // writer would fail the comparison.
    Page->Color = 0x00C0FFEE;
    auto *Band = Page->Add<TfrxMasterData>();
    Band->Name = QStringLiteral("MasterData1");
    Band->DataSetName = QStringLiteral("dbTable");
    Band->SetBounds(0, 10, 400, 250);

    auto *Pic = Band->Add<TfrxPictureView>();
    Pic->Name = QStringLiteral("Picture1");
    Pic->SetBounds(10, 10, 80, 100);
    Pic->Description = QStringLiteral("PImage");
    Pic->Align = baRight;
    Pic->Stretched = true;
    Pic->KeepAspectRatio = false;
    Pic->Center = true;
    Pic->HightQuality = true;
    Pic->Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
    Pic->Frame.Style = fsDashDot;
    Pic->Frame.Color = clRed;
    // The image is 4 by 5 pixels because the round-trip test reads the pixel at (2, 2), which has
    // to lie inside it.
    Pic->LoadPictureFromData(PngOf(Qt::red, 4, 5));

    auto *QR = Band->Add<TfrxQRcode>();
    QR->SetBounds(300, 10, 90, 90);
    QR->Restrictions = rfDontSize;
    QR->Description = QStringLiteral("Name|Id");
    QR->Hint = QStringLiteral(";");
    QR->Text = QStringLiteral("Text");
    QR->CodeParams.PixelSize = 2;
    QR->CodeParams.Margin = 1;

    // No Name is set here, and uniqueNames relies on that: it expects the first generated bar code
    // name to be BarCode1.
    auto *Bar = Band->Add<TfrxBarCodeView>();
    // The half unit shows whether sizes keep their fraction, since a width rounded to a whole
    // number would read back as 200 or 201.
    Bar->SetBounds(100, 150, 200.5, 60);
    Bar->BarType = bcCodeEAN128C;
    Bar->Rotation = 90;
    Bar->Text = QStringLiteral("Id");
    Bar->DataSetName = QStringLiteral("dbTable");

    auto *Memo = Band->Add<TfrxMemoView>();
    Memo->Name = QStringLiteral("Memo1");
    Memo->SetBounds(100, 20, 190, 30);
    Memo->DataField = QStringLiteral("A_Name");
    Memo->DataSetName = QStringLiteral("dbTable");
    Memo->Font.Name = QStringLiteral("Tahoma");
    Memo->Font.Size = 14;
    Memo->Font.Style = fsBold | fsUnderline;
    Memo->Font.Color = 0x800000;
    Memo->Color = clWhite;
    Memo->HAlign = haRight;
    Memo->RTLReading = true;
    Memo->WordWrap = false;
    Memo->Rotation = 0;
    Memo->HideZeros = true;
    Memo->AutoWidth = true;
    Memo->StretchMode = smActualHeight;

    auto *Text = Band->Add<TfrxMemoView>();
    Text->SetBounds(100, 60, 190, 40);
    // Quotes, & and < have to be escaped in XML. A raw newline or tab in an attribute is turned
    // into a space by an XML reader, so both come back only if written as character references.
    // The Arabic words check the encoding.
    Text->Text = QStringLiteral("Line one \"quoted\" & <tagged>\nسطر ثان\tend");

    auto *Line = Band->Add<TfrxLineView>();
    Line->SetBounds(0, 120, 400, 0);
    auto *Shape = Band->Add<TfrxShapeView>();
    Shape->SetBounds(5, 5, 30, 30);
    Shape->Shape = skEllipse;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The slots share no members: each builds its
// own reports, so they can run alone or in any order.
class TestReportDocument : public QObject {
    Q_OBJECT
private slots:
    void writeReadWriteGivesIdenticalBytes();
    void readerTakesNamesOrNumbersAndKeepsWhatItDoesNotKnow();
    // Qt Test pairs this with malformedDocuments by the _data suffix and runs that test once for
    // each row added here.
    void malformedDocuments_data();
    void malformedDocuments();
    void missingFileLoadsNothing();
    void pictureThatDoesNotDecodeIsEmpty();
    void uniqueNames();
    void valuesAFreshViewDoesNotStartWithSurviveARoundTrip();
    void damagedNumbersKeepTheirDefaults();
};

// Writes the rich document, reads it into a second report and writes that one again. Equal bytes
// prove that nothing was lost or reordered, but a property that neither side handles would go
// unnoticed, so the fields are then checked one by one against what BuildRichDocument set.
void TestReportDocument::writeReadWriteGivesIdenticalBytes()
{
    TfrxReport R;
    BuildRichDocument(R);
    const QByteArray First = R.SaveToBytes();
    QCOMPARE(R.SaveToBytes(), First);  // the same document twice

    TfrxReport R2;
    R2.LoadFromBytes(First);
    const QByteArray Second = R2.SaveToBytes();
    QCOMPARE(QString::fromUtf8(Second), QString::fromUtf8(First));
    // Decoding to QString gives a readable failure message but maps invalid UTF-8 to one
    // replacement character, so two different byte strings could compare equal. The checksum
    // covers the raw bytes.
    QCOMPARE(Crc32Of(Second), Crc32Of(First));

    // What was read is what was built.
    QCOMPARE(R2.PageCount(), 2);
    QCOMPARE(R2.DataSetNames, QStringList{"dbTable"});
    QCOMPARE(R2.Variables.Value("RecordCount"), QStringLiteral("'12Record Found '"));
    QVERIFY(R2.Variables.Contains("LogoPath"));
    // Page(0) is the data page. The cast gives null for another class, and QVERIFY leaves the test
    // before the pointer is used.
    auto *Page = dynamic_cast<TfrxReportPage *>(R2.Page(1));
    QVERIFY(Page);
    QCOMPARE(Page->PaperSize, DMPAPER_USER);
    QCOMPARE(Page->PaperWidth, 400 * 0.284);
    QCOMPARE(Page->Orientation, poLandscape);
    QCOMPARE(Page->Duplex, dmHorizontal);
    QCOMPARE(Page->LeftMargin, 0.0);
    QCOMPARE(Page->Color, TColor(0x00C0FFEE));
    QCOMPARE(Page->Width, Page->PaperWidth);  // the page's size is its paper's
    auto *Band = dynamic_cast<TfrxMasterData *>(Page->Object(0));
    QVERIFY(Band);
    // Picture, QR code, bar code, two memos, line and shape.
    QCOMPARE(Band->ObjectCount(), 7);
    auto *Pic = dynamic_cast<TfrxPictureView *>(Band->Object(0));
    QVERIFY(Pic && Pic->HasPicture());
    QCOMPARE(Pic->Picture().pixelColor(2, 2), QColor(Qt::red));
    QCOMPARE(Pic->Align, baRight);
    QCOMPARE(Pic->Frame.Style, fsDashDot);
    QCOMPARE(Pic->Frame.Typ, int(ftLeft | ftRight | ftTop | ftBottom));
    auto *QR = dynamic_cast<TfrxQRcode *>(Band->Object(1));
    QVERIFY(QR);
    QCOMPARE(QR->Text, QStringLiteral("Text"));
    QCOMPARE(QR->CodeParams.Margin, 1);
    QCOMPARE(QR->CodeParams.PixelSize, 2);
    QCOMPARE(QR->Hint, QStringLiteral(";"));
    QCOMPARE(QR->Restrictions, int(rfDontSize));
    auto *Bar = dynamic_cast<TfrxBarCodeView *>(Band->Object(2));
    QVERIFY(Bar);
    QCOMPARE(Bar->BarType, bcCodeEAN128C);
    QCOMPARE(Bar->Width, 200.5);
    auto *Memo = dynamic_cast<TfrxMemoView *>(Band->Object(3));
    QVERIFY(Memo);
    QCOMPARE(Memo->Font.Name, QStringLiteral("Tahoma"));
    QCOMPARE(Memo->Font.Style, int(fsBold | fsUnderline));
    QCOMPARE(Memo->StretchMode, smActualHeight);
    QVERIFY(Memo->RTLReading && Memo->HideZeros && Memo->AutoWidth && !Memo->WordWrap);
    auto *Text = dynamic_cast<TfrxMemoView *>(Band->Object(4));
    QCOMPARE(Text->Text, QStringLiteral("Line one \"quoted\" & <tagged>\nسطر ثان\tend"));
}

// Feeds the reader mixed spellings of known properties together with a class and attributes it
// does not know. Known values must arrive in the typed fields, unknown ones must be there again
// after saving, and the report must still print.
void TestReportDocument::readerTakesNamesOrNumbersAndKeepsWhatItDoesNotKnow()
{
    const QByteArray Doc = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ScriptText.Text="begin DeleteFile('x') end." Foo="bar">
  <Datasets><item DataSet="frxDBDataset1" DataSetName="frxDBDataset1"/></Datasets>
  <TfrxDataPage Name="Data" Width="1000" Height="1000"/>
  <TfrxReportPage name="Page1" orientation="1" DUPLEX="dmVertical" PaperSize="9" Mystery="7">
    <TfrxMasterData Name="M" Height="20" DataSet="frxDBDataset1">
      <TfrxMemoView Name="A" Width="50" Height="20" HAlign="2" Frame.Typ="15" Memo.UTF8W="Hello" Color="clYellow"/>
      <TfrxFancyView Name="B" Width="50" Height="20" Shiny="True"><TfrxMemoView Name="Inner"/></TfrxFancyView>
      <TfrxBarCodeView Name="C" BarType="bcCode39" Width="100" Height="40"/>
      <TfrxBarCodeView Name="D" BarType="99" Width="100" Height="40"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";
    TfrxReport R;
    R.LoadFromBytes(Doc);
    QCOMPARE(R.ScriptText, QStringLiteral("begin DeleteFile('x') end."));
    auto *Page = dynamic_cast<TfrxReportPage *>(R.Page(1));
    QVERIFY(Page);
    QCOMPARE(Page->Orientation, poLandscape);  // ordinal
    QCOMPARE(Page->Duplex, dmVertical);        // name, any letter case
    auto *Band = dynamic_cast<TfrxMasterData *>(Page->Object(0));
    // The DataSet attribute of a band fills DataSetName.
    QCOMPARE(Band->DataSetName, QStringLiteral("frxDBDataset1"));
    auto *A = dynamic_cast<TfrxMemoView *>(Band->Object(0));
    // HAlign="2" is given as an ordinal, and 2 stands for haCenter.
    QCOMPARE(A->HAlign, haCenter);
    QCOMPARE(A->Frame.Typ, 15);
    // Memo.UTF8W is another attribute name that ends in Text.
    QCOMPARE(A->Text, QStringLiteral("Hello"));
    QCOMPARE(A->Color, clYellow);
    // An unknown class is kept with its attributes and children.
    QCOMPARE(Band->Object(1)->ClassName(), QStringLiteral("TfrxFancyView"));
    QCOMPARE(Band->Object(1)->ObjectCount(), 1);
    QCOMPARE(dynamic_cast<TfrxBarCodeView *>(Band->Object(2))->BarType, bcCode39);
    // BarType="99" must end as a real bar code type and not as 99 cast to the enum, which later
    // code could not draw.
    QCOMPARE(dynamic_cast<TfrxBarCodeView *>(Band->Object(3))->BarType, bcCode_2_5_interleaved);

    const QString Out = QString::fromUtf8(R.SaveToBytes());
    QVERIFY(Out.contains(QStringLiteral("Mystery=\"7\"")));
    QVERIFY(Out.contains(QStringLiteral("<TfrxFancyView Name=\"B\"")));
    QVERIFY(Out.contains(QStringLiteral("Shiny=\"True\"")));
    QVERIFY(Out.contains(QStringLiteral("Foo=\"bar\"")));
    QVERIFY(Out.contains(QStringLiteral("DeleteFile")));  // the script is kept, never run

    // The unknown object prints nothing; the rest of the band prints.
    TfrxUserDataSet DS(QStringLiteral("frxDBDataset1"), {QStringLiteral("X")});
    // A single row makes the master band print once, so the object counts below are those of one
    // band.
    DS.AppendRow({1});
    R.AddDataSet(&DS);
    QVERIFY(R.PrepareReport());
    QCOMPARE(R.PreparedPageCount(), 1);
    // Inner, the memo inside the unknown object, would show up here as a second text if the
    // children of unknown classes were printed.
    QCOMPARE(R.PreparedPage(0).Texts(), QStringList{"Hello"});
    QCOMPARE(int(R.PreparedPage(0).Objects.size()), 3);  // memo and two barcodes
}

// Supplies one damaged input per row. The first two rows are cut from a valid document, so the
// reader has accepted real objects before it meets the fault.
void TestReportDocument::malformedDocuments_data()
{
    QTest::addColumn<QByteArray>("Doc");
    TfrxReport Good;
    BuildRichDocument(Good);
    const QByteArray Full = Good.SaveToBytes();
    QTest::newRow("truncated") << Full.left(Full.size() / 2);
    // The 8 added to the position keeps "TfrxMemo", so the input ends in the middle of an element
    // name.
    QTest::newRow("cut inside a tag") << Full.left(Full.indexOf("TfrxMemoView") + 8);
    QTest::newRow("empty") << QByteArray();
    // The length must be given because the data starts with a zero byte, at which a plain C string
    // would end. It counts 3 + 7 + 2 = 12 bytes.
    QTest::newRow("not xml") << QByteArray("\x00\x01\x02garbage\xff\xfe", 12);
    // Well-formed XML, so the refusal has to come from the check of the root element.
    QTest::newRow("another root") << QByteArray("<html><body/></html>");
    QTest::newRow("mismatched tags") << QByteArray("<TfrxReport><TfrxReportPage></TfrxMasterData></TfrxReport>");
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, c 1,000, d
    // 10,000 and e 100,000. The ten uses in Name would make 1,000,000 characters from a few
    // hundred bytes.
    QTest::newRow("entity bomb") << QByteArray(
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
        "<TfrxReport><TfrxReportPage Name=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/></TfrxReport>");
}

// Loads each damaged input from memory, where the failure is an exception, and then from a file,
// where it is a false result with an error text. The report is filled first, so a page count of 0
// shows that the old content is gone too.
void TestReportDocument::malformedDocuments()
{
    QFETCH(QByteArray, Doc);
    TfrxReport R;
    BuildRichDocument(R);
    bool Raised = false;
    try {
        R.LoadFromBytes(Doc);
    } catch (const EReportError &E) {
        Raised = true;
        QVERIFY(!E.Message().isEmpty());
    }
    // Checked outside the try block, since a load that returned normally would skip the catch and
    // its check.
    QVERIFY(Raised);
    QCOMPARE(R.PageCount(), 0);  // never half-loaded

    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("bad.fr3"));
    QFile F(File);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Doc);
    // Closing flushes the buffered bytes. Without it the reader could see a shorter file than the
    // case means to test.
    F.close();
    QString Error;
    QVERIFY(!R.LoadFromFile(File, &Error));
    QVERIFY(!Error.isEmpty());
    QCOMPARE(R.PageCount(), 0);
}

void TestReportDocument::missingFileLoadsNothing()
{
    TfrxReport R;
    BuildRichDocument(R);
    QString Error;
    // The report held two pages before this call, so a file that cannot be opened must clear it
    // just like one that cannot be read.
    QVERIFY(!R.LoadFromFile(QStringLiteral("/nonexistent/none.fr3"), &Error));
    QCOMPARE(R.PageCount(), 0);
    QVERIFY(Error.contains(QStringLiteral("none.fr3")));
}

void TestReportDocument::pictureThatDoesNotDecodeIsEmpty()
{
    const QByteArray Doc = R"(<TfrxReport>
  <TfrxReportPage Name="P" PaperSize="256" PaperWidth="50" PaperHeight="50">
    <TfrxPictureView Name="Pic" Left="0" Top="0" Width="50" Height="50" Picture.PropData="0A54506E67496D61676589504E470D0A1A0AFFFF00"/>
  </TfrxReportPage>
</TfrxReport>)";
    TfrxReport R;
    R.LoadFromBytes(Doc);
    // Found by name, although the picture sits directly on the page and not in a band.
    auto *Pic = dynamic_cast<TfrxPictureView *>(R.FindObject(QStringLiteral("Pic")));
    QVERIFY(Pic);
    // A bad picture does not fail the load: the view stays in the report without an image and
    // carries the reason in ErrorText.
    QVERIFY(!Pic->HasPicture());
    QVERIFY(!Pic->ErrorText.isEmpty());
    // Written back as it was read.
    QVERIFY(QString::fromUtf8(R.SaveToBytes()).contains(QStringLiteral("0A54506E67496D61676589504E470D0A1A0AFFFF00")));
    QVERIFY(R.PrepareReport());
    // Drawing the page must also cope with a view that has no image.
    const QImage Img = R.RenderPage(0, 96);
    QVERIFY(!Img.isNull());
}

void TestReportDocument::uniqueNames()
{
    TfrxReport R;
    BuildRichDocument(R);  // holds Page1, MasterData1, Memo1 and Picture1
    auto *Page = R.Add<TfrxReportPage>();
    // The page is already part of the report when it is named. The stem comes from the class,
    // TfrxReportPage giving "Page", and the number is the first free one: Page1 is taken, so it
    // becomes Page2.
    R.CreateUniqueName(Page);
    QCOMPARE(Page->Name, QStringLiteral("Page2"));
    auto *Band = Page->Add<TfrxMasterData>();
    R.CreateUniqueName(Band);
    // MasterData1 sits on the other page, so names are unique across the whole report and not just
    // within a page.
    QCOMPARE(Band->Name, QStringLiteral("MasterData2"));
    auto *M = Band->Add<TfrxMemoView>();
    R.CreateUniqueName(M);
    QCOMPARE(M->Name, QStringLiteral("Memo2"));
    auto *P = Band->Add<TfrxPictureView>();
    R.CreateUniqueName(P);
    QCOMPARE(P->Name, QStringLiteral("Picture2"));
    auto *B = Band->Add<TfrxBarCodeView>();
    R.CreateUniqueName(B);
    // The bar code in the rich document has no such name, so counting starts at 1.
    QCOMPARE(B->Name, QStringLiteral("BarCode1"));
}

void TestReportDocument::valuesAFreshViewDoesNotStartWithSurviveARoundTrip()
{
    // A QR code starts at 100 x 100 with a description of its own; zero and
    // empty must be written, or they read back as the fresh object's values.
    TfrxReport R;
    auto *Band = R.Add<TfrxReportPage>()->Add<TfrxMasterData>();
    auto *QR = Band->Add<TfrxQRcode>();
    QR->Name = QStringLiteral("QR1");
    QR->Width = 0;
    QR->Description.clear();
    TfrxReport Back;
    Back.LoadFromBytes(R.SaveToBytes());
    auto *Read = dynamic_cast<TfrxQRcode *>(Back.FindObject(QStringLiteral("QR1")));
    QVERIFY(Read);
    QCOMPARE(Read->Width, 0.0);
    // Height was left alone, so it shows the fresh value next to the changed Width.
    QCOMPARE(Read->Height, 100.0);
    // A null and an empty QString compare equal, so it does not matter which of them the reader
    // leaves.
    QCOMPARE(Read->Description, QString());
    QCOMPARE(Back.SaveToBytes(), R.SaveToBytes());
}

void TestReportDocument::damagedNumbersKeepTheirDefaults()
{
    // Covers numbers that are not finite (inf, nan), finite ones far beyond a usable size (1e308,
    // -1e9) and ones that do not fit the target type (1e300 as a rotation). -2147483648 is the
    // lowest 32-bit int, and negating it overflows.
    const QByteArray Doc = R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="inf" LeftMargin="1e308">
  <TfrxMemoView Name="A" Left="nan" Top="-1e9" Width="12" Font.Height="-2000000000"/>
  <TfrxMemoView Name="B" Font.Height="-2147483648" Rotation="1e300"/>
</TfrxReportPage></TfrxReport>)";
    TfrxReport R;
    R.LoadFromBytes(Doc);
    auto *Page = dynamic_cast<TfrxReportPage *>(R.FindObject(QStringLiteral("P")));
    auto *A = dynamic_cast<TfrxMemoView *>(R.FindObject(QStringLiteral("A")));
    auto *B = dynamic_cast<TfrxMemoView *>(R.FindObject(QStringLiteral("B")));
    QVERIFY(Page && A && B);
    // Each bad value leaves the field as a fresh object has it: 210 for the paper width, 10 for
    // the margin.
    QCOMPARE(Page->PaperWidth, 210.0);
    QCOMPARE(Page->LeftMargin, 10.0);
    QCOMPARE(A->Left, 0.0);
    QCOMPARE(A->Top, 0.0);
    // The good Width next to the bad Left and Top is taken, so each attribute is judged by itself.
    QCOMPARE(A->Width, 12.0);
    // The height is given in the document but the size is checked: a refused Font.Height must
    // leave Size at 10.
    QCOMPARE(A->Font.Size, 10.0);
    QCOMPARE(B->Font.Size, 10.0);
    QCOMPARE(B->Rotation, 0);
    // What is kept reads back as written.
    TfrxReport Back;
    Back.LoadFromBytes(R.SaveToBytes());
    QCOMPARE(Back.SaveToBytes(), R.SaveToBytes());
}

// Expands to main. The .moc include below is needed because a class with Q_OBJECT is defined in
// this .cpp and not in a header.
QTEST_MAIN(TestReportDocument)
#include "tst_ReportDocument.moc"
