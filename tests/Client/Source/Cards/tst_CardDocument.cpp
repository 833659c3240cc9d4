// The card object record, the card document as our report engine writes and
// reads it, the design cache in Reports/ and the filling of one card.
#include "Library/PackMods/acDBGridMod.h"
#include "Client/Source/Cards/AskForPassword.h"
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/ReportList.h"
#include "Client/Source/Cards/CardPrint.h"
#include "CardTestSupport.h"
#include "Platform/Report/ReportTestUtil.h"
#include "Client/Source/Cards/Object_Data.h"
#include "Library/K11/K11.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// Checks a saved card from its object records to the filled page. Object records become a report
// document, which is written, read back and compared; the document is stored as a row of a local
// design table and cached as a file by GetReportFile; and TCardFiller puts one record's values
// into single report views. The list of designs and the modal password prompt are driven as real
// widgets. The tests share only the temporary folder set up first, and DesignRows with AddDesign
// supply the design rows wherever they are needed.
class tst_CardDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultsFollowReadingDirection();
    void alignmentAndFontStyleRoundTrip();
    void documentStructureSurvivesWriteAndRead();
    void frontOnlyDesignHasOnePage();
    void cardPagesHaveTheCardsSize_data();
    void cardPagesHaveTheCardsSize();
    void cacheIsRewrittenOnlyOnCrcMismatch();
    void fillingTakesRecordAndDesignValues();
    void designListAndPasswordPrompt();

private:
    // Holds the files written by the tests; Qt deletes the folder together with this object.
    QTemporaryDir FTmp;
};

namespace {

// A Table_Reports row held locally.
std::unique_ptr<TClientDataSet> DesignRows()
{
    // The field definitions have to be in place before CreateDataSet, which makes the set usable
    // from them.
    auto D = std::make_unique<TClientDataSet>();
    D->AddField("Table_id", ftSmallint);
    D->AddField("Rep_ID", ftSmallint);
    D->AddField("Report_Name", ftWideString, 300);
    D->AddField("Report", ftBlob);
    D->AddField("Report_CRC", ftInteger);
    D->AddField("ISDefualtRep", ftWord);
    D->AddField("Logo_Pict", ftBlob);
    D->AddField("Background", ftBlob);
    D->CreateDataSet();
    return D;
}

// Leaves the new row current. Background is not set, and the filling test counts on that.
void AddDesign(TClientDataSet &D, int Rep, const QString &Name, const QByteArray &Doc, bool Default)
{
    D.Append();
    // The table number is the same for each design and shows up in the cached file's name, as in
    // Card_3_2.fr3.
    D.FieldByName("Table_id")->SetAsInteger(3);
    D.FieldByName("Rep_ID")->SetAsInteger(Rep);
    D.FieldByName("Report_Name")->SetAsString(Name);
    D.FieldByName("Report")->SetAsBytes(Doc);
    // The column is a signed integer, so a check sum above 0x7FFFFFFF is stored as a negative
    // number. The cast keeps all 32 bits.
    D.FieldByName("Report_CRC")->SetAsInteger(qint32(Crc32Of(Doc)));
    D.FieldByName("ISDefualtRep")->SetAsInteger(Default ? 1 : 0);
    // Blue marks the design's logo; the filling test uses red for the record's photo and green for
    // the archive, so one pixel tells where a picture came from.
    D.FieldByName("Logo_Pict")->SetAsBytes(ReportTest::PngOf(Qt::blue, 40, 50));
    D.Post();
}

} // namespace

void tst_CardDocument::initTestCase()
{
    // Qt Test runs this before the first test, so the program's place is settled before
    // ReportsPath() is asked for and its folder deleted.
    SetProgramFileName(FTmp.filePath("halvero"));
}

