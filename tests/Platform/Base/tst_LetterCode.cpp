/*
 * Checks the letter code, which turns each character up to 255 into two letters from A to P, low
 * four bits first, and back again. Fixed samples pin the exact letters; the round trips show that
 * decoding undoes encoding.
 */
#include "Platform/Base/LetterCode.h"

#include <QtTest>

class tst_LetterCode : public QObject {
    Q_OBJECT
private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Encoded");
        QTest::newRow("empty") << QString() << QString();
        // The letter a is 0x61: low half 1 gives B, high half 6 gives G.
        QTest::newRow("abc") << "abc" << "BGCGDG";
        QTest::newRow("nul and 255") << QString(QChar(0)) + QChar(255) << "AAPP";
        QTest::newRow("digits") << "09" << "AD JD";
    }
    void encode()
    {
        QFETCH(QString, Text);
        QFETCH(QString, Encoded);
        // The blank in an expected value only separates the pairs for the reader.
        QCOMPARE(EncodeLetters(Text), QString(Encoded).remove(u' '));
    }

    void roundTripEveryByte()
    {
        QString All;
        for (int C = 0; C < 256; ++C)
            All += QChar(C);
        const QString E = EncodeLetters(All);
        // Two letters for each of the 256 characters.
        QCOMPARE(E.size(), 512);
        for (QChar L : E)
            QVERIFY2(L >= u'A' && L <= u'P', qPrintable(E));
        QCOMPARE(DecodeLetters(E), All);
    }

    void unitsAbove255StillComeBack()
    {
        const QString Arabic = QStringLiteral("اسم الجدول");
        QCOMPARE(DecodeLetters(EncodeLetters(Arabic)), Arabic);
    }

    void decodePairAndOddLength()
    {
        QCOMPARE(DecodeLetterPair(u'B', u'G'), QChar(u'a'));
        // The last letter of an odd-length text has no partner and is dropped.
        QCOMPARE(DecodeLetters(QStringLiteral("BGCGD")), QStringLiteral("ab"));
    }
};

QTEST_APPLESS_MAIN(tst_LetterCode)
#include "tst_LetterCode.moc"
