// The parametric designer's generated documents: the vertical card layout's
// rows and columns, header, logo and QR code, the back page, and the
// horizontal list's column widths and bands.
#include "Client/Source/Cards/CardDesignLayouts.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"

#include <QtTest>

// Builds card reports from parametric settings and checks the generated objects one by one: type,
// position, size, text and data binding. Each test takes the shared Staff() settings, changes a
// few of them, runs one of the two builders and walks the views of each band by index, so the
// order in which a builder adds its views is part of what is tested. The vertical builder is tried
// over several card sizes and then with header, logo, QR code and back page. The horizontal
// builder is also prepared against two records to see real values arrive on the page.
class tst_CardDesignLayouts : public QObject {
    Q_OBJECT
private slots:
    void verticalRowsAndColumns_data();
    void verticalRowsAndColumns();
    void verticalHeaderLogoQrAndBackPage();
    void horizontalListColumns();
};

namespace {

TParamCardSettings Staff()
{
    // Size, margins and switches keep their defaults; tests that set no size rely on a card of 100
    // x 50 mm.
    TParamCardSettings S;
    S.Entries = {QStringLiteral("AutoNo"), QStringLiteral("Name"), QStringLiteral("Dept"), QStringLiteral("Notes"),
                 QStringLiteral("PImage"), QStringLiteral("Photo2"), QStringLiteral("Card_Date"),
                 QStringLiteral("Footer_Page1"), QStringLiteral("Footer_Page2")};
    // These two columns get picture views instead of memos. The Footer_ entries are not listed
    // here, yet they become pictures too, by their names.
    S.PictureColumns = {QStringLiteral("PImage"), QStringLiteral("Photo2")};
    return S;
}

// Takes the direct children only, in the order they were added, which is what makes the index
// checks below meaningful. The pointers stay owned by Parent and go stale when its report is
// rebuilt.
QList<TfrxView *> ViewsOf(TfrxComponent *Parent)
{
    QList<TfrxView *> Out;
    for (const auto &C : Parent->Objects())
        if (auto *V = dynamic_cast<TfrxView *>(C.get()))
            Out << V;
    return Out;
}

TfrxBand *OnlyBand(TfrxReportPage *P)
{
    // Any other number of bands gives null, so a page with an extra band fails the check instead
    // of being tested on its first band alone.
    return P->Bands().size() == 1 ? P->Bands().front() : nullptr;
}

} // namespace

void tst_CardDesignLayouts::verticalRowsAndColumns_data()
{
    // Row height is (usable height - 5n) / (n + 2) for n chosen entries, where the usable height
    // is the card less the 2 mm margin, in units of 3.7794 to the millimetre. Column width is half
    // the usable width less 5.
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Height");
    QTest::addColumn<QStringList>("Front");
    QTest::addColumn<int>("RowHeight");
    QTest::addColumn<int>("ColumnWidth");
    // round((48 x 3.7794 - 20) / 6) = 27, round(49 x 3.7794) - 5 = 180.
    QTest::newRow("4 on 100x50") << 100 << 50 << QStringList{"AutoNo", "Name", "Dept", "Notes"} << 27 << 180;
    // round((84 x 3.7794 - 10) / 4) = 77, round(26 x 3.7794) - 5 = 93.
    QTest::newRow("2 on 54x86") << 54 << 86 << QStringList{"Name", "PImage"} << 77 << 93;
    // One row: round((48 x 3.7794 - 5) / 3) = 59.
    QTest::newRow("1 on 100x50") << 100 << 50 << QStringList{"Footer_Page1"} << 59 << 180;
}