void tst_CardDocument::defaultsFollowReadingDirection()
{
    TObject_Data D;
    // Caption and frame style start with other values, to show that the defaults overwrite a used
    // record and do not merely fill gaps.
    D.Caption = "old";
    D.FrameStyle = 1;
    QApplication::setLayoutDirection(Qt::RightToLeft);
    SetObjectDefaults(D, true);
    // Alignment 1 is right, the natural side when reading from right to left; the same call gives
    // 0, left, in the other direction.
    QCOMPARE(D.Alignment, uint8_t(1));
    QCOMPARE(D.Height, 100);
    QVERIFY(D.Caption.isEmpty());
    QCOMPARE(D.FrameStyle, uint8_t(5));
    // The direction belongs to the whole application, so this also puts it back for the tests that
    // follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    SetObjectDefaults(D, false);
    QCOMPARE(D.Alignment, uint8_t(0));
    QCOMPARE(D.Height, 20);
    QCOMPARE(D.FontColor, TColor(0x800000));
    QCOMPARE(D.FontName, QString("Tahoma"));
    D.Kind = "qrbarCODE";
    // Kinds are compared without regard to case, and so are the bar code names below.
    QVERIFY(D.KindIs("QRBarcode"));
    QCOMPARE(CardBarcodeTypeIndex("BCCODE128B"), 6);
    QCOMPARE(CardBarcodeTypeIndex("bcCode128"), 0);  // not offered: the first entry
}

