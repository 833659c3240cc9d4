#pragma once
// Dates as yyyymmdd integers (DateInt, 0 = no date; years 1300..1499 are
// Hijri) and times as hhmm integers (TimeInt), with the arithmetic Hijri
// calendar (30-year cycle of 10631 days). Divisions truncate toward zero.
#include <QDate>
#include <QTime>

// The platform's date-time: days since 30 December 1899, time as fraction.
using TDateTime = double;

TDateTime QDateTimeToDateTime(const QDateTime &Value);
QDateTime DateTimeToQDateTime(TDateTime Value);

int EncodeTimeInt(int Hour, int Minute);
void DecodeTimeInt(int Time, int &Hour, int &Minute);
int TimeIntToMinutes(int Time);
int MinutesToTimeInt(int Minutes);
// Hour and minute; seconds are dropped. 0 when Value cannot be decoded.
int TimeToTimeInt(TDateTime Value);
int TimeToTimeInt(const QTime &Value);

// 0 when Value is 0 or negative or cannot be decoded.
int DateToDateInt(TDateTime Value);
int DateToDateInt(const QDate &Value);
// The Gregorian date of a DateInt; raises EConvertError when it is no valid
// Gregorian date (0, month 13, an unconverted Hijri date...).
TDateTime DateIntToDate(int Date);
QDate DateIntToQDate(int Date);  // invalid QDate instead of raising

// Day, month, year read with NextToken and the separators "-./:\".
int StrToDateInt(const QString &Text);
int EncodeDateInt(int Year, int Month, int Day);
void DecodeDateInt(int Date, int &Year, int &Month, int &Day);
int YearOfDateInt(int Date);
int MonthOfDateInt(int Date);
int DayOfDateInt(int Date);
void SetDateIntDay(int &Date, int Day);
// "dd-mm-yyyy".
QString DateIntToStr(int Date);
bool IsHijriDate(int Date);

void GregorianToHijri(int &Day, int &Month, int &Year);
void HijriToGregorian(int &Day, int &Month, int &Year);
// Hijri becomes Gregorian, anything else Hijri; 0 (no date) stays 0.
int ConvertDateInt(int Date);
// Days of the date's month in its own calendar.
int DaysInMonthOfDateInt(int Date);
// Moves by whole Gregorian months (Hijri dates through the Gregorian
// calendar); a day past the month's end becomes its last day.
int IncMonthDateInt(int Date, int Months);
int IncYearDateInt(int Date, int Years);
