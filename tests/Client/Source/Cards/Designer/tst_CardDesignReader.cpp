// Card documents read back into card objects: what the designer writes comes
// back object for object and in the same stacking order; documents other
// programs wrote (objects straight on the pages) give their objects and the
// sides' sizes; damaged or odd documents are refused or read by clear rules.
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/Designer/CardDesignReader.h"
#include "../CardTestSupport.h"
#include "Platform/Report/Report.h"

#include <QApplication>
#include <QtTest>

namespace {

// Every kind of object on both sides, with values away from the defaults.
QList<TObject_Data> EveryKind()
{
    // The bool after the field name chooses the side: false is the front, true the back. The
    // objects carry different values, so one that is read into the wrong object or field shows in
    // Describe.
    TObject_Data Name = CardObject("Text", "Name", false, 100, 20, 150, 22);
    Name.FontName = "DejaVu Sans";
    Name.FontSize = 14;
    Name.FontStyle = 1 | 4;
    Name.FontColor = clMaroon;
    Name.BackColor = clYellow;
    Name.FrameStyle = 2;
    Name.FrameColor = clBlue;
    Name.Alignment = 2;
    Name.Align = 0;
    Name.RTLReading = true;
    Name.WordWrap = true;
    Name.Wysiwyg = true;
    Name.StretchText = true;
    Name.Rotation = 90;
    Name.HideZero = true;
    Name.AutoWidth = true;
    TObject_Data Label = CardObject("Text", "", false, 100, 0, 80, 18);
    // Brackets, a colon and a bar are plain caption text here. DataFields stays empty, so the
    // reader must give this back as a caption and must not make a field out of the part in
    // brackets.
    Label.Caption = "Name: [not a field] | x";
    TObject_Data Photo = CardObject("image", "Photo", false, 5, 60, 80, 100);
    Photo.FrameStyle = 0;
    Photo.FrameColor = clRed;
    Photo.Stretch = false;
    Photo.Center = false;
    Photo.KeepRatio = false;
    Photo.Transparent = true;
    TObject_Data Logo = CardObject("Logo", "logo", false, 5, 5, 40, 40);
    TObject_Data Footer = CardObject("Footer", "Footer_Page1", false, 0, 180, 324, 25);
    Footer.Align = 2;
    TObject_Data Back1 = CardObject("Background", "Background1", false, 0, 0, 324, 205);
    Back1.Align = 5;
    Back1.IsBackground = true;
    // Names are carried as they are, whatever marks they hold.
    TObject_Data QR = CardObject("QRBarcode", "Na:me|Id:Barcode:x", false, 180, 60, 120, 120);
    TObject_Data Bar = CardObject("Barcode", "Id", true, 20, 40, 280, 90);
    Bar.BarcodeType = "bcCode128B";
    Bar.Rotation = 180;
    Bar.FrameStyle = 1;
    TObject_Data BackText = CardObject("Text", "Colour", true, 20, 150, 150, 22);
    TObject_Data Footer2 = CardObject("Footer", "Footer_Page2", true, 0, 180, 324, 25);
    TObject_Data Back2 = CardObject("Background", "Background2", true, 10, 10, 100, 100);
    Back2.IsBackground = true;
    // Backgrounds first, as they print; then the rest in stacking order.
    return {Back1, Name, Label, Photo, Logo, Footer, QR, Back2, Bar, BackText, Footer2};
}

// The fields a designer object is made of (the loader fills Description and
// Separator as extras).
QString Describe(const TObject_Data &D)
{
    // The 31 markers are filled lowest number first, so the arg calls must keep the order of the
    // numbers. The first four strings go in with one call, so a marker inside one of them is not
    // filled by another. Values that do not count for a kind are written as 0 or empty: font,
    // colours and alignment count for Text, the bar code type for Barcode. The frame colour is
    // left out at frame style 5.
    return QStringLiteral("%1|%2|%3|%4|%5,%6,%7,%8|fr%9,%10|%11%12%13%14%15|font %16,%17,%18,%19 bg%20|al%21 dock%22|%23|"
                          "%24%25%26%27 rot%28 %29%30 bgk%31")
        .arg(D.Kind.toLower(), D.DataFields, D.Caption, D.FrontSide ? "front" : "back")
        .arg(D.Left).arg(D.Top).arg(D.Width).arg(D.Height)
        .arg(D.FrameStyle).arg(D.FrameStyle == 5 ? 0 : D.FrameColor)
        .arg(D.Transparent).arg(D.Stretch).arg(D.Center).arg(D.KeepRatio).arg(D.AutoSize)
        .arg(D.KindIs("Text") ? D.FontName : QString()).arg(D.KindIs("Text") ? D.FontSize : 0)
        .arg(D.KindIs("Text") ? D.FontColor : 0).arg(D.KindIs("Text") ? D.FontStyle : 0).arg(D.KindIs("Text") ? D.BackColor : 0)
        .arg(D.KindIs("Text") ? D.Alignment : 0).arg(D.Align)
        .arg(D.KindIs("Barcode") ? D.BarcodeType : QString())
        .arg(D.RTLReading).arg(D.WordWrap).arg(D.Wysiwyg).arg(D.StretchText).arg(D.Rotation).arg(D.HideZero).arg(D.AutoWidth)
        .arg(D.KindIs("Background"));
}

// One string per object, in the order of the list, so QCOMPARE on two such lists names the first
// object that differs and prints both descriptions.
QStringList DescribeAll(const QList<TObject_Data> &L)
{
    QStringList S;
    for (const TObject_Data &D : L)
        S << Describe(D);
    return S;
}

QByteArray Generate(const QList<TObject_Data> &Objects, TCardSides S = TCardSides())
{
    TfrxReport R;
    BuildCardReport(R, S, Objects);
    return R.SaveToBytes();
}

// Loads into a fresh report. The result tells whether ReadCardDesign took the document; the
// foreign reader gives no verdict, so that path returns true and the tests look at C.Objects and
// C.Warnings instead. Broken bytes end in the EReportError that LoadFromBytes throws, not in
// false.
bool Read(const QByteArray &Doc, TCardDesignContent &C, bool Foreign = false)
{
    TfrxReport R;
    R.LoadFromBytes(Doc);
    if (Foreign) {
        ReadForeignCardDesign(R, C);
        return true;
    }
    return ReadCardDesign(R, C);
}

// A card document as another program writes it: objects on the pages.
QByteArray Foreign(const QString &FrontPage, const QString &FrontObjects, const QString &BackPage = QString(),
                   const QString &BackObjects = QString())
{
    QString X = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.9\">"
                               "<TfrxDataPage Name=\"Data\"/>"
                               "<TfrxReportPage Name=\"Page1\" %1>%2</TfrxReportPage>")
                    .arg(FrontPage, FrontObjects);
    // The page attributes decide about the back page: with BackPage empty, BackObjects is left out
    // as well.
    if (!BackPage.isEmpty())
        X += QStringLiteral("<TfrxReportPage Name=\"Page2\" %1>%2</TfrxReportPage>").arg(BackPage, BackObjects);
    return (X + QStringLiteral("</TfrxReport>")).toUtf8();
}

} // namespace