// The designer and the field dialog both turn these values into widget state
// and back; a value that does not survive the trip changes a saved card.
void tst_CardDocument::alignmentAndFontStyleRoundTrip()
{
    // The index is the stored value: 0 left, 1 right, 2 centre.
    const Qt::Alignment Screen[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    for (int A = 0; A <= 2; ++A) {
        QCOMPARE(CardTextAlignment(A), Screen[A]);
        // The vertical flag is added because widgets carry one; the way back must look at the
        // horizontal part alone.
        QCOMPARE(CardAlignmentOf(CardTextAlignment(A) | Qt::AlignVCenter), uint8_t(A));
    }
    // A stored value out of range reads as left, and a screen alignment with no stored counterpart
    // is saved as 0, left again.
    QCOMPARE(CardTextAlignment(7), Qt::AlignLeft);
    QCOMPARE(CardAlignmentOf(Qt::AlignJustify), uint8_t(0));
    // Four style bits give 16 combinations. Each starts from a new font, so no bit can linger from
    // the one before.
    for (int Style = 0; Style < 16; ++Style) {
        QFont F(QStringLiteral("Tahoma"));
        SetCardFontStyle(F, Style);
        QCOMPARE(int(CardFontStyleOf(F)), Style);
    }
    QFont F;
    SetCardFontStyle(F, 0xF0);  // bits beyond strike-out mean nothing
    QCOMPARE(CardFontStyleOf(F), uint8_t(0));
}

void tst_CardDocument::documentStructureSurvivesWriteAndRead()
{
    // Front and back get different paper types and only the back a colour, so a setting applied to
    // the wrong side would be noticed.
    TCardSides S;
    S.FrontWidth = 324;
    S.FrontHeight = 205;
    S.PaperType = 0;
    S.PaperType2 = 1;
    S.DuplexType = 2;
    S.Separator = "-";
    S.BackColor = clYellow;
    // The third argument chooses the side: false is the front, true the back. Four of the six
    // objects below go to the front.
    TObject_Data Name = CardObject("Text", "Name", false, 100, 20, 150, 22);
    Name.FrameStyle = 2;
    Name.FrameColor = clRed;
    Name.Alignment = 2;
    Name.StretchText = true;
    // An object without a field prints its caption as fixed text.
    TObject_Data Fixed = CardObject("Text", "", false, 100, 50, 150, 22);
    Fixed.Caption = "Staff card";
    Fixed.FrameColor = clRed;  // style 5: no frame whatever the colour
    TObject_Data Bar = CardObject("Barcode", "Id", true, 10, 10, 200, 60);
    Bar.BarcodeType = "bcCode128B";
    Bar.Rotation = 90;
    Bar.Align = 2;
    const QList<TObject_Data> Objects = {Name, Fixed, CardObject("image", "Photo", false, 5, 5, 80, 100),
                                         CardObject("QRBarcode", "Name|Id", false, 200, 100, 90, 90), Bar,
                                         CardObject("Background", "Background2", true, 0, 0, 324, 205)};
    TfrxReport Built;
    BuildCardReport(Built, S, Objects);
    TfrxReport R;
    // All checks from here on look at the document that was read back, so each property named
    // below must survive writing as well as building.
    R.LoadFromBytes(Built.SaveToBytes());
    QCOMPARE(R.SaveToBytes(), Built.SaveToBytes());
    QCOMPARE(R.DataSetNames, QStringList{"dbTable"});
    QVERIFY(R.Variables.Contains("LogoPath"));
    // The data page comes first and is followed by the front and the back; ReportPages() leaves
    // the data page out.
    QCOMPARE(R.PageCount(), 3);
    QVERIFY(dynamic_cast<TfrxDataPage *>(R.Page(0)));
    QVERIFY(R.Page(0)->Name.isEmpty());
    const auto Pages = R.ReportPages();
    QCOMPARE(int(Pages.size()), 2);
    TfrxReportPage *Front = Pages[0], *Back = Pages[1];
    QCOMPARE(Front->PaperSize, 256);
    // The default side, 324 x 205 px, is the ID-1 card: 85.60 x 53.98 mm.
    QVERIFY2(std::abs(Front->PaperWidth - 85.60) < 0.001 && std::abs(Front->PaperHeight - 53.98) < 0.001,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(Front->PaperWidth).arg(Front->PaperHeight)));
    QCOMPARE(Front->Orientation, poLandscape);
    QCOMPARE(Back->Orientation, poPortrait);
    QCOMPARE(Front->Duplex, dmHorizontal);
    QCOMPARE(Back->Duplex, dmHorizontal);
    QCOMPARE(Front->LeftMargin + Front->TopMargin + Front->RightMargin + Front->BottomMargin, 0.0);
    QCOMPARE(Front->Color, clNone);
    QCOMPARE(Back->Color, clYellow);
    // Both pages need a name, and the two must differ.
    QVERIFY(!Front->Name.isEmpty() && Front->Name != Back->Name);
    auto *FB = dynamic_cast<TfrxMasterData *>(Front->Object(0));
    auto *BB = dynamic_cast<TfrxMasterData *>(Back->Object(0));
    QVERIFY(FB && BB);
    QCOMPARE(FB->DataSetName, QString("dbTable"));
    QCOMPARE(FB->Top, 10.0);
    QCOMPARE(BB->Top, 0.0);
    QCOMPARE(FB->Height, 205.0);
    QCOMPARE(FB->ObjectCount(), 4);
    auto *Memo = dynamic_cast<TfrxMemoView *>(FB->Object(0));
    QVERIFY(Memo);
    QCOMPARE(Memo->DataField, QString("Name"));
    // 15 is all four sides, 1 + 2 + 4 + 8. The fixed text further down has 0, so its red colour
    // never shows.
    QCOMPARE(Memo->Frame.Typ, 15);
    QCOMPARE(Memo->Frame.Style, fsDot);
    QCOMPARE(Memo->Frame.Color, clRed);
    QCOMPARE(Memo->HAlign, haCenter);
    QCOMPARE(Memo->StretchMode, smActualHeight);
    QCOMPARE(Memo->Font.Name, QString("Tahoma"));
    QCOMPARE(Memo->Font.Color, clNavy);
    QCOMPARE(Memo->Bounds(), QRectF(100, 20, 150, 22));
    auto *Text = dynamic_cast<TfrxMemoView *>(FB->Object(1));
    QVERIFY(Text && Text->DataField.isEmpty());
    QCOMPARE(Text->Text, QString("Staff card"));
    QCOMPARE(Text->Frame.Typ, 0);
    auto *Pic = dynamic_cast<TfrxPictureView *>(FB->Object(2));
    QVERIFY(Pic && !Pic->Name.isEmpty());
    QCOMPARE(Pic->Description, QString("Photo"));
    // The document stores no image, only the column's name in Description; the picture arrives
    // when a record is filled in.
    QVERIFY(Pic->HightQuality && Pic->Stretched && Pic->KeepAspectRatio && !Pic->HasPicture());
    auto *QR = dynamic_cast<TfrxQRcode *>(FB->Object(3));
    QVERIFY(QR);
    QVERIFY(QR->Name.isEmpty());
    QCOMPARE(QR->Description, QString("Name|Id"));
    // The separator of the sides is copied to the Hint of each code, QR and bar code alike, where
    // the filler finds it.
    QCOMPARE(QR->Hint, QString("-"));
    QCOMPARE(QR->Text, QString("Text"));
    QCOMPARE(QR->Restrictions, int(rfDontSize));
    // The back: the background before everything else.
    QCOMPARE(BB->ObjectCount(), 2);
    // The background was last in the list of objects and is still the first child of its band.
    QCOMPARE(BB->Object(0)->Description, QString("Background2"));
    auto *BC = dynamic_cast<TfrxBarCodeView *>(BB->Object(1));
    QVERIFY(BC);
    QCOMPARE(BC->BarType, bcCode128B);
    QCOMPARE(BC->Rotation, 90);
    // The stored number 2 stands for the bottom edge.
    QCOMPARE(BC->Align, baBottom);
    QCOMPARE(BC->Hint, QString("-"));
    QCOMPARE(BC->Description, QString("Id"));
}

