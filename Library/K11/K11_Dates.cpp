/*
 * Packs dates and times into decimal integers and converts them to and from day counts, QDate and
 * the arithmetic Hijri calendar. Both calendar conversions go through a running day number: the
 * source date is turned into it with the integer term helpers, then the target year, month and day
 * are peeled off in that order. ConvertDateInt picks the direction from the year alone. The
 * packing functions check nothing, so a date that does not exist is noticed only where a QDate is
 * built from it.
 */
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Base/Exceptions.h"

#include <QDateTime>
#include <cmath>

namespace {

const QDate BaseDate(1899, 12, 30);

// Trunc(Month * 30.6 - 32.4) computed exactly: (306 * Month - 324) / 10.
long long MonthTerm(long long Month) { return (306 * Month - 324) / 10; }

// Trunc(Year * 365.25 - 365), exactly.
long long YearTerm(long long Year) { return (1461 * Year - 1460) / 4; }

// Trunc((Year * 10631 + 14) / 30), exactly.
long long HijriYearTerm(long long Year) { return (Year * 10631 + 14) / 30; }

// Trunc(Month * 29.5 + 0.5), exactly.
long long HijriMonthTerm(long long Month) { return (59 * Month + 1) / 2; }

} // namespace

TDateTime QDateTimeToDateTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return 0;
    // Before the base date the fraction still counts forward within the day, so it is subtracted:
    // 29 December 1899 06:00 is day -1 and becomes -1.25.
    const qint64 Days = BaseDate.daysTo(Value.date());
    const double Frac = Value.time().msecsSinceStartOfDay() / 86400000.0;
    return Days >= 0 ? Days + Frac : Days - Frac;
}

QDateTime DateTimeToQDateTime(TDateTime Value)
{
    if (!std::isfinite(Value))
        return QDateTime();
    const double Days = std::trunc(Value);
    // Rounding can reach a full 86400000 ms, which QTime would wrap to 00:00 of the same day; the
    // cap keeps the day's last millisecond.
    const qint64 Ms = qRound64(std::fabs(Value - Days) * 86400000.0);
    return QDateTime(BaseDate.addDays(qint64(Days)), QTime(0, 0).addMSecs(int(qMin<qint64>(Ms, 86399999))));
}

int EncodeTimeInt(int Hour, int Minute) { return Hour * 100 + Minute; }

void DecodeTimeInt(int Time, int &Hour, int &Minute)
{
    Hour = Time / 100;
    Minute = Time % 100;
}

int TimeIntToMinutes(int Time) { return (Time / 100) * 60 + Time % 100; }

int MinutesToTimeInt(int Minutes) { return (Minutes / 60) * 100 + Minutes % 60; }

int TimeToTimeInt(TDateTime Value)
{
    if (!std::isfinite(Value) || std::fabs(Value) > 1e9)
        return 0;
    long long Ms = std::llround(std::fabs(Value - std::trunc(Value)) * 86400000.0);
    // A fraction that rounds up to a whole day reads as midnight, not as 2400.
    if (Ms >= 86400000)
        Ms = 0;
    return int(Ms / 3600000) * 100 + int(Ms / 60000 % 60);
}

int TimeToTimeInt(const QTime &Value)
{
    return Value.isValid() ? Value.hour() * 100 + Value.minute() : 0;
}

int DateToDateInt(TDateTime Value)
{
    if (!std::isfinite(Value) || Value <= 0 || Value >= 2958466)
        return 0;
    return DateToDateInt(BaseDate.addDays(qint64(std::trunc(Value))));
}

int DateToDateInt(const QDate &Value)
{
    if (!Value.isValid() || Value.year() <= 0)
        return 0;
    return Value.year() * 10000 + Value.month() * 100 + Value.day();
}

QDate DateIntToQDate(int Date)
{
    int Y, M, D;
    DecodeDateInt(Date, Y, M, D);
    if (Y < 1 || Y > 9999)
        return QDate();
    return QDate(Y, M, D);
}

