// The search condition: only the table's columns and the seven operators,
// every value a bound parameter, "*" the only wildcard.
#include "Client/Source/Records/RecordSearch.h"

#include <QtTest>

// Checks how TRecordSearch turns a column, an operator and typed text into an SQL condition plus
// bound parameters. Qt Test pairs each slot with the one of the same name ending in _data and runs
// it once per row, so a new case is usually just a new row. Accepted input is compared by
// condition text, bound value and value type, while refused input must leave the search empty. The
// last slot covers several conditions together and choosing the operator by index.
class tst_RecordSearch : public QObject {
    Q_OBJECT
private slots:
    void criteria_data();
    void criteria();
    void refused_data();
    void refused();
    void joinsWithAnd();
};

// A fresh search for each run, so no condition or parameter number carries over. Age and Born are
// listed as columns and again under their kind; Name and Odd]Name have no kind and act as text.
static TRecordSearch Make()
{
    TRecordSearch S;
    S.SetColumns({QStringLiteral("Name"), QStringLiteral("Age"), QStringLiteral("Odd]Name"), QStringLiteral("Born")});
    S.SetNumericColumns({QStringLiteral("Age")});
    S.SetDateColumns({QStringLiteral("Born")});
    return S;
}

void tst_RecordSearch::criteria_data()
{
    QTest::addColumn<QString>("Field");
    QTest::addColumn<QString>("Op");
    QTest::addColumn<QString>("Value");
    QTest::addColumn<QString>("Condition");
    QTest::addColumn<QVariant>("Bound");
    // The lower-case "name" is accepted and comes out as [Name], the spelling given to SetColumns.
    QTest::newRow("like anywhere") << "name" << "Like" << "Ali" << "([Name] LIKE :p1 ESCAPE '\\')" << QVariant("%Ali%");
    QTest::newRow("star is a wildcard") << "Name" << "Like" << "A*i" << "([Name] LIKE :p1 ESCAPE '\\')" << QVariant("%A%i%");
    // The typed % and _ get a backslash, so 5%_x becomes 5\%\_x before the outer % signs are
    // added.
    QTest::newRow("percent and underscore are literal") << "Name" << "Like" << "5%_x" << "([Name] LIKE :p1 ESCAPE '\\')"
                                                        << QVariant("%5\\%\\_x%");
    QTest::newRow("quote stays a quote") << "Name" << "=" << "O'Brien'; drop table x" << "([Name] = :p1)"
                                         << QVariant("O'Brien'; drop table x");
    QTest::newRow("arabic") << "Name" << "Like" << "محمد" << "([Name] LIKE :p1 ESCAPE '\\')" << QVariant("%محمد%");
    QTest::newRow("integer is a number") << "Age" << ">=" << "42" << "([Age] >= :p1)" << QVariant(qint64(42));
    // On a numeric column Like binds the bare text, with no % around it and no ESCAPE clause.
    QTest::newRow("integer with like is its text") << "Age" << "Like" << "42" << "([Age] LIKE :p1)" << QVariant("42");
    QTest::newRow("decimal in a number column") << "Age" << "<" << "4.5" << "([Age] < :p1)" << QVariant(4.5);
    QTest::newRow("date as typed") << "Born" << "=" << "17/12/2026" << "(date([Born]) = :p1)" << QVariant("2026-12-17");
    // Day comes first: 1/3/1990 is 1 March, bound as zero-padded year-month-day text.
    QTest::newRow("date, short day") << "Born" << ">=" << "1/3/1990" << "(date([Born]) >= :p1)" << QVariant("1990-03-01");
    QTest::newRow("date in Arabic digits") << "Born" << "<" << "١٧/١٢/٢٠٢٦" << "(date([Born]) < :p1)" << QVariant("2026-12-17");
    QTest::newRow("number in Arabic digits") << "Age" << "=" << "٤٢" << "([Age] = :p1)" << QVariant(qint64(42));
    // This value is above 2^53, where a double can no longer hold every whole number.
    QTest::newRow("17 digits stay whole") << "Age" << "=" << "12345678901234567" << "([Age] = :p1)"
                                          << QVariant(qlonglong(12345678901234567));
    // A closing bracket inside a quoted name is doubled, otherwise it would end the name early.
    QTest::newRow("bracket in a name") << "Odd]Name" << "<>" << "x" << "([Odd]]Name] <> :p1)" << QVariant("x");
}