void tst_CardDocument::cardPagesHaveTheCardsSize_data()
{
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Height");
    QTest::addColumn<QSizeF>("MM");
    // At 3.77953 pixels to the millimetre the card measures 323.53 x 204.02 pixels, so 323 or 324
    // by 204 or 205 all lie within one pixel of it.
    const QSizeF ID1(85.60, 53.98);
    // Whole pixels cannot say 85.60 x 53.98 mm: a side within a pixel of the
    // card is the card.
    QTest::newRow("default 324 x 205") << 324 << 205 << ID1;
    QTest::newRow("85.6 x 54 mm typed, 324 x 204") << 324 << 204 << ID1;
    QTest::newRow("323 x 204") << 323 << 204 << ID1;
    // A card standing upright is recognised too, with its two sides exchanged.
    QTest::newRow("portrait 205 x 324") << 205 << 324 << ID1.transposed();
    // Any other side prints the size the designer shows.
    QTest::newRow("400 x 200") << 400 << 200 << QSizeF(400 / 3.77953, 200 / 3.77953);
    // 322 is 1.53 pixels short of the card's width, so this side keeps its own size of about 85.20
    // x 54.24 mm.
    QTest::newRow("322 x 205") << 322 << 205 << QSizeF(322 / 3.77953, 205 / 3.77953);
    // 206 is 1.98 pixels above the card's height; one side out of reach is enough to leave both
    // unchanged.
    QTest::newRow("324 x 206") << 324 << 206 << QSizeF(324 / 3.77953, 206 / 3.77953);
}

void tst_CardDocument::cardPagesHaveTheCardsSize()
{
    QFETCH(int, Width);
    QFETCH(int, Height);
    QFETCH(QSizeF, MM);
    TCardSides S;
    S.FrontWidth = Width;
    S.FrontHeight = Height;
    TfrxReport R;
    BuildCardReport(R, S, {CardObject("Text", "Name", false, 10, 10, 100, 20)});
    TfrxReportPage *Page = R.ReportPages().front();
    // The built page is measured before any writing, hence the much tighter tolerance than for the
    // saved one below.
    QVERIFY2(std::abs(Page->PaperWidth - MM.width()) < 1e-6 && std::abs(Page->PaperHeight - MM.height()) < 1e-6,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(Page->PaperWidth).arg(Page->PaperHeight)));
    // A design saved before, its pages rounded from its pixels (or sized by
    // the older writer), prints at the same size.
    for (double MMPerPixel : {CardMMPerPixel, OldCardMMPerPixel}) {
        // Puts in the plain pixel size that a saved design would hold: 324 pixels come to about
        // 85.72 mm, not 85.60. Both sides are set anew on each pass, so the first scale leaves
        // nothing behind for the second.
        Page->PaperWidth = Width * MMPerPixel;
        Page->PaperHeight = Height * MMPerPixel;
        TfrxReport Saved;
        Saved.LoadFromBytes(R.SaveToBytes());
        // Must recognise either scale from the page size alone and end at the size a new design
        // gets, for cards and for other sides.
        FitOldCardPages(Saved);
        const TfrxReportPage *P = Saved.ReportPages().front();
        QVERIFY2(std::abs(P->PaperWidth - MM.width()) < 1e-3 && std::abs(P->PaperHeight - MM.height()) < 1e-3,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(P->PaperWidth).arg(P->PaperHeight)));
    }
}

