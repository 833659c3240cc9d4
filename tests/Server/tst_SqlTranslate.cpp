/*
 * Pins down how TranslateSql rewrites Access-style SQL for SQLite, which statements it rejects by
 * throwing, and how wire text is encoded and decoded. Qt Test runs each _data slot first, then
 * calls its namesake once per row, where QFETCH reads the columns by name. Translations are
 * compared as exact text, so spacing and letter case count too.
 */
#include "Server/SqlTranslate.h"
#include "Server/SqliteDb.h"
#include "Platform/Remote/WireEncoding.h"
#include <QtTest>

class tst_SqlTranslate : public QObject {
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
    void refuses_data();
    void refuses();
    void decodesWireTexts();
};

void tst_SqlTranslate::translates_data()
{
    QTest::addColumn<QString>("Access");
    QTest::addColumn<QString>("Sqlite");
    // TOP n leaves its place after SELECT and becomes LIMIT n, which SQLite wants after ORDER BY.
    QTest::newRow("top") << "Select top 5 * from Lists order by Item_Id" << "Select * from Lists order by Item_Id LIMIT 5";
    QTest::newRow("top distinct") << "SELECT DISTINCT TOP 2 Name_a FROM Lists" << "SELECT DISTINCT Name_a FROM Lists LIMIT 2";
    // The limit has to land before the closing bracket, or it would cut the outer query instead.
    QTest::newRow("top in subquery") << "Select * from A where x in (select top 1 y from B)"
                                     << "Select * from A where x in (select y from B LIMIT 1)";
    // Slashed dates are read month first: 12/31/2023 becomes 2023-12-31, which also sorts
    // correctly as text.
    QTest::newRow("date literal") << "where d >= #12/31/2023#" << "where d >= '2023-12-31'";
    QTest::newRow("iso date literal") << "where d = #2024-02-03 10:20:30#" << "where d = '2024-02-03 10:20:30'";
    QTest::newRow("ampersand") << "select a & 'x' from t" << "select a || 'x' from t";
    // Plus turns into || beside a string literal; a + 1 in the next row must stay arithmetic.
    QTest::newRow("plus beside text") << "select Name_a + ' ' + Name_e from t" << "select Name_a || ' ' || Name_e from t";
    QTest::newRow("plus of numbers stays") << "select a + 1 from t" << "select a + 1 from t";
    QTest::newRow("quotes keep their content") << "select 'a & #b# top 3' from t" << "select 'a & #b# top 3' from t";
    QTest::newRow("doubled quote") << "where n = 'O''Neil & co'" << "where n = 'O''Neil & co'";
    QTest::newRow("brackets") << "Select [secLog].[Log_Date] from [secLog]" << "Select [secLog].[Log_Date] from [secLog]";
    QTest::newRow("functions") << "select UCase(a), Nz(b, 0), Len(c), Mid(d,1,2) from t"
                               << "select UPPER(a), IFNULL(b, 0), LENGTH(c), SUBSTR(d,1,2) from t";
    // SQLite accepts no table prefix on the column a SET assigns, while the WHERE clause keeps its
    // own.
    QTest::newRow("qualified set column") << "Update [T]  Set  [T].[F]=0  where ([T].[Id]=1)"
                                          << "Update [T]  Set  [F]=0  where ([T].[Id]=1)";
    QTest::newRow("now") << "select Now() from t" << "select DATETIME('now','localtime') from t";
}

void tst_SqlTranslate::translates()
{
    QFETCH(QString, Access);
    QFETCH(QString, Sqlite);
    QCOMPARE(TranslateSql(Access), Sqlite);
}

void tst_SqlTranslate::refuses_data()
{
    QTest::addColumn<QString>("Sql");
    QTest::newRow("crosstab") << "TRANSFORM Sum(x) SELECT a FROM t GROUP BY a PIVOT b";
    QTest::newRow("top percent") << "select top 10 percent * from t";
    QTest::newRow("select into") << "select * into copy from t";
    QTest::newRow("open literal") << "select 'abc from t";
    QTest::newRow("bad date") << "where d = #not a date#";
    QTest::newRow("cstr") << "select CStr(a) from t";
}

void tst_SqlTranslate::refuses()
{
    QFETCH(QString, Sql);
    // Passes only on TServerError; returning normally or throwing another type fails the row.
    QVERIFY_THROWS_EXCEPTION(TServerError, TranslateSql(Sql));
}

void tst_SqlTranslate::decodesWireTexts()
{
    // What the client's URL-and-letter step makes comes back unchanged,
    // Arabic letters (one code-page byte each), quotes and percent signs included.
    const QString Sql = QStringLiteral("Select * from T where A='عبد الله' and B like '%5=%'");
    QCOMPARE(UrlAndLetterDecode(UrlAndLetterEncode(Sql)), Sql);
    // Fixes the exact encoded form: the round trip alone would still pass if both directions
    // changed together.
    QCOMPARE(UrlAndLetterEncode(QStringLiteral("a b")), QStringLiteral("BGLCCG"));
    QVERIFY(LooksLetterEncoded(QStringLiteral("BGCGDG")));
    QVERIFY(!LooksLetterEncoded(QStringLiteral("Lists")));
}

QTEST_GUILESS_MAIN(tst_SqlTranslate)
#include "tst_SqlTranslate.moc"