TDateTime DateIntToDate(int Date)
{
    const QDate Q = DateIntToQDate(Date);
    if (!Q.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return double(BaseDate.daysTo(Q));
}

int StrToDateInt(const QString &Text)
{
    const QString Seps = QStringLiteral("-./:\\");
    QString S = Text;
    const int D = StrToIntOrZero(NextToken(S, Seps));
    const int M = StrToIntOrZero(NextToken(S, Seps));
    const int Y = StrToIntOrZero(NextToken(S, Seps));
    return EncodeDateInt(Y, M, D);
}

int EncodeDateInt(int Year, int Month, int Day) { return Year * 10000 + Month * 100 + Day; }

void DecodeDateInt(int Date, int &Year, int &Month, int &Day)
{
    Year = Date / 10000;
    Month = (Date % 10000) / 100;
    Day = Date % 100;
}

int YearOfDateInt(int Date) { return Date / 10000; }
int MonthOfDateInt(int Date) { return (Date % 10000) / 100; }
int DayOfDateInt(int Date) { return Date % 100; }

void SetDateIntDay(int &Date, int Day)
{
    Date = EncodeDateInt(YearOfDateInt(Date), MonthOfDateInt(Date), Day);
}

QString DateIntToStr(int Date)
{
    return ZeroPadInt(2, DayOfDateInt(Date)) + u'-' + ZeroPadInt(2, MonthOfDateInt(Date)) + u'-' +
           ZeroPadInt(4, YearOfDateInt(Date));
}

bool IsHijriDate(int Date)
{
    const int Y = YearOfDateInt(Date);
    return Y >= 1300 && Y <= 1499;
}

// January and February count as months 13 and 14 of the year before, which puts the leap day at
// the end of the counted year. The year and month guesses start too high and step down until the
// term before them is below the day sought. 1 January 2000 gives N = 503107; year 1420 starts
// after 502846, leaving R = 261; month 9 starts after 236, leaving day 25.
void GregorianToHijri(int &Day, int &Month, int &Year)
{
    long long M = Month, Y = Year;
    if (M < 3) {
        M += 12;
        Y -= 1;
    }
    const long long N = YearTerm(Y) + Day + MonthTerm(M) + 2 - Y / 100 + Y / 400 - Y / 4000 - 227015;
    long long HY = N * 100 / 35436 + 3;  // Trunc(N / 354.36) + 3
    long long T;
    do {
        --HY;
        T = HijriYearTerm(HY - 1);
    } while (!(N > T));
    const long long R = N - T;
    long long HM = R / 29 + 3;
    long long T2;
    do {
        --HM;
        T2 = HijriMonthTerm(HM - 1);
    } while (!(R > T2));
    long long HD = R - T2;
    // Day 355 of a leap year lies past the 354 days of twelve months and comes out as day 1 of
    // month 13; it becomes day 30 of month 12.
    if (HM > 12) {
        --HM;
        HD += 29;
    }
    Day = int(HD);
    Month = int(HM);
    Year = int(HY);
}

void HijriToGregorian(int &Day, int &Month, int &Year)
{
    const long long Y = Year - 1, M = Month - 1;
    const long long N = HijriYearTerm(Y) + Day + HijriMonthTerm(M) + 227015;
    long long GY = N * 4 / 1461 + 3;  // Trunc(N / 365.25) + 3
    long long R;
    // Years run from March, whose first day is number 60, so a smaller remainder belongs to the
    // year before. For 25-9-1420 N is 730122: year 2000 leaves 0, 1999 leaves 366, which is month
    // 13, day 1, hence 1 January 2000.
    do {
        --GY;
        R = N - (YearTerm(GY) + 2 - GY / 100 + GY / 400 - GY / 4000);
    } while (!(R >= 60));
    long long GM = R * 10 / 306 + 3;  // Trunc(R / 30.6) + 3
    long long T;
    do {
        --GM;
        T = MonthTerm(GM);
    } while (!(T < R));
    long long GD = R - T;
    if (GM > 12) {
        GM -= 12;
        GY += 1;
    }
    Day = int(GD);
    Month = int(GM);
    Year = int(GY);
}

int ConvertDateInt(int Date)
{
    if (Date == 0)
        return 0;
    int Y, M, D;
    DecodeDateInt(Date, Y, M, D);
    // The converters take day, month, year, the reverse of DecodeDateInt's order, and overwrite
    // their arguments.
    if (IsHijriDate(Date))
        HijriToGregorian(D, M, Y);
    else
        GregorianToHijri(D, M, Y);
    return EncodeDateInt(Y, M, D);
}

int DaysInMonthOfDateInt(int Date)
{
    if (!IsHijriDate(Date)) {
        const int M = MonthOfDateInt(Date);
        const QDate First(YearOfDateInt(Date), M, 1);
        if (!First.isValid())
            throw EConvertError(QStringLiteral("Invalid argument to date encode"));
        return First.daysInMonth();
    }
    int Y, M, D;
    DecodeDateInt(Date, Y, M, D);
    int GD = 1, GM = M, GY = Y;
    HijriToGregorian(GD, GM, GY);
    QDate G(GY, GM, GD);
    int Count = 0;
    // Days are counted by converting each one back, since month 12 has its 30th day only in leap
    // years. No Hijri month is longer than 30 days; month 13 yields 0 at once.
    while (Count < 30) {
        int HD = G.day(), HM = G.month(), HY = G.year();
        GregorianToHijri(HD, HM, HY);
        if (HM != M || HY != Y)
            break;
        ++Count;
        G = G.addDays(1);
    }
    return Count;
}

int IncMonthDateInt(int Date, int Months)
{
    // Recurses only once, as the converted date's year is above 1499. 25-9-1420 plus one month
    // goes through 1 January and 1 February 2000 to 26-10-1420, so the day can shift.
    if (IsHijriDate(Date)) {
        const int G = ConvertDateInt(Date);
        return ConvertDateInt(IncMonthDateInt(G, Months));
    }
    const QDate Q = DateIntToQDate(Date);
    if (!Q.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return DateToDateInt(Q.addMonths(Months));
}

int IncYearDateInt(int Date, int Years) { return IncMonthDateInt(Date, Years * 12); }