class tst_CardDesignReader : public QObject {
    Q_OBJECT
private slots:
    void generatedDesignComesBackObjectForObject();
    void stackingOrderSurvivesAndBackgroundsStayBelow();
    void sideColourSurvivesWithoutObjects();
    void foreignDocumentGivesObjectsAndSides();
    void oddInputFollowsClearRules_data();
    void oddInputFollowsClearRules();
    void damagedDocumentIsRefused();
};

void tst_CardDesignReader::generatedDesignComesBackObjectForObject()
{
    const QList<TObject_Data> In = EveryKind();
    TCardSides S;
    // Just one side gets a colour, so a reader that mixed up the sides or used one colour for both
    // would fail on FrontColor or BackColor below.
    S.FrontColor = clAqua;
    TCardDesignContent C;
    QVERIFY(Read(Generate(In, S), C));
    QVERIFY2(C.Warnings.isEmpty(), qPrintable(C.Warnings.join('\n')));
    // The lists can be compared directly because EveryKind gives its objects in the order they
    // print: front before back, and on each side the background first.
    QCOMPARE(DescribeAll(C.Objects), DescribeAll(In));
    QCOMPARE(C.FrontColor, clAqua);
    QCOMPARE(C.BackColor, clNone);
    // Read again and written again: the same document, byte for byte.
    QCOMPARE(Generate(C.Objects, S), Generate(In, S));
}

