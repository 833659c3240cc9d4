// The control builder's arithmetic and text rules: column positions in both
// reading directions, control names, fixed-list items, key filters and the
// chosen-columns value.
#include "Client/Source/Records/TableControls.h"

#include <QtTest>

class tst_TableControls : public QObject {
    Q_OBJECT
private slots:
    void columnPositions_data();
    void columnPositions();
    void rowTops();
    void otherCalendarBesideItsBox();
    void fixedListItems();
    void namesAndFilters();
    void shownColumns();
};

void tst_TableControls::columnPositions_data()
{
    QTest::addColumn<int>("Column");
    QTest::addColumn<bool>("Rtl");
    QTest::addColumn<int>("W1");
    QTest::addColumn<int>("W2");
    QTest::addColumn<int>("Label");
    QTest::addColumn<int>("Control");
    // Left to right, 120/120: labels 5, 370, 695; controls 130, 500, 820.
    QTest::newRow("ltr 0") << 0 << false << 120 << 120 << 5 << 130;
    QTest::newRow("ltr 1") << 1 << false << 120 << 120 << 370 << 500;
    QTest::newRow("ltr 2") << 2 << false << 120 << 120 << 695 << 820;
    // Columns 1 and 2 follow the label width only; column 0's control the label's.
    QTest::newRow("ltr 1 wide controls") << 1 << false << 100 << 200 << 310 << 420;
    QTest::newRow("ltr 0 wide labels") << 0 << false << 150 << 120 << 5 << 160;
    // Right to left on a 1000-pixel area.
    QTest::newRow("rtl 0") << 0 << true << 120 << 120 << 860 << 730;
    QTest::newRow("rtl 0 wide controls") << 0 << true << 120 << 200 << 860 << 650;
    QTest::newRow("rtl 1") << 1 << true << 120 << 120 << 515 << 380;
    QTest::newRow("rtl 2") << 2 << true << 120 << 120 << 255 << 130;
}

void tst_TableControls::columnPositions()
{
    QFETCH(int, Column);
    QFETCH(bool, Rtl);
    QFETCH(int, W1);
    QFETCH(int, W2);
    const TColumnX X = ColumnPosition(Column, Rtl, W1, W2, 1000);
    QTEST(X.Label, "Label");
    QTEST(X.Control, "Control");
}

void tst_TableControls::rowTops()
{
    QCOMPARE(RowTop(0), 5);
    QCOMPARE(RowTop(1), 30);
    QCOMPARE(RowTop(2), 60);
    QCOMPARE(RowTop(6), 180); // the field after a picture block
}

// The other-calendar date of every column, in both directions, lies beside
// its date box and before the next column's label, with room for a date
// (right to left, the form's third column mirrors the left-to-right one:
// 1000 - 695 - 120, 1000 - 820 - 120).
void tst_TableControls::otherCalendarBesideItsBox()
{
    const int W1 = 120, W2 = 120, Box = 94;
    const int S = ScrollWidthNeeded(W1, W2, Box);
    QCOMPARE(EntryColumnPosition(2, true, W1, W2, 1000).Label, 185);
    QCOMPARE(EntryColumnPosition(2, true, W1, W2, 1000).Control, 60);
    QCOMPARE(S, ScrollWidthNeeded(W1, W2, Box, 3));
    // Laid out in three, two or one column on the least width each needs:
    // every box and date whole inside the area.
    for (int Columns = 3; Columns >= 1; --Columns) {
        const int Need = ScrollWidthNeeded(W1, W2, Box, Columns);
        for (bool Rtl : {false, true})
            for (int Column = 0; Column < Columns; ++Column) {
                const TColumnX X = EntryColumnPosition(Column, Rtl, W1, W2, Need);
                const QRect Date(Rtl ? X.Control + W2 - Box : X.Control, 30, Box, 25);
                const QRect Other = OtherCalendarRect(Column, Rtl, W1, W2, Need, Date, Columns);
                const QString Where = QStringLiteral("column %1 of %2 rtl %3").arg(Column).arg(Columns).arg(Rtl);
                QVERIFY2(Other.width() >= 90, qPrintable(Where));
                QVERIFY2(!Other.intersects(Date), qPrintable(Where));
                for (const QRect &R : {Other, Date, QRect(X.Label, 30, W1, 25), QRect(X.Control, 30, W2, 25)})
                    QVERIFY2(R.left() >= 0 && R.right() < Need, qPrintable(Where));
                if (Column < Columns - 1) {
                    const TColumnX Next = EntryColumnPosition(Column + 1, Rtl, W1, W2, Need);
                    QVERIFY2(!Other.intersects(QRect(Next.Label, 30, W1, 25)), qPrintable(Where));
                }
            }
        // The most columns that fit a room.
        QCOMPARE(ColumnsThatFit(W1, W2, Box, Need), Columns);
        if (Columns > 1)
            QCOMPARE(ColumnsThatFit(W1, W2, Box, Need - 1), Columns - 1);
    }
    QCOMPARE(ColumnsThatFit(W1, W2, Box, 100), 1);
}

void tst_TableControls::fixedListItems()
{
    QCOMPARE(FixedListItems(QStringLiteral("1.Red| 2.Green |3.Dark.Blue|NoDot|4. |5.أحمر")),
             QStringList({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Dark"), QStringLiteral("أحمر")}));
    QCOMPARE(FixedListItems(QString()), QStringList());
    QCOMPARE(FixedListItems(ColorListText()).size(), 21);
    QCOMPARE(FixedListItems(ColorListText()).first(), QStringLiteral("None"));
}

void tst_TableControls::namesAndFilters()
{
    QCOMPARE(SafeControlName(QStringLiteral("Card No #2")), QStringLiteral("Card_No__2"));
    for (QChar C : QStringLiteral("0123456789\b"))
        for (TKeyFilter F : {kfNumber, kfDate, kfTime})
            QVERIFY(KeyAllowed(F, C));
    QVERIFY(!KeyAllowed(kfNumber, u'a'));
    QVERIFY(!KeyAllowed(kfNumber, u'/'));
    QVERIFY(KeyAllowed(kfDate, u'/'));
    QVERIFY(!KeyAllowed(kfDate, u':'));
    QVERIFY(KeyAllowed(kfTime, u':'));
    QVERIFY(!KeyAllowed(kfTime, u'-'));
    QCOMPARE(FieldDirection(QStringLiteral("a_Name")), fdArabic);
    QCOMPARE(FieldDirection(QStringLiteral("E_Name")), fdEnglish);
    QCOMPARE(FieldDirection(QStringLiteral("AName")), fdProgram);
    QVERIFY(IsSystemField(QStringLiteral("print_COUNT")));
    QVERIFY(!IsSystemField(QStringLiteral("Name")));
}

void tst_TableControls::shownColumns()
{
    for (const char *All : {"", "*", "-1", " * "})
        QVERIFY2(ShownColumnList(QLatin1String(All)).isEmpty(), All);
    QCOMPARE(ShownColumnList(QStringLiteral("Name||Age")), QStringList({QStringLiteral("Name"), QStringLiteral("Age")}));
}

QTEST_GUILESS_MAIN(tst_TableControls)
#include "tst_TableControls.moc"