void tst_CardDesignLayouts::verticalRowsAndColumns()
{
    QFETCH(int, Width);
    QFETCH(int, Height);
    QFETCH(QStringList, Front);
    QFETCH(int, RowHeight);
    QFETCH(int, ColumnWidth);
    TParamCardSettings S = Staff();
    S.WidthMM = Width;
    S.HeightMM = Height;
    S.Front = Front;
    S.Back = {QStringLiteral("Notes")};  // no back side chosen: not generated
    TfrxReport R;
    BuildVerticalCardReport(R, S);
    QCOMPARE(R.PageCount(), 2);  // the data page and the front
    QCOMPARE(R.DataSetNames, QStringList{"dbTable"});
    QVERIFY(R.Variables.Contains(QStringLiteral("LogoPath")));
    TfrxReportPage *P = R.ReportPages().front();
    // The custom paper size is what lets the width and height below count instead of a standard
    // format.
    QCOMPARE(P->PaperSize, DMPAPER_USER);
    QCOMPARE(P->PaperWidth, double(Width));
    QCOMPARE(P->PaperHeight, double(Height));
    QCOMPARE(P->LeftMargin, 2.0);
    QCOMPARE(P->Orientation, poPortrait);
    TfrxBand *Band = OnlyBand(P);
    QVERIFY(Band);
    QCOMPARE(static_cast<TfrxMasterData *>(Band)->DataSetName, QStringLiteral("dbTable"));

    // Rows in the list's order, each 5 units below the one before.
    const QList<TfrxView *> V = ViewsOf(Band);
    // Top grows before a row is checked, so the first row is not at 0: with 27-unit rows the tops
    // are 32, 64, 96 and 128.
    double Top = 0;
    int I = 0;
    // The walk goes over Entries and skips what was not chosen, so rows are expected in the order
    // of the columns, not that of Front.
    for (const QString &E : S.Entries) {
        if (!Front.contains(E))
            continue;
        Top += 5 + RowHeight;
        TfrxView *First = V.value(I++);
        QVERIFY(First);
        QCOMPARE(First->Top, Top);
        QCOMPARE(First->Height, double(RowHeight));
        QCOMPARE(First->Left, 5.0);
        QCOMPARE(First->Frame.Typ, int(ftLeft | ftRight | ftTop | ftBottom));
        if (E == QLatin1String("Footer_Page1")) {
            auto *Pic = dynamic_cast<TfrxPictureView *>(First);
            QVERIFY(Pic);
            QCOMPARE(Pic->Description, E);
            // A footer has no caption and covers both columns: with a column width of 180 that is
            // 352, the caption's 180 plus the value's 172.
            QCOMPARE(Pic->Width, 2.0 * ColumnWidth - 8);
            QVERIFY(!Pic->KeepAspectRatio && Pic->Stretched && Pic->Center);
            continue;
        }
        auto *Caption = dynamic_cast<TfrxMemoView *>(First);
        QVERIFY(Caption);
        QCOMPARE(Caption->Text, E);
        QCOMPARE(Caption->Width, double(ColumnWidth));
        QCOMPARE(Caption->Color, clYellow);
        QCOMPARE(Caption->Font.Size, 11.0);
        QCOMPARE(Caption->Font.Style, int(fsBold));
        TfrxView *Value = V.value(I++);
        QVERIFY(Value);
        // The value starts where the caption ends: 5 + 180 = 185, and its 172 units take it to
        // 357, the right edge of a footer as well.
        QCOMPARE(Value->Left, ColumnWidth + 5.0);
        QCOMPARE(Value->Width, ColumnWidth - 8.0);
        QCOMPARE(Value->Top, Top);
        // A picture column is bound through Description, a text column through DataField and
        // DataSetName.
        if (S.PictureColumns.contains(E)) {
            QVERIFY(dynamic_cast<TfrxPictureView *>(Value));
            QCOMPARE(Value->Description, E);
        } else {
            QVERIFY(dynamic_cast<TfrxMemoView *>(Value));
            QCOMPARE(Value->DataField, E);
            QCOMPARE(Value->DataSetName, QStringLiteral("dbTable"));
        }
    }
    // No view may be left over once every chosen entry has claimed its own.
    QCOMPARE(I, V.size());
}