void tst_CardDesignReader::stackingOrderSurvivesAndBackgroundsStayBelow()
{
    // A text below a picture on screen prints below it; a background placed
    // last still prints at the bottom.
    const TObject_Data Text = CardObject("Text", "Name", false, 10, 10, 100, 20);
    // The picture covers the text completely: both start at 10,10, and the text's 100 by 20 lies
    // within 100 by 100. Their order therefore matters on the printed card.
    const TObject_Data Pic = CardObject("image", "Photo", false, 10, 10, 100, 100);
    TObject_Data Bg = CardObject("Background", "Background1", false, 0, 0, 324, 205);
    Bg.IsBackground = true;
    TCardDesignContent C;
    QVERIFY(Read(Generate({Text, Pic, Bg}), C));
    QStringList Kinds;
    for (const TObject_Data &D : C.Objects)
        Kinds << D.Kind;
    QCOMPARE(Kinds, (QStringList{"Background", "Text", "image"}));
    C = {};
    QVERIFY(Read(Generate({Pic, Text}), C));
    // value() gives a default object when the list is too short, so a missing object fails the
    // comparison instead of reading past the end.
    QCOMPARE(C.Objects.value(0).Kind, QString("image"));
    QCOMPARE(C.Objects.value(1).Kind, QString("Text"));
}

void tst_CardDesignReader::sideColourSurvivesWithoutObjects()
{
    TCardSides S;
    S.FrontColor = clRed;
    S.BackColor = clLime;
    TfrxReport R;
    // There are no objects at all, yet both sides have a colour, and that alone must give each
    // side its page.
    BuildCardReport(R, S, {});
    QCOMPARE(int(R.ReportPages().size()), 2);
    TCardDesignContent C;
    QVERIFY(Read(R.SaveToBytes(), C));
    QCOMPARE(C.FrontColor, clRed);
    QCOMPARE(C.BackColor, clLime);
    // Without a colour, an empty back side still makes no page.
    S.BackColor = clNone;
    // The same report held two pages a moment ago, so the count of 1 also shows that building
    // again replaces the earlier pages.
    BuildCardReport(R, S, {CardObject("Text", "Name", false, 1, 1, 50, 20)});
    QCOMPARE(int(R.ReportPages().size()), 1);
}

void tst_CardDesignReader::foreignDocumentGivesObjectsAndSides()
{
    // The expected sizes rest on 0.284 mm for a pixel: 113.6 / 0.284 = 400 and 56.8 / 0.284 = 200
    // for the front, 58.22 / 0.284 = 205 and 92.016 / 0.284 = 324 for the back. The colour
    // 16776960 is 0xFFFF00 in decimal.
    const QByteArray Doc = Foreign(
        "PaperWidth=\"113.6\" PaperHeight=\"56.8\" Orientation=\"poLandscape\" Color=\"16776960\"",
        "<TfrxMemoView Name=\"M1\" Left=\"10\" Top=\"12.4\" Width=\"120\" Height=\"20\" Text=\"Hello\" Font.Size=\"9\"/>"
        "<TfrxPictureView Name=\"P1\" Left=\"200\" Top=\"10\" Width=\"60\" Height=\"80\" Description=\"Logo\"/>"
        "<TfrxMasterData Name=\"B\" Height=\"40\"><TfrxMemoView Name=\"M2\" Left=\"5\" Top=\"5\" Width=\"50\" Height=\"20\" "
        "DataField=\"Name\"/></TfrxMasterData>",
        "PaperWidth=\"58.22\" PaperHeight=\"92.016\" Orientation=\"poPortrait\"",
        "<TfrxBarCodeView Name=\"BC\" Left=\"20\" Top=\"30\" Width=\"150\" Height=\"50\" Description=\"Id\" BarType=\"bcCode39\"/>");
    TCardDesignContent C;
    // Objects straight on the pages only: not the designer's shape.
    QVERIFY(!Read(Foreign("PaperWidth=\"92\"", "<TfrxMemoView Name=\"M\" Width=\"9\" Height=\"9\"/>"), C));
    QVERIFY(C.Objects.isEmpty());
    QVERIFY(Read(Doc, C, true));
    QCOMPARE(C.FrontWidth, 400);
    QCOMPARE(C.FrontHeight, 200);
    QCOMPARE(C.PaperType, 0);
    QCOMPARE(C.BackWidth, 205);
    QCOMPARE(C.BackHeight, 324);
    QCOMPARE(C.PaperType2, 1);
    QVERIFY(C.HasBackPage);
    QCOMPARE(C.FrontColor, TColor(0xFFFF00));
    // Four objects come from five elements: the band TfrxMasterData gives none itself, but the
    // text inside it is taken, in its place after the picture. A wrong count ends the test here,
    // before the indexed reads below.
    QCOMPARE(C.Objects.size(), 4);
    QCOMPARE(C.Objects[0].Caption, QString("Hello"));
    QCOMPARE(C.Objects[0].Top, 12);
    QCOMPARE(C.Objects[0].FontSize, 9);
    QCOMPARE(C.Objects[1].Kind, QString("Logo"));
    QCOMPARE(C.Objects[1].DataFields, QString("logo"));
    QCOMPARE(C.Objects[2].DataFields, QString("Name"));
    QVERIFY(C.Objects[2].FrontSide);
    QCOMPARE(C.Objects[3].Kind, QString("Barcode"));
    QCOMPARE(C.Objects[3].BarcodeType, QString("bcCode39"));
    QVERIFY(C.Objects[3].BackSide);
}

