#pragma once
// Reading the raw files the clock programs write: lines as bytes (the files
// are in the ANSI code page and the fields are ASCII), numbers that may come
// without their leading zeros, and the conversion loop every kind shares.
#include "Platform/Devices/ClockDriver.h"

#include <QByteArray>
#include <QList>
#include <functional>

// Fields of Line split at Sep; empty fields dropped when SkipEmpty.
QList<QByteArray> SplitFields(const QByteArray &Line, char Sep, bool SkipEmpty);
// A whole number made only of digits (after trimming blanks); -1 otherwise.
int DigitsValue(const QByteArray &Text);
// "hhmm" as a number, leading zeros optional ("830" is 08:30, "7" is 00:07):
// minutes since midnight, or -1 when it is no time of day.
int HhmmToMinutes(const QByteArray &Text);
// Hours and minutes as two numbers ("8", "5" is 08:05); -1 when no time.
int HourMinuteToMinutes(const QByteArray &H, const QByteArray &M);
// Year, month and day as numbers ("2024", "1", "5"): yyyymmdd, or -1 when
// they make no calendar date.
int YmdToDateInt(const QByteArray &Y, const QByteArray &M, const QByteArray &D);
// yyyymmdd text that names a calendar date: its value, else -1.
int DateIntOf(const QByteArray &Text);

// A converted transaction; the badge cut to its 20 characters.
TEmp_Trans_Rec TransRec(const QByteArray &Badge, int Date, int Minutes, int State, int ClockId);

enum TLineVerdict { tlWrite, tlIgnore, tlBad };
// Rec := the transaction, tlWrite; tlBad when the date or time is negative
// (not read) or the badge is empty.
TLineVerdict TakeTransaction(TEmp_Trans_Rec &Rec, const QByteArray &Badge, int Date, int Minutes, int State, int ClockId);

// Reads SourceFile line by line (CR LF or LF), handing each line without its
// end to Parse, which fills Rec and says whether the line is a transaction
// (tlWrite), a line to pass over silently (tlIgnore) or one that holds no
// valid transaction (tlBad, counted in Skipped). Written lines go to
// DestFile; a line that cannot be written fails the conversion.
TConvertResult ConvertLines(const QString &SourceFile, const QString &DestFile,
                            const std::function<TLineVerdict(const QByteArray &Line, TEmp_Trans_Rec &Rec)> &Parse);