void tst_CardDesignLayouts::verticalHeaderLogoQrAndBackPage()
{
    TParamCardSettings S = Staff();
    S.Portrait = false;
    S.Duplex = dmHorizontal;
    // Without this switch the Back list is ignored, as the test above relies on.
    S.BackSide = true;
    S.PrintLogo = true;
    S.Header = QStringLiteral("Staff card");
    S.QRFields = {QStringLiteral("Name"), QStringLiteral("AutoNo")};
    S.QRSeparator = QStringLiteral("-");
    S.Front = {QStringLiteral("Name"), QStringLiteral("Dept")};
    S.Back = {QStringLiteral("Notes"), QStringLiteral("Footer_Page2")};
    TfrxReport R;
    BuildVerticalCardReport(R, S);
    const auto Pages = R.ReportPages();
    QCOMPARE(int(Pages.size()), 2);
    for (TfrxReportPage *P : Pages) {
        QCOMPARE(P->Orientation, poLandscape);
        QCOMPARE(P->Duplex, dmHorizontal);
        QCOMPARE(P->PaperWidth, 100.0);
    }
    // Front, n = 2: blocks of round(48 / 4 x 3.7794) = 45, half width 185.
    const QList<TfrxView *> F = ViewsOf(OnlyBand(Pages[0]));
    auto *Head = dynamic_cast<TfrxMemoView *>(F.value(0));
    QVERIFY(Head);
    QCOMPARE(Head->Text, QStringLiteral("Staff card"));
    // The width 185 is round(49 x 3.7794), half the card without the 5 units that the row columns
    // give up.
    QCOMPARE(Head->Bounds(), QRectF(5, 1, 185, 45));
    QCOMPARE(Head->Font.Size, 14.0);
    auto *Logo = dynamic_cast<TfrxPictureView *>(F.value(1));
    QVERIFY(Logo);
    QCOMPARE(Logo->Description, QStringLiteral("Logo"));
    QCOMPARE(Logo->Bounds(), QRectF(186, 1, 185, 45));
    auto *QR = dynamic_cast<TfrxQRcode *>(F.value(2));
    QVERIFY(QR);
    // The code takes the logo's top left corner but is square, its side being the block height of
    // 45.
    QCOMPARE(QR->Bounds(), QRectF(186, 1, 45, 45));
    // The fields keep the order of QRFields; the table's own order would put AutoNo first.
    QCOMPARE(QR->Description, QStringLiteral("Name|AutoNo"));
    // The separator travels in Hint, and Text holds only a placeholder until the record's values
    // are filled in at print time.
    QCOMPARE(QR->Hint, QStringLiteral("-"));
    QCOMPARE(QR->Text, QStringLiteral("Text"));
    QCOMPARE(QR->Restrictions, int(rfDontSize));
    // Rows start below the header: 45 - 10, then 5 + round((48 x 3.7794 - 10) / 4) = 43 each.
    QCOMPARE(F.value(3)->Top, 35.0 + 5 + 43);
    QCOMPARE(F.value(5)->Top, 35.0 + 2 * (5 + 43));
    // Header, logo and QR code, then a caption and a value for each of Name and Dept: 3 + 2 x 2.
    QCOMPARE(F.size(), 7);

    // The back: no header, the QR code only when it goes on the back.
    const QList<TfrxView *> B = ViewsOf(OnlyBand(Pages[1]));
    QCOMPARE(B.size(), 3);  // caption and value of Notes, the back footer
    // With no header the offset of 35 falls away, and two rows again give a height of 43, so the
    // first top is 5 + 43.
    QCOMPARE(B[0]->Top, 48.0);
    QCOMPARE(B[2]->Description, QStringLiteral("Footer_Page2"));
    S.QRFront = false;
    BuildVerticalCardReport(R, S);
    // Building into the same report replaces its pages; pointers taken from the earlier build,
    // such as F and B, must not be used from here on. The QR code comes before the rows on the
    // back as well.
    QVERIFY(dynamic_cast<TfrxQRcode *>(ViewsOf(OnlyBand(R.ReportPages()[1])).value(0)));
    QCOMPARE(ViewsOf(OnlyBand(R.ReportPages()[0])).size(), 6);
    // Written and read back, the document is the same.
    TfrxReport Again;
    Again.LoadFromBytes(R.SaveToBytes());
    QCOMPARE(Again.SaveToBytes(), R.SaveToBytes());
}

