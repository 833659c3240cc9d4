/*
 * Checks the two text encodings against fixed results: URL escaping of single-byte code-page text,
 * and a form that spells each byte as two letters. UrlAndLetterEncode applies the first and then
 * the second.
 */
#include "Platform/Remote/WireEncoding.h"
#include <QtTest>

class tst_WireEncoding : public QObject {
    Q_OBJECT
private slots:
    void urlStep_data();
    void urlStep();
    void letterForms();
};

void tst_WireEncoding::urlStep_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QByteArray>("Url");
    QTest::newRow("blank") << "a b" << QByteArray("a+b");
    QTest::newRow("kept punctuation") << "*@._-$!'()" << QByteArray("*@._-$!'()");
    QTest::newRow("equals and percent") << "x='5%'" << QByteArray("x%3D'5%25'");
    QTest::newRow("other punctuation") << "a&b/c,d;[e]" << QByteArray("a%26b%2Fc%2Cd%3B%5Be%5D");
    QTest::newRow("control characters") << "\r\n" << QByteArray("%0D%0A");
    // One code-page byte per Arabic letter.
    QTest::newRow("arabic") << "سلام" << QByteArray("%D3%E1%C7%E3");
}

void tst_WireEncoding::urlStep()
{
    QFETCH(QString, Text);
    QFETCH(QByteArray, Url);
    QCOMPARE(AnsiUrlEncode(Text), Url);
}

void tst_WireEncoding::letterForms()
{
    // Each byte gives its low half first, with A for 0: "a" is 0x61 and becomes BG, and "+" is
    // 0x2B and becomes LC.
    QCOMPARE(UrlAndLetterEncode(QStringLiteral("a b")), QStringLiteral("BGLCCG"));
    QCOMPARE(LetterEncode(QStringLiteral("abc")), QStringLiteral("BGCGDG"));
    QCOMPARE(UrlAndLetterEncode(QString()), QString());
    // "%" of the URL step is itself letter-encoded: "=" -> "%3D" -> FCDDEE.
    QCOMPARE(UrlAndLetterEncode(QStringLiteral("=")), QStringLiteral("FCDDEE"));
}

QTEST_GUILESS_MAIN(tst_WireEncoding)
#include "tst_WireEncoding.moc"
