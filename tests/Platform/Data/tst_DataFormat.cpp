// Display formats and edit masks.
#include "Platform/Base/FormatSettings.h"
#include "Platform/Data/DataFormat.h"

#include <QtTest>

// Checks how DataFormat turns numbers, dates and masked values into text and reads dates and times
// back. Except for parsing, the cases are tables: a _data function adds the rows, and Qt Test runs
// the slot of the same name once for each, fetching the values by column name. The expected texts
// depend on the global format settings, such as separators and day-before-month order, which init
// puts back to their defaults.
class TstDataFormat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row as well as before each test function, so settings
    // changed in one case cannot reach the next.
    void init() { FormatSettings() = TFormatSettings(); }

    void numbers_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << "0.00" << 3.14159 << "3.14";
        QTest::newRow("thousands") << "#,##0.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("negative") << "#,##0.00" << -1234.5 << "-1,234.50";
        QTest::newRow("optional decimals") << "0.##" << 2.5 << "2.5";
        QTest::newRow("no integer digit") << "#.00" << 0.5 << ".50";
        QTest::newRow("padding") << "0000" << 42.0 << "0042";
        QTest::newRow("literal text") << "0 'SR'" << 7.0 << "7 SR";
        // 2.25 is exact in binary, so this case pins halves rounding away from zero. The section's
        // own parentheses replace the minus sign.
        QTest::newRow("negative section") << "0.0;(0.0)" << -2.25 << "(2.3)";
        QTest::newRow("zero section") << "0;-0;'none'" << 0.0 << "none";
        // The sign is dropped once the rounded value is zero; "-0" would be wrong here.
        QTest::newRow("rounds to zero") << "0" << -0.2 << "0";
        QTest::newRow("date integer") << "####-##-##" << 20261204.0 << "2026-12-04";
        QTest::newRow("time integer") << "##:##:##:##" << 13054207.0 << "13:05:42:07";
        // Digits fill the places from the right: 07, 42 and 05 are taken first, and the single 9
        // is left for the first pair.
        QTest::newRow("short time integer") << "##:##:##:##" << 9054207.0 << "9:05:42:07";
        // Four places for six digits: 56 fills the last pair, and the surplus digits stay in front
        // of the leftmost place instead of being cut.
        QTest::newRow("more digits than places") << "##-##" << 123456.0 << "1234-56";
        QTest::newRow("padded literal") << "00-00" << 7.0 << "00-07";
        QTest::newRow("no integer places") << ".00" << 12.5 << "12.50";
        QTest::newRow("quoted text between places") << "##' h '##" << 1230.0 << "12 h 30";
    }
    void numbers()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(DataFormat::FormatFloat(pattern, value), text);
    }

    void datesAndTimes_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("short date") << "dd/mm/yyyy" << "05/03/2024";
        // The same letters mean two things: the first mm is the month, 03, and the one after hh is
        // the minutes, 07.
        QTest::newRow("minutes after hours") << "yyyy-mm-dd hh:mm" << "2024-03-05 14:07";
        QTest::newRow("nn minutes") << "h:nn:ss" << "14:07:09";
        QTest::newRow("am/pm symbols") << "h:nn ampm" << "2:07 PM";
        QTest::newRow("month name") << "d mmm yy" << "5 Mar 24";
        QTest::newRow("quoted") << "'Day' d" << "Day 5";
    }
    void datesAndTimes()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(DataFormat::FormatDateTime(pattern, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), text);
    }

    void parsing()
    {
        bool Ok = false;
        QCOMPARE(DataFormat::ParseDate("05/03/2024", &Ok), QDate(2024, 3, 5));
        QVERIFY(Ok);
        // Ok is still true from the call above, so this also shows that a failure resets it.
        DataFormat::ParseDate("31/02/2024", &Ok);
        QVERIFY(!Ok);
        QCOMPARE(DataFormat::ParseTime("2:07 PM", &Ok), QTime(14, 7));
        QVERIFY(Ok);
        // 12 AM is the hour after midnight, so the hour becomes 0 rather than 12.
        QCOMPARE(DataFormat::ParseTime("12:30 AM", &Ok), QTime(0, 30));
        DataFormat::ParseTime("13:00 PM", &Ok);
        QVERIFY(!Ok);
        QCOMPARE(DataFormat::ParseDateTime("05/03/2024 10:11:12", &Ok), QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
        QVERIFY(Ok);
    }

    void masks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("qtMask");
        QTest::newRow("date digits") << "####-##-##" << "20240305" << "2024-03-05" << "####-##-##;_";
        QTest::newRow("already formatted") << "####-##-##" << "2024-03-05" << "2024-03-05" << "####-##-##;_";
        // Missing digits show as the blank character. Qt's mask letters are the reverse of these:
        // an optional 9 becomes Qt's 0, and the required 0 further down becomes 9.
        QTest::newRow("short value") << "!99:99;0;_" << "12" << "12:__" << "00:00;_";
        // Five digits do not fit four places, so the value is shown unmasked and no digit is lost.
        QTest::newRow("too long") << "99:99" << "12345" << "12345" << "00:00;_";
        QTest::newRow("required digits") << "00/00/0000;1; " << "01022024" << "01/02/2024" << "99/99/9999; ";
    }
    void masks()
    {
        QFETCH(QString, mask);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(QString, qtMask);
        QCOMPARE(DataFormat::FormatMaskText(mask, value), shown);
        QCOMPARE(DataFormat::ToQtInputMask(mask), qtMask);
    }
};

QTEST_GUILESS_MAIN(TstDataFormat)
#include "tst_DataFormat.moc"