void tst_CardDocument::frontOnlyDesignHasOnePage()
{
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Text", "Name", false, 1, 1, 50, 20)});
    // The bytes are complete before loading starts, so a report can read its own copy. The count
    // of 2 below also shows that loading replaces the pages and does not add to them.
    R.LoadFromBytes(R.SaveToBytes());
    QCOMPARE(R.PageCount(), 2);
    QCOMPARE(int(R.ReportPages().size()), 1);
}

void tst_CardDocument::cacheIsRewrittenOnlyOnCrcMismatch()
{
    // Starts without the folder, so the first request has to create it.
    QDir(ReportsPath()).removeRecursively();
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Text", "Name", false, 1, 1, 50, 20)});
    const QByteArray Doc = R.SaveToBytes();
    auto D = DesignRows();
    AddDesign(*D, 1, "../../escape", Doc, false);
    // The extra blank gives the second design different bytes, and so a different check sum, from
    // the first.
    AddDesign(*D, 2, "Default one", Doc + " ", true);
    QString Error;
    // The default design; the missing folder is made, the file named by
    // table and design number, never by the design's name.
    const QString Path = GetReportFile(*D, true, &Error);
    QVERIFY2(!Path.isEmpty(), qPrintable(Error));
    QCOMPARE(Path, ReportsPath() + "Card_3_2.fr3");
    // The design that was used is left as the current row, which is why First() is needed before
    // asking for the other one.
    QCOMPARE(D->FieldByName("Rep_ID")->AsInteger(), 2);
    D->First();
    // With false the current row is taken, whether or not it is the default.
    const QString First = GetReportFile(*D, false, &Error);
    QCOMPARE(First, ReportsPath() + "Card_3_1.fr3");
    QFile F(First);
    QVERIFY(F.open(QIODevice::ReadOnly));
    QCOMPARE(F.readAll(), Doc);
    F.close();
    // Unchanged: not written again.
    const QDateTime Old = QDateTime::currentDateTime().addDays(-3);
    // ReadWrite keeps the content while the time is changed; WriteOnly would empty the file and
    // force a rewrite.
    QVERIFY(F.open(QIODevice::ReadWrite));
    QVERIFY(F.setFileTime(Old, QFileDevice::FileModificationTime));
    F.close();
    QCOMPARE(GetReportFile(*D, false), First);
    // The time three days back is still there, so the file was not written. Whole seconds are
    // compared because file systems may round finer parts.
    QCOMPARE(QFileInfo(First).lastModified().toSecsSinceEpoch(), Old.toSecsSinceEpoch());
    // Changed outside the program: the stored document comes back.
    QVERIFY(F.open(QIODevice::WriteOnly));
    // One bit of the last byte is flipped and the length stays the same, so only a check of the
    // content can notice the change.
    F.write(Doc.left(Doc.size() - 1) + char(Doc.back() ^ 1));
    F.close();
    QCOMPARE(GetReportFile(*D, false), First);
    QVERIFY(F.open(QIODevice::ReadOnly));
    QCOMPARE(F.readAll(), Doc);
    F.close();
    // A row whose document does not match its own check sum is refused,
    // and so is an empty one; nothing is cached for them.
    D->Edit();
    D->FieldByName("Report_CRC")->SetAsInteger(qint32(Crc32Of(Doc) ^ 1));
    D->Post();
    // A good copy of this design is still in the cache from the step above, yet the row is
    // refused: its own check sum is tested whatever file exists.
    QVERIFY(GetReportFile(*D, false, &Error).isEmpty());
    // The message names the design, so the user can tell which one to replace.
    QVERIFY2(Error.contains("damaged") && Error.contains("escape"), qPrintable(Error));
    D->Edit();
    D->FieldByName("Report")->Clear();
    D->Post();
    QVERIFY(GetReportFile(*D, false, &Error).isEmpty());
    QVERIFY(Error.contains("empty"));
    // A set with neither fields nor rows gives an empty path as well.
    TClientDataSet None;
    QVERIFY(GetReportFile(None, true, &Error).isEmpty());
}

