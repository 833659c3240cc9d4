#pragma once
// Turning field values into text the way the program's formats are written:
// date/time patterns in the "dd/mm/yyyy hh:nn:ss ampm" notation, number
// patterns such as "#,##0.00", and edit masks such as "####-##-##".
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace DataFormat {
// Date/time pattern (d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm ampm, '/' and ':' separators, "quoted" and 'quoted' literals).
QString FormatDateTime(const QString &Pattern, const QDateTime &Value);
// Number pattern: 0 digit, # optional digit, . decimal point, , thousands,
// text in quotes kept; "pos;neg;zero" sections.
QString FormatFloat(const QString &Pattern, double Value);
// Parses text written with the current short date format, ISO or yyyymmdd.
QDate ParseDate(const QString &Text, bool *Ok);
QTime ParseTime(const QString &Text, bool *Ok);
QDateTime ParseDateTime(const QString &Text, bool *Ok);
// Shortest text of a double that reads back the same (15 significant digits).
QString FloatToStr(double Value);
// Arabic-Indic (U+0660-0669) and extended Arabic-Indic (U+06F0-06F9) digits
// as ASCII ones: what an Arabic keyboard types is the same number or date.
QString LatinDigits(const QString &Text);
// A typed number as C's text: ASCII digits, "." for the decimal separator
// (the settings' one or the Arabic one), trimmed.
QString NumberSourceText(const QString &Text);
bool IsDigitKey(QChar C);
// An exact number's text: whole values with all their digits, fractions in
// the shortest form that reads back the same, never with an exponent.
QString ExactNumberText(const QVariant &Value);
// Text as an exact number: a whole number of up to 18 digits as qlonglong,
// anything else numeric as a double; invalid when it is no number.
QVariant ParseExactNumber(const QString &Text);

// Edit masks: "mask;save-literals;blank". FormatMaskText shows Value through
// the mask (the literals are inserted when the value holds only the entered
// characters); masks without the second section keep the literals in data.
QString FormatMaskText(const QString &EditMask, const QString &Value);
bool MaskSavesLiterals(const QString &EditMask);
// The same mask for QLineEdit::setInputMask.
QString ToQtInputMask(const QString &EditMask);
} // namespace DataFormat