void tst_CardDesignLayouts::horizontalListColumns()
{
    TParamCardSettings S = Staff();  // 7 columns and the two footers: 9 entries
    S.PrintLogo = true;
    S.Header = QStringLiteral("Staff");
    TfrxReport R;
    // A fixed time makes the footer's stamp predictable. Day 4 and month 3 differ, so swapping
    // them would show.
    BuildHorizontalCardReport(R, S, QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    TfrxReportPage *P = R.ReportPages().front();
    QCOMPARE(P->LeftMargin, 10.0);
    QCOMPARE(P->TopMargin, 10.0);
    const auto Bands = P->Bands();
    QCOMPARE(int(Bands.size()), 4);
    auto *Title = dynamic_cast<TfrxReportTitle *>(Bands[0]);
    auto *Header = dynamic_cast<TfrxHeader *>(Bands[1]);
    auto *Data = dynamic_cast<TfrxMasterData *>(Bands[2]);
    auto *Footer = dynamic_cast<TfrxPageFooter *>(Bands[3]);
    // A band of another class casts to null, and the test stops here before any of the four is
    // used.
    QVERIFY(Title && Header && Data && Footer);
    QCOMPARE(Title->Height, 40.0);
    QCOMPARE(Data->Top, 100.0);
    QCOMPARE(Data->DataSetName, QStringLiteral("dbTable"));
    const QList<TfrxView *> T = ViewsOf(Title);
    QCOMPARE(T[0]->Bounds(), QRectF(300, 0, 500, 40));
    QCOMPARE(static_cast<TfrxMemoView *>(T[0])->HAlign, haRight);
    QCOMPARE(T[1]->Description, QStringLiteral("Logo"));
    QCOMPARE(T[1]->Align, baLeft);

    // 700 / 9 = 78 units each, the last starting at 624.
    const QList<TfrxView *> H = ViewsOf(Header), D = ViewsOf(Data);
    QCOMPARE(H.size(), 9);
    QCOMPARE(D.size(), 9);
    for (int I = 0; I < 9; ++I) {
        // Positions are multiples of the rounded width, so the last column ends at 702, slightly
        // past the 700 shared out.
        QCOMPARE(H[I]->Left, 78.0 * I);
        QCOMPARE(H[I]->Width, 78.0);
        QCOMPARE(static_cast<TfrxMemoView *>(H[I])->Text, S.Entries[I]);
        QCOMPARE(H[I]->Color, clYellow);
        QCOMPARE(D[I]->Left, 78.0 * I);
        QCOMPARE(D[I]->Height, 20.0);
        const bool Picture = S.PictureColumns.contains(S.Entries[I]) || S.Entries[I].startsWith(QLatin1String("Footer"));
        // Compared both ways: a text column turned into a picture fails just like a picture column
        // turned into a memo.
        QCOMPARE(dynamic_cast<TfrxPictureView *>(D[I]) != nullptr, Picture);
        QCOMPARE(D[I]->Align, baNone);
        if (!Picture)
            QCOMPARE(D[I]->DataField, S.Entries[I]);
    }
    QCOMPARE(H.last()->Left, 624.0);
    auto *Stamp = static_cast<TfrxMemoView *>(ViewsOf(Footer).value(0));
    QCOMPARE(Stamp->Text, QStringLiteral("04/03/2026  09:05:07"));
    QCOMPARE(Stamp->Font.Size, 8.0);
    QCOMPARE(Stamp->Width, 400.0);

    // Printed over two records, the rows carry their values.
    TfrxUserDataSet Rows(QStringLiteral("dbTable"), S.Entries);
    // Values follow the order of Entries. Picture and footer columns stay null, which must not
    // stop the report from being prepared.
    Rows.AppendRow({1, QStringLiteral("Ali"), QStringLiteral("Sales"), QStringLiteral("n"), QVariant(), QVariant(),
                    QStringLiteral("x"), QVariant(), QVariant()});
    Rows.AppendRow({2, QStringLiteral("Sara"), QStringLiteral("HR"), QStringLiteral("m"), QVariant(), QVariant(),
                    QStringLiteral("y"), QVariant(), QVariant()});
    S.WidthMM = 297;
    S.HeightMM = 210;
    BuildHorizontalCardReport(R, S);
    // The band finds its rows by name, so the set has to be called dbTable and be added before the
    // report is prepared.
    R.AddDataSet(&Rows);
    QVERIFY(R.PrepareReport());
    const QStringList Texts = R.PreparedPage(0).Texts();
    // Ali stands in the first record and HR in the second, so finding both proves that the band
    // ran over both.
    QVERIFY2(Texts.contains(QStringLiteral("Ali")) && Texts.contains(QStringLiteral("HR")), qPrintable(Texts.join(u'|')));
    // Rows is declared after R and destroyed before it, so it is taken out while it still exists.
    R.RemoveDataSet(&Rows);
}

QTEST_MAIN(tst_CardDesignLayouts)
#include "tst_CardDesignLayouts.moc"
