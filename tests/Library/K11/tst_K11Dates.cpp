/*
 * Checks the helpers that hold a date as one integer, year * 10000 + month * 100 + day, and a time
 * as hour * 100 + minute. Both calendars share the date format, and a value counts as Hijri by its
 * year. Some tests take their rows from a slot with the same name and the ending _data; the others
 * compare fixed values or walk through a range of days. No test leaves state behind for another,
 * so their order does not matter.
 */
#include "Library/K11/K11_Dates.h"
#include "Platform/Base/Exceptions.h"

#include <QtTest>

class tst_K11Dates : public QObject {
    Q_OBJECT
private slots:
    void convert_data()
    {
        QTest::addColumn<int>("Gregorian");
        QTest::addColumn<int>("Hijri");
        QTest::newRow("1 Jan 2024") << 20240101 << 14450620;
        QTest::newRow("29 Feb 2024") << 20240229 << 14450820;
        QTest::newRow("1 Mar 2024") << 20240301 << 14450821;
    }
    void convert()
    {
        QFETCH(int, Gregorian);
        QFETCH(int, Hijri);
        QCOMPARE(ConvertDateInt(Gregorian), Hijri);
        QCOMPARE(ConvertDateInt(Hijri), Gregorian);
    }

    // Every day of 1950..2060 goes to Hijri and back unchanged, and consecutive
    // days give consecutive Hijri days.
    void roundTripEveryDay()
    {
        QDate D(1950, 1, 1);
        // Starts with 31 December 1949, so that the first day of the loop also has a predecessor
        // to compare with.
        int PrevH = ConvertDateInt(DateToDateInt(D.addDays(-1)));
        for (; D.year() < 2060; D = D.addDays(1)) {
            const int G = DateToDateInt(D);
            const int H = ConvertDateInt(G);
            QVERIFY2(IsHijriDate(H), qPrintable(QString::number(G)));
            QCOMPARE(ConvertDateInt(H), G);
            // Inside a month the integer grows by one. Over a month end it jumps, for example from
            // 14450629 to 14450701, so there the day must be 1 and the value larger.
            const bool Next = H == PrevH + 1 || (DayOfDateInt(H) == 1 && H > PrevH);
            QVERIFY2(Next, qPrintable(QStringLiteral("%1 -> %2 after %3").arg(G).arg(H).arg(PrevH)));
            PrevH = H;
        }
    }

    void daysInMonth()
    {
        QCOMPARE(DaysInMonthOfDateInt(20230215), 28);
        QCOMPARE(DaysInMonthOfDateInt(20240215), 29);
        QCOMPARE(DaysInMonthOfDateInt(20241231), 31);
        // The arithmetic calendar: odd months 30 days, even 29, month 12 of a
        // leap year 30.
        QCOMPARE(DaysInMonthOfDateInt(14450115), 30);
        QCOMPARE(DaysInMonthOfDateInt(14450220), 29);
        int Total = 0;
        for (int M = 1; M <= 12; ++M) {
            const int N = DaysInMonthOfDateInt(EncodeDateInt(1445, M, 1));
            QVERIFY(N == 29 || N == 30);
            Total += N;
        }
        // Six months of 30 days and six of 29 make 354; a leap year adds one day in month 12.
        QVERIFY(Total == 354 || Total == 355);
        QVERIFY_THROWS_EXCEPTION(EConvertError, DaysInMonthOfDateInt(20241301));
    }

    void incMonth()
    {
        // The day is cut to the length of the target month: 31 January plus one month gives 29
        // February in 2024.
        QCOMPARE(IncMonthDateInt(20240131, 1), 20240229);
        QCOMPARE(IncMonthDateInt(20240315, -3), 20231215);
        QCOMPARE(IncYearDateInt(20240229, 1), 20250228);
        // Hijri dates move by Gregorian months.
        QCOMPARE(IncMonthDateInt(14450620, 1), ConvertDateInt(20240201));
    }

    void isHijri()
    {
        // Years 1300 to 1499 count as Hijri; the last two values lie just outside both ends.
        QVERIFY(IsHijriDate(13000101));
        QVERIFY(IsHijriDate(14991229));
        QVERIFY(!IsHijriDate(12991229));
        QVERIFY(!IsHijriDate(15000101));
    }

    void strToDateInt_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Date");
        QTest::newRow("slash") << "5/1/2024" << 20240105;
        QTest::newRow("dash") << "5-1-2024" << 20240105;
        QTest::newRow("dots") << "05.01.2024" << 20240105;
        QTest::newRow("backslash colon") << "5\\1:2024" << 20240105;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not numbers") << "x/y/z" << 0;
        // Parts are read as day, month, year and a missing one counts as zero: 0 * 10000 + 0 * 100
        // + 7.
        QTest::newRow("day only") << "7" << 7;
        QTest::newRow("hijri") << "20/06/1445" << 14450620;
        QTest::newRow("no validation") << "31/02/2024" << 20240231;
    }
    void strToDateInt()
    {
        QFETCH(QString, Text);
        QFETCH(int, Date);
        QCOMPARE(StrToDateInt(Text), Date);
    }

    void textAndParts()
    {
        QCOMPARE(DateIntToStr(20240105), QStringLiteral("05-01-2024"));
        QCOMPARE(DateIntToStr(14450620), QStringLiteral("20-06-1445"));
        int Y, M, D;
        DecodeDateInt(20241231, Y, M, D);
        QCOMPARE(QList<int>({Y, M, D}), QList<int>({2024, 12, 31}));
        int Date = 20240105;
        SetDateIntDay(Date, 28);
        QCOMPARE(Date, 20240128);
        QCOMPARE(ConvertDateInt(0), 0);
    }

    void dateTimeValues()
    {
        QCOMPARE(DateToDateInt(0.0), 0);
        QCOMPARE(DateToDateInt(-5.5), 0);
        // Day 45292 is 1 January 2024; the fraction .75, which is 18:00, is dropped.
        QCOMPARE(DateToDateInt(45292.75), 20240101);
        QCOMPARE(DateIntToDate(20240101), 45292.0);
        QVERIFY_THROWS_EXCEPTION(EConvertError, DateIntToDate(0));
        QVERIFY_THROWS_EXCEPTION(EConvertError, DateIntToDate(20241301));
        QVERIFY_THROWS_EXCEPTION(EConvertError, DateIntToDate(20240230));

        QCOMPARE(TimeToTimeInt(QTime(13, 45, 59)), 1345);
        // Seconds are cut off, not rounded: 13:45:59 stays 1345.
        QCOMPARE(TimeToTimeInt(45292 + (13 * 3600 + 45 * 60 + 59) / 86400.0), 1345);
        QCOMPARE(TimeToTimeInt(std::numeric_limits<double>::quiet_NaN()), 0);
        QCOMPARE(TimeIntToMinutes(1730), 1050);
        QCOMPARE(MinutesToTimeInt(1050), 1730);
        QCOMPARE(EncodeTimeInt(7, 5), 705);
        int H, M;
        DecodeTimeInt(2359, H, M);
        QCOMPARE(H * 100 + M, 2359);
        const QDateTime Q(QDate(2024, 1, 1), QTime(6, 0));
        QCOMPARE(QDateTimeToDateTime(Q), 45292.25);
        QCOMPARE(DateTimeToQDateTime(45292.25), Q);
    }
};

QTEST_APPLESS_MAIN(tst_K11Dates)
#include "tst_K11Dates.moc"
