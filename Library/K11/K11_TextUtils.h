#pragma once
// The library's text, number and variant routines, the font text form, the
// letter encoding of server texts, the file CRC-32 and starting programs.
#include "Platform/Base/Crc32.h"
#include "Platform/Base/LetterCode.h"

#include <QFont>
#include <QString>
#include <QVariant>
#include <cstdint>

QVariant IIf(bool Condition, const QVariant &TrueValue, const QVariant &FalseValue);
inline QString IIf(bool Condition, const QString &TrueValue, const QString &FalseValue)
{
    return Condition ? TrueValue : FalseValue;
}
inline QString IIf(bool Condition, const char *TrueValue, const char *FalseValue)
{
    return QString::fromUtf8(Condition ? TrueValue : FalseValue);
}
inline QString IIf(bool Condition, const char16_t *TrueValue, const char16_t *FalseValue)
{
    return QString::fromUtf16(Condition ? TrueValue : FalseValue);
}

// Booleans give "TRUE"/"FALSE"; a null variant raises EConvertError.
QString VarToText(const QVariant &Value);
// Text equals "TRUE" ignoring case.
bool TextIsTrue(const QString &Text);

// Separators are given as a text of characters; only characters 0..255 of it
// count, and a character above 255 in Text is never a separator.
int TokenCount(const QString &Text, const QString &Separators);
// Cuts the next token off the front of Text: drops one leading separator,
// then takes characters up to the next separator, which stays in Text. Two
// adjacent separators give an empty token.
QString NextToken(QString &Text, const QString &Separators);
int NextTokenInt(QString &Text, const QString &Separators);
bool NextTokenBool(QString &Text, const QString &Separators);

// True when Text without leading/trailing spaces and control characters is empty.
bool IsBlank(const QString &Text);
// The integer Text denotes (surrounding blanks allowed), 0 when none.
int StrToIntOrZero(const QString &Text);
// The number Text denotes with the format settings' decimal separator, 0 when none.
double StrToFloatOrZero(const QString &Text);
// Decimal text of Value with "0" put in front up to (Width mod 16) characters;
// the zeros go in front of the sign too.
QString ZeroPadInt(int Width, qint64 Value);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString StrReplace(const QString &Text, const QString &OldPattern, const QString &NewPattern, int Flags);

// The colour value of the window-text system colour (the font default).
constexpr qint32 clWindowText = -16777208;
constexpr int DEFAULT_CHARSET = 1;

// Font text: name, character set, size in points, colour (signed 32-bit
// colour value), then "T"/"F" for bold, italic, underline, strike-out.
QString FontToStr(const QFont &Font, qint32 Color = clWindowText, int Charset = DEFAULT_CHARSET);
// A font with default attributes (Tahoma 8 pt, window-text colour) filled from
// a font text; reading stops silently at the first bad number. Colour and
// character set go to the optional outputs.
QFont StrToFont(const QString &Text, qint32 *Color = nullptr, int *Charset = nullptr);
QFont DefaultFont();

// The CRC-32 of the whole file, read in 32768-byte blocks. When the file
// cannot be opened or read the error box shows why and the value reached so
// far is returned (FFFFFFFF when it could not be opened).
uint32_t FileCrc32(const QString &FileName);

// Starts FileName with the arguments in Params (split as a command line
// would be, with quotes grouping; no shell is involved). Without Wait returns
// -1 once started; with Wait, the exit code, or -1 when the program did not
// end normally. -1 when it cannot start. Shows nothing.
// While it waits the window keeps painting and timers and server callbacks
// run (user input waits); a program still running after TimeLimitMs is
// killed and gives -1.
constexpr int RunProgramTimeLimitMs = 10 * 60 * 1000;
int RunProgram(const QString &FileName, const QString &Params, bool Wait,
               int TimeLimitMs = RunProgramTimeLimitMs);