void tst_CardDocument::fillingTakesRecordAndDesignValues()
{
    TClientDataSet Rec;
    Rec.AddField("AutoNo", ftInteger);
    Rec.AddField("Name", ftWideString, 50);
    Rec.AddField("Id", ftWideString, 20);
    Rec.AddField("Colour", ftWideString, 20);
    Rec.AddField("Photo", ftBlob);
    // This text column holds a reference to a picture kept elsewhere, unlike Photo, which holds
    // the picture's bytes.
    Rec.AddField("Archived", ftWideString, 2048);
    Rec.CreateDataSet();
    Rec.Append();
    Rec.FieldByName("AutoNo")->SetAsInteger(4);
    Rec.FieldByName("Name")->SetAsString("Ali");
    Rec.FieldByName("Id")->SetAsString("7");
    Rec.FieldByName("Colour")->SetAsString("MoneyGreen");
    Rec.FieldByName("Photo")->SetAsBytes(ReportTest::PngOf(Qt::red, 40, 50));
    Rec.FieldByName("Archived")->SetAsString("ref-1.png");
    Rec.Post();
    auto D = DesignRows();
    AddDesign(*D, 1, "d", QByteArray("x"), true);
    TCardFiller F(*D, Rec, "Staff");
    // Only memos bound to a column named here have their colour set from the value.
    F.ColorFields = {"Colour"};
    int Fetches = 0;
    // Stands in for the archive: it counts its calls and gives a picture only for the expected
    // field and reference.
    F.FetchArchived = [&](const QString &Field, const QString &Ref) {
        ++Fetches;
        return Field == "Archived" && Ref == "ref-1.png" ? ReportTest::PngOf(Qt::green, 40, 50) : QByteArray();
    };
    struct TCase { QString Desc, Hint, Expect; };
    // Description lists the columns and Hint is put between their values: Ali and 7 with a
    // semicolon become Ali;7. One column needs no separator, and a column named twice is taken
    // twice.
    for (const TCase &C : {TCase{"Name|Id", ";", "Ali;7"}, TCase{"Id", ";", "7"}, TCase{"Name|Id|Name", "", "Ali7Ali"}}) {
        TfrxQRcode QR;
        QR.Description = C.Desc;
        QR.Hint = C.Hint;
        F.RepBeforePrint(&QR);
        QCOMPARE(QR.Text, C.Expect);
    }
    TfrxBarCodeView Bar;
    Bar.SetBounds(0, 0, 200, 50);  // room to read
    Bar.BarType = bcCode128B;
    // The order is that of Description, not of the table, so Id comes first and the result is
    // 7-Ali.
    Bar.Description = "Id|Name";
    Bar.Hint = "-";
    F.RepBeforePrint(&Bar);
    QCOMPARE(Bar.Text, QString("7-Ali"));
    QVERIFY(F.RecordErrors.isEmpty());
    // Pictures: the design's logo in any case, the record's BLOB, the
    // archive once per record and reference.
    for (const char *Desc : {"LOGO", "Photo", "Archived", "Archived", "Background1"}) {
        // Each picture view is new, so an image found in it can only come from this one call.
        TfrxPictureView P;
        P.Description = QString::fromLatin1(Desc);
        F.RepBeforePrint(&P);
        const QColor Expect = QString(Desc) == "LOGO" ? Qt::blue : QString(Desc) == "Photo" ? Qt::red : Qt::green;
        if (QString(Desc) == "Background1")
            QVERIFY(!P.HasPicture());  // the design stores none
        else
            QCOMPARE(P.Picture().pixelColor(2, 2), Expect);
    }
    // Archived was printed twice above but fetched once; the second view got the kept picture.
    QCOMPARE(Fetches, 1);
    // A colour column's memo takes the named colour; a word that names none
    // leaves the design's colour; None clears it.
    for (const auto &[Value, Expect] : {std::pair<QString, TColor>{"MoneyGreen", 0xC0DCC0}, {"Red", clRed},
                                        {"Sunshine", clWhite}, {"None", clNone}}) {
        Rec.Edit();
        Rec.FieldByName("Colour")->SetAsString(Value);
        // The value is posted before each call, and the same filler must pick up the changed
        // record.
        Rec.Post();
        TfrxMemoView M;
        M.DataField = "Colour";
        // White is set beforehand so that an unknown word such as Sunshine can be seen to leave it
        // alone.
        M.Color = clWhite;
        F.RepBeforePrint(&M);
        QCOMPARE(M.Color, Expect);
    }
    // A column the table no longer has, a photo that is no picture: noted
    // for the record, nothing raised.
    QVERIFY(F.RecordErrors.isEmpty());
    TfrxQRcode Gone;
    Gone.Description = "Name|Badge";
    Gone.Text = "Text";
    F.RepBeforePrint(&Gone);
    // Name exists, but one missing column is enough to leave the whole text as it was; a code with
    // half its values is not produced.
    QCOMPARE(Gone.Text, QString("Text"));
    Rec.Edit();
    Rec.FieldByName("Photo")->SetAsBytes("not a picture at all");
    Rec.Post();
    TfrxPictureView P;
    // The column is called Photo: names are matched without regard to case, and the message
    // repeats the spelling used in the design.
    P.Description = "photo";
    F.RepBeforePrint(&P);
    QCOMPARE(F.RecordErrors.size(), 2);
    QVERIFY(F.RecordErrors[0].contains("Badge"));
    // Record 4 is the value of AutoNo, which lets the user find the record.
    QVERIFY(F.RecordErrors[1].contains("record 4") && F.RecordErrors[1].contains("photo"));
}