void tst_CardDesignReader::oddInputFollowsClearRules_data()
{
    QTest::addColumn<QByteArray>("Doc");
    QTest::addColumn<int>("Objects");
    QTest::addColumn<QString>("Warning");  // part of one warning; empty: none
    QTest::addColumn<QString>("Check");    // "width 0", "font 10", "rotation 40"
    // 92.016 mm and 58.22 mm are 324 by 205 pixels, a size that gives no warning itself, so a
    // warning comes from the row's own oddity.
    const QString Page = "PaperWidth=\"92.016\" PaperHeight=\"58.22\"";
    // The class the reader does not know is skipped and named in a warning; the text beside it
    // must still be read.
    QTest::newRow("unknown class") << Foreign(Page, "<TfrxGaugeView Name=\"G\" Left=\"1\" Top=\"1\" Width=\"9\" Height=\"9\"/>"
                                                    "<TfrxMemoView Name=\"M\" Left=\"1\" Top=\"1\" Width=\"9\" Height=\"9\" Text=\"a\"/>")
                                   << 1 << "TfrxGaugeView" << "";
    QTest::newRow("page 0 mm wide") << Foreign("PaperWidth=\"0\" PaperHeight=\"58.22\"", "") << 0 << "0 mm wide" << "width 0";
    QTest::newRow("font size as text")
        << Foreign(Page, "<TfrxMemoView Name=\"M\" Left=\"1\" Top=\"1\" Width=\"90\" Height=\"20\" Text=\"a\" Font.Size=\"big\"/>")
        << 1 << "" << "font 10";
    // A turn beyond the full circle is brought back into it, 400 - 360 = 40, and reported.
    QTest::newRow("rotation 400")
        << Foreign(Page, "<TfrxMemoView Name=\"M\" Left=\"1\" Top=\"1\" Width=\"90\" Height=\"20\" Text=\"a\" Rotation=\"400\"/>")
        << 1 << "rotation 400" << "rotation 40";
    // A width of 0 is enough to drop the object; its height of 20 does not save it.
    QTest::newRow("object without size")
        << Foreign(Page, "<TfrxMemoView Name=\"M\" Left=\"1\" Top=\"1\" Width=\"0\" Height=\"20\" Text=\"a\"/>") << 0
        << "no size" << "";
}

void tst_CardDesignReader::oddInputFollowsClearRules()
{
    QFETCH(QByteArray, Doc);
    QFETCH(int, Objects);
    QFETCH(QString, Warning);
    QFETCH(QString, Check);
    TCardDesignContent C;
    QVERIFY(Read(Doc, C, true));
    QCOMPARE(C.Objects.size(), Objects);
    // An empty Warning is a strict demand for no warnings, not a sign to skip the check.
    if (Warning.isEmpty())
        QVERIFY2(C.Warnings.isEmpty(), qPrintable(C.Warnings.join('\n')));
    else
        QVERIFY2(C.Warnings.join('\n').contains(Warning), qPrintable(C.Warnings.join('\n')));
    if (Check == "width 0") {
        QCOMPARE(C.FrontWidth, 0);
        QCOMPARE(C.FrontHeight, 205);
    } else if (Check == "font 10") {
        QCOMPARE(C.Objects[0].FontSize, 10);  // the engine's own size for a size it cannot read
    } else if (Check == "rotation 40") {
        QCOMPARE(C.Objects[0].Rotation, 40);
    }
}

void tst_CardDesignReader::damagedDocumentIsRefused()
{
    // Half a document breaks off in the middle, while the other input is wrong from its first
    // byte. Both must fail while loading, so the card reader gets nothing to work on.
    QByteArray Doc = Generate(EveryKind());
    TfrxReport R;
    QVERIFY_THROWS_EXCEPTION(EReportError, R.LoadFromBytes(Doc.left(Doc.size() / 2)));
    QVERIFY_THROWS_EXCEPTION(EReportError, R.LoadFromBytes("not a report at all"));
}

QTEST_MAIN(tst_CardDesignReader)
#include "tst_CardDesignReader.moc"