void tst_RecordSearch::criteria()
{
    QFETCH(QString, Field);
    QFETCH(QString, Op);
    QFETCH(QString, Value);
    QFETCH(QString, Condition);
    QFETCH(QVariant, Bound);
    TRecordSearch S = Make();
    QVERIFY(S.Add(Field, Op, Value));
    QCOMPARE(S.Condition(), Condition);
    // QVariant can treat a whole number and an equal double as the same, hence the separate type
    // check below.
    QCOMPARE(S.Params().value(QStringLiteral("p1")), Bound);
    // A whole number is bound as one: through a double it would round.
    QCOMPARE(S.Params().value(QStringLiteral("p1")).typeId(), Bound.typeId());
    // The typed text may appear only in Params. A new row whose value occurs in the SQL by chance,
    // such as 1 in :p1, would fail here.
    QVERIFY(!S.Sql(QStringLiteral("People")).contains(Value.trimmed()) || Value == QLatin1String("x"));
}

void tst_RecordSearch::refused_data()
{
    QTest::addColumn<QString>("Field");
    QTest::addColumn<QString>("Op");
    QTest::addColumn<QString>("Value");
    QTest::newRow("unknown column") << "Name) or (1=1" << "=" << "x";
    QTest::newRow("unknown operator") << "Name" << "= 1 or 1 =" << "x";
    QTest::newRow("blank value") << "Name" << "=" << "   ";
    QTest::newRow("text for a number") << "Age" << "=" << "abc";
    QTest::newRow("impossible date") << "Born" << "=" << "31/02/2026";
}

void tst_RecordSearch::refused()
{
    QFETCH(QString, Field);
    QFETCH(QString, Op);
    QFETCH(QString, Value);
    TRecordSearch S = Make();
    QVERIFY(!S.Add(Field, Op, Value));
    QVERIFY(S.IsEmpty());
    QCOMPARE(S.Sql(QStringLiteral("People")), QStringLiteral("Select * from [People]"));
}

void tst_RecordSearch::joinsWithAnd()
{
    TRecordSearch S = Make();
    QVERIFY(S.Add(QStringLiteral("Name"), QStringLiteral("Like"), QStringLiteral("a")));
    QVERIFY(S.Add(QStringLiteral("Age"), QStringLiteral(">"), QStringLiteral("3")));
    QCOMPARE(S.Sql(QStringLiteral("People")),
             QStringLiteral("Select * from [People] where ([Name] LIKE :p1 ESCAPE '\\') and ([Age] > :p2)"));
    // Display shows the value as typed, without the added % signs, and quotes text but not
    // numbers.
    QCOMPARE(S.Display(), QStringLiteral("(Name Like 'a') and (Age > 3)"));
    QCOMPARE(S.Params().size(), 2);
    // The operator by its place in the list, whatever its caption.
    TRecordSearch T = Make();
    QVERIFY(T.Add(QStringLiteral("Name"), 0, QStringLiteral("a")));
    // Valid indexes run from 0 to 6, so 7 is the first one refused, and T keeps its single earlier
    // condition.
    QVERIFY(!T.Add(QStringLiteral("Name"), 7, QStringLiteral("a")));
    QCOMPARE(T.Condition(), QStringLiteral("([Name] LIKE :p1 ESCAPE '\\')"));
}

QTEST_GUILESS_MAIN(tst_RecordSearch)
#include "tst_RecordSearch.moc"