void tst_CardDocument::designListAndPasswordPrompt()
{
    auto D = DesignRows();
    AddDesign(*D, 4, "Front only", "x", false);
    AddDesign(*D, 9, "Visitors", "y", true);
    // Adding leaves the last row current. Going back to design 4 makes sure that ApplyChoice, not
    // the set-up, moves to 9.
    D->First();
    TReportListF L(*D);
    QCOMPARE(L.GValueList->rowCount(), 2);
    QCOMPARE(L.GValueList->item(1, 0)->text(), QString("9"));
    QCOMPARE(L.GValueList->item(1, 1)->text(), QString("Visitors"));
    L.GValueList->selectRow(1);
    L.ApplyChoice();
    QCOMPARE(D->FieldByName("Rep_ID")->AsInteger(), 9);

    // Ok gives the typed text; Esc closes as Cancel, Shift+Esc does not.
    QString Password;
    // The prompt is modal and blocks its caller, so the steps are queued first and run inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *F = qobject_cast<TAskForPasswordF *>(QApplication::activeModalWidget());
        QVERIFY(F);
        QCOMPARE(F->size(), QSize(345, 140));
        QVERIFY(F->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(F->XPassword->echoMode(), QLineEdit::Password);
        QTest::keyClick(F, Qt::Key_Escape, Qt::ShiftModifier);
        // Still open after Shift+Esc; otherwise there would be no prompt left to type into.
        QVERIFY(F->isVisible());
        F->XPassword->setText("s3cret");
        F->btnOk->click();
    });
    QVERIFY(AskPrintPassword(Password));
    QCOMPARE(Password, QString("s3cret"));
    QTimer::singleShot(0, [] {
        auto *F = qobject_cast<TAskForPasswordF *>(QApplication::activeModalWidget());
        // A new prompt starts blank and shows neither the password typed before nor the text the
        // caller passes in.
        QVERIFY(F && F->XPassword->text().isEmpty());
        QTest::keyClick(F, Qt::Key_Escape);
    });
    Password = "kept";
    QVERIFY(!AskPrintPassword(Password));
    // Cancelling returns false and leaves the caller's text untouched.
    QCOMPARE(Password, QString("kept"));
}

// The main function made here supplies the QApplication that the dialogs need.
QTEST_MAIN(tst_CardDocument)
#include "tst_CardDocument.moc"
