/*
 * Turns dates, numbers and masked values into display text and reads typed text back into values.
 * The formatting functions walk a pattern character by character and replace its placeholders,
 * while the parsers first change Arabic digits to ASCII ones and then try their notations in a
 * fixed order. Separators and the am/pm texts come from FormatSettings() at the time of each call,
 * so the same pattern can give other text after the settings change. The edit mask functions split
 * a mask at its unescaped semicolons and treat a missing section as a default.
 */
#include "Platform/Data/DataFormat.h"

#include "Platform/Base/FormatSettings.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace DataFormat {

namespace {
int CountRun(const QString &P, int I, QChar C)
{
    int N = 0;
    while (I + N < P.size() && P[I + N].toLower() == C)
        ++N;
    return N;
}

QString Pad(int V, int W) { return QString::number(V).rightJustified(W, u'0'); }
// One letter: the number as it is; two or more: two digits.
QString Digits(int V, int N) { return N >= 2 ? Pad(V, 2) : QString::number(V); }
} // namespace

// Copies the pattern and replaces runs of letters, whatever their case, by parts of the value.
// With "/" and ":" as separators, "dd/mm/yyyy hh:nn ampm" turns 14:07 on 5 March 2024 into
// "05/03/2024 02:07" and the settings' PM text.
QString FormatDateTime(const QString &Pattern, const QDateTime &Value)
{
    const TFormatSettings &FS = FormatSettings();
    const QDate D = Value.date();
    const QTime T = Value.time().isValid() ? Value.time() : QTime(0, 0);
    // The marker mostly stands behind the hour, so the pattern is searched for it before the first
    // hour is written.
    const bool Twelve = Pattern.contains(QLatin1String("ampm"), Qt::CaseInsensitive) ||
                        Pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                        Pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    QString Out;
    // Tells the two meanings of "m" apart: after an hour it stands for minutes, as in "hh:mm",
    // elsewhere for the month, as in "dd/mm".
    bool LastWasHour = false;
    for (int I = 0; I < Pattern.size();) {
        const QChar C = Pattern[I].toLower();
        if (C == u'"' || C == u'\'') {
            // A quoted text ends at the next mark of the same kind; without one it runs to the end
            // of the pattern.
            const int End = Pattern.indexOf(Pattern[I], I + 1);
            const int Stop = End < 0 ? Pattern.size() : End;
            Out += Pattern.mid(I + 1, Stop - I - 1);
            I = Stop + 1;
            continue;
        }
        // The markers have to be tried before the single letters, or the "m" in them would be
        // taken for a month. This form and "a/p" write fixed lower-case text, while "ampm" writes
        // the settings' texts.
        if (Pattern.mid(I, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            Out += T.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            I += 5;
            continue;
        }
        if (Pattern.mid(I, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            Out += T.hour() < 12 ? FS.TimeAMString : FS.TimePMString;
            I += 4;
            continue;
        }
        if (Pattern.mid(I, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            Out += T.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            I += 3;
            continue;
        }
        const int N = CountRun(Pattern, I, C);
        switch (C.unicode()) {
        case 'y':
            // For the year 2024, "y" and "yy" give "24"; three letters or more give "2024".
            Out += N <= 2 ? Pad(D.year() % 100, 2) : Pad(D.year(), 4);
            I += N;
            LastWasHour = false;
            continue;
        case 'm':
            if (LastWasHour) {
                Out += Digits(T.minute(), N);
            } else if (N >= 4) {
                Out += QLocale(QLocale::English).monthName(D.month());
            } else if (N == 3) {
                Out += QLocale(QLocale::English).monthName(D.month(), QLocale::ShortFormat);
            } else {
                Out += Digits(D.month(), N);
            }
            I += N;
            LastWasHour = false;
            continue;
        case 'd':
            if (N >= 4)
                Out += QLocale(QLocale::English).dayName(D.dayOfWeek());
            else if (N == 3)
                Out += QLocale(QLocale::English).dayName(D.dayOfWeek(), QLocale::ShortFormat);
            else
                Out += Digits(D.day(), N);
            I += N;
            LastWasHour = false;
            continue;
        case 'h': {
            int H = T.hour();
            if (Twelve) {
                // Midnight and noon both show as 12 on a twelve-hour clock: 0 and 12 leave the
                // remainder 0, which becomes 12, while 14 becomes 2.
                H %= 12;
                if (H == 0)
                    H = 12;
            }
            Out += Digits(H, N);
            I += N;
            LastWasHour = true;
            continue;
        }
        case 'n':
            Out += Digits(T.minute(), N);
            I += N;
            LastWasHour = false;
            continue;
        case 's':
            Out += Digits(T.second(), N);
            I += N;
            LastWasHour = false;
            continue;
        case 'z':
            Out += N >= 3 ? Pad(T.msec(), 3) : QString::number(T.msec());
            I += N;
            continue;
        case '/':
            Out += FS.DateSeparator;
            ++I;
            continue;
        case ':':
            Out += FS.TimeSeparator;
            ++I;
            continue;
        default:
            Out += Pattern[I];
            ++I;
            // Only a separator may stand between an hour and its minutes.
            if (C.isLetterOrNumber())
                LastWasHour = false;
            continue;
        }
    }
    return Out;
}

namespace {
enum TPatternChar { pcPlain, pcQuoteMark, pcQuoted };

// Walks a number pattern: Visit(Index, Char, Kind) for every character, telling
// the quote marks and the text they enclose from the pattern's own letters.
template <class TVisit>
void WalkPattern(const QString &P, TVisit Visit)
{
    // Holds the mark that opened the current quotation, or a null character outside of one. A mark
    // of the other kind is ordinary text inside, and an unclosed quotation makes the rest of the
    // pattern quoted.
    QChar Quote;
    for (int I = 0; I < P.size(); ++I) {
        const QChar C = P[I];
        if (!Quote.isNull()) {
            if (C == Quote) {
                Quote = QChar();
                Visit(I, C, pcQuoteMark);
            } else {
                Visit(I, C, pcQuoted);
            }
        } else if (C == u'"' || C == u'\'') {
            Quote = C;
            Visit(I, C, pcQuoteMark);
        } else {
            Visit(I, C, pcPlain);
        }
    }
}

// The text a pattern piece shows as it stands (quote marks dropped).
QString Literal(const QString &S)
{
    QString Out;
    WalkPattern(S, [&](int, QChar C, TPatternChar K) {
        if (K != pcQuoteMark)
            Out += C;
    });
    return Out;
}
} // namespace

// Picks the section for the value's sign, cuts it into prefix, number part and suffix, rounds the
// value to the number of fraction placeholders and then lays the digits into the places. With "."
// as decimal separator, "#,##0.00" shows 1234.5 as "1,234.50".
QString FormatFloat(const QString &Pattern, double Value)
{
    QStringList Sections{QString()};
    WalkPattern(Pattern, [&](int, QChar C, TPatternChar K) {
        // A semicolon in quotes does not split. The quote marks stay in the section, because the
        // walks further down need them to tell literals from placeholders.
        if (K == pcPlain && C == u';')
            Sections << QString();
        else
            Sections.last() += C;
    });
    QString P = Sections[0];
    bool Negative = Value < 0;
    // A missing or empty zero section falls back to the first one, and so does a missing or empty
    // negative section, which then gets a minus sign from the code below.
    if (Value == 0 && Sections.size() > 2 && !Sections[2].isEmpty())
        P = Sections[2];
    else if (Negative && Sections.size() > 1 && !Sections[1].isEmpty()) {
        P = Sections[1];
        Negative = false; // the section writes its own sign
        Value = -Value;
    }
    if (P.isEmpty())
        return FloatToStr(Value);

    // Split into prefix, number part and suffix.
    int First = -1, Last = -1;
    WalkPattern(P, [&](int I, QChar C, TPatternChar K) {
        if (K == pcPlain && (C == u'0' || C == u'#' || C == u'.' || C == u',')) {
            if (First < 0)
                First = I;
            Last = I;
        }
    });
    // A section without placeholders shows only its text, such as a quoted word for zero.
    if (First < 0)
        return Literal(P);
    // The number part may hold literal characters between its placeholders
    // ("####-##-##" shows a date integer); they keep their places.
    const QString Num = P.mid(First, Last - First + 1);
    // Measures the number part: IntSlots counts the places before the point, MinInt and MinFrac
    // the "0" places that must show a digit, and MaxFrac the decimals to round to. For "#,##0.0#"
    // these are 4, 1, 1 and 2.
    int Dot = -1;
    int IntSlots = 0, MinInt = 0, MinFrac = 0, MaxFrac = 0;
    bool Thousands = false;
    WalkPattern(Num, [&](int I, QChar C, TPatternChar K) {
        if (K != pcPlain)
            return;
        if (C == u'.' && Dot < 0) {
            Dot = I;
        } else if (C == u'0' || C == u'#') {
            if (Dot < 0) {
                ++IntSlots;
                MinInt += C == u'0';
            } else {
                ++MaxFrac;
                MinFrac += C == u'0';
            }
        } else if (C == u',' && Dot < 0) {
            Thousands = true;
        }
    });

    const double Abs = std::fabs(Value);
    QString Digits = QString::number(Abs, 'f', MaxFrac);
    QString IntDigits = Digits.section(u'.', 0, 0);
    QString FracDigits = MaxFrac > 0 ? Digits.section(u'.', 1, 1) : QString();
    // Drops zeros that only a "#" asked for: 2.5 in "0.0#" is rounded to "2.50" and shown as
    // "2.5".
    while (FracDigits.size() > MinFrac && FracDigits.endsWith(u'0'))
        FracDigits.chop(1);
    // Without a "0" before the point, a lone zero is not shown: "#.##" writes 0.5 as ".5".
    if (IntDigits == QLatin1String("0") && MinInt == 0)
        IntDigits.clear();
    IntDigits = IntDigits.rightJustified(MinInt, u'0');
    const bool AllZero = !(IntDigits + FracDigits).contains(QRegularExpression(QStringLiteral("[1-9]")));

    // Integer digits fill the placeholders from the right; the first one takes
    // any digits beyond their count.
    const int Len = int(IntDigits.size());
    // Negative when there are more digits than places. For 12345 in "00" it is -3: the first place
    // then takes the digits 0 to 3 and the second one digit 4.
    const int Skip = IntSlots - Len; // leading placeholders left empty
    QString Out;
    // A value that rounds to nothing loses its sign: -0.001 in "0.00" shows as "0.00".
    if (Negative && !AllZero)
        Out += u'-';
    auto PutIntDigit = [&](int D) {
        Out += IntDigits[D];
        // A comma follows a digit when the digits to its right make up full groups of three: in
        // 1234567 that is after the 1, with six left, and after the 4, with three left.
        const int FromRight = Len - 1 - D;
        if (Thousands && FromRight > 0 && FromRight % 3 == 0)
            Out += u',';
    };
    int IntSlot = 0, FracSlot = 0;
    WalkPattern(Num, [&](int I, QChar C, TPatternChar K) {
        if (K == pcQuoted) {
            Out += C;
        } else if (K == pcQuoteMark) {
        } else if (I == Dot) {
            // A pattern such as ".00" has no place before the point, so the integer digits are
            // written here: 12.5 gives "12.50".
            for (int D = 0; IntSlots == 0 && D < Len; ++D)
                PutIntDigit(D);
            // The separator appears only when decimals follow it, so "0.##" shows 3 as "3".
            if (!FracDigits.isEmpty())
                Out += FormatSettings().DecimalSeparator;
        } else if (C == u'0' || C == u'#') {
            if (Dot < 0 || I < Dot) {
                if (IntSlot == 0 && Skip < 0) {
                    for (int D = 0; D <= -Skip; ++D)
                        PutIntDigit(D);
                } else if (IntSlot - Skip >= 0) {
                    PutIntDigit(IntSlot - Skip);
                }
                ++IntSlot;
            } else {
                if (FracSlot < FracDigits.size())
                    Out += FracDigits[FracSlot];
                ++FracSlot;
            }
        } else if (C != u',') {
            // grouping commas are placed with the digits; anything else stands
            Out += C;
        }
    });
    return Literal(P.left(First)) + Out + Literal(P.mid(Last + 1));
}

// Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and 0.2 reads
// "0.3".
QString FloatToStr(double Value)
{
    if (std::isnan(Value) || std::isinf(Value))
        return QString::number(Value);
    QString S = QString::number(Value, 'g', 15);
    if (S.contains(u'e')) {
        // Plain digits where the platform shows them (up to 15 integer digits).
        if (std::fabs(Value) < 1e15 && std::fabs(Value) >= 1e-4) {
            S = QString::number(Value, 'f', 15);
            // Stops once the point is gone, so zeros of the integer part are not cut off.
            while (S.contains(u'.') && (S.endsWith(u'0') || S.endsWith(u'.')))
                S.chop(1);
        } else {
            // Very large and very small numbers keep their exponent, with a capital letter: 1e+20
            // becomes "1E+20".
            S = S.toUpper();
        }
    }
    if (FormatSettings().DecimalSeparator != u'.')
        S.replace(u'.', FormatSettings().DecimalSeparator);
    return S;
}

// Both digit blocks run from 0 to 9 in order, so the distance from the block's first character is
// the digit: U+0663 becomes "3". Other characters pass unchanged.
QString LatinDigits(const QString &Text)
{
    QString S = Text;
    for (QChar &C : S) {
        const char16_t U = C.unicode();
        if (U >= 0x0660 && U <= 0x0669)
            C = QChar(u'0' + (U - 0x0660));
        else if (U >= 0x06F0 && U <= 0x06F9)
            C = QChar(u'0' + (U - 0x06F0));
    }
    return S;
}

bool IsDigitKey(QChar C)
{
    const char16_t U = C.unicode();
    return (U >= u'0' && U <= u'9') || (U >= 0x0660 && U <= 0x0669) || (U >= 0x06F0 && U <= 0x06F9);
}

QString ExactNumberText(const QVariant &Value)
{
    if (!Value.isValid() || Value.isNull())
        return QString();
    if (Value.typeId() != QMetaType::Double && Value.typeId() != QMetaType::Float)
        return QString::number(Value.toLongLong());
    const double D = Value.toDouble();
    if (!std::isfinite(D))
        return QString::number(D);
    // The fixed notation avoids an exponent, and the shortest precision adds no digits that the
    // double does not need: 0.1 gives "0.1".
    QString S = QString::number(D, 'f', QLocale::FloatingPointShortest);
    if (FormatSettings().DecimalSeparator != u'.')
        S.replace(u'.', FormatSettings().DecimalSeparator);
    return S;
}

// Thousands separators are not removed, so a grouped number fails in a parser that works on this
// text.
QString NumberSourceText(const QString &Text)
{
    QString S = LatinDigits(Text).trimmed();
    const QChar Dec = FormatSettings().DecimalSeparator;
    if (Dec != u'.')
        S.replace(Dec, u'.');
    S.replace(QChar(0x066B), u'.'); // the Arabic decimal separator
    return S;
}

QVariant ParseExactNumber(const QString &Text)
{
    const QString S = NumberSourceText(Text);
    const qsizetype Digits = S.size() - ((S.startsWith(u'-') || S.startsWith(u'+')) ? 1 : 0);
    bool Ok = false;
    // Any 18 digits fit into a 64-bit integer, whose largest value has 19. The count takes in
    // every character after the sign, so "12.5" gets here too, is refused as an integer and goes
    // on to the double.
    if (Digits > 0 && Digits <= 18) {
        const qlonglong I = S.toLongLong(&Ok);
        if (Ok)
            return QVariant(I);
    }
    const double D = S.toDouble(&Ok);
    // Qt also reads words such as "inf" and "nan" as doubles; these are not numbers here.
    if (!Ok || !std::isfinite(D))
        return QVariant();
    return D;
}

namespace {
// The short date format in Qt's notation.
QString QtDatePattern(const QString &Delphi)
{
    // Qt writes months with a capital "M", as its small "m" means minutes. Day and month runs are
    // cut to two letters, so day or month names are not read: "ddd" becomes "dd".
    QString Out;
    for (int I = 0; I < Delphi.size();) {
        const QChar C = Delphi[I].toLower();
        const int N = CountRun(Delphi, I, C);
        if (C == u'd')
            Out += QString(qMin(N, 2), u'd');
        else if (C == u'm')
            Out += QString(qMin(N, 2), u'M');
        else if (C == u'y')
            Out += N <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (C == u'/')
            Out += FormatSettings().DateSeparator;
        else
            Out += QString(N, Delphi[I]);
        I += N;
    }
    return Out;
}
} // namespace

// The first notation that fits wins. The settings' short format comes first, so "03/04/2024" is 3
// April only if that format does not already read it with the month in front.
QDate ParseDate(const QString &Text, bool *Ok)
{
    const QString S = LatinDigits(Text).trimmed();
    QDate D;
    const QString Short = QtDatePattern(FormatSettings().ShortDateFormat);
    for (const QString &F : {Short, QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyyMMdd"),
                             QStringLiteral("d/M/yyyy"), QStringLiteral("yyyy/M/d"),
                             QStringLiteral("d-M-yyyy"), QStringLiteral("d.M.yyyy")}) {
        D = QDate::fromString(S, F);
        if (D.isValid())
            break;
    }
    if (!D.isValid()) {
        // ISO date-time text: take the date.
        const QDateTime DT = QDateTime::fromString(S, Qt::ISODate);
        if (DT.isValid())
            D = DT.date();
    }
    if (Ok)
        *Ok = D.isValid();
    return D;
}

QTime ParseTime(const QString &Text, bool *Ok)
{
    QString S = LatinDigits(Text).trimmed();
    const TFormatSettings &FS = FormatSettings();
    bool Pm = false, Am = false;
    for (const auto &[Mark, IsPm] : {std::pair{FS.TimePMString, true}, std::pair{FS.TimeAMString, false},
                                     std::pair{QStringLiteral("PM"), true}, std::pair{QStringLiteral("AM"), false}}) {
        // An empty mark has to be passed over, because every text ends with an empty one and the
        // loop would stop there.
        if (!Mark.isEmpty() && S.endsWith(Mark, Qt::CaseInsensitive)) {
            S.chop(Mark.size());
            S = S.trimmed();
            (IsPm ? Pm : Am) = true;
            break;
        }
    }
    QTime T;
    for (const QString &F : {QStringLiteral("H:m:s.zzz"), QStringLiteral("H:m:s"), QStringLiteral("H:m")}) {
        T = QTime::fromString(S, F);
        if (T.isValid())
            break;
    }
    if (T.isValid() && (Am || Pm)) {
        int H = T.hour();
        // With a mark the hour must be 12 or less: "13:00 PM" is refused, "2:07 PM" becomes 14:07,
        // "12:00 AM" becomes 0:00 and "12:00 PM" stays.
        if (H > 12)
            T = QTime();
        else {
            if (Pm && H < 12)
                H += 12;
            if (Am && H == 12)
                H = 0;
            T = QTime(H, T.minute(), T.second(), T.msec());
        }
    }
    if (Ok)
        *Ok = T.isValid();
    return T;
}

// Tries ISO notation first, then splits at the first space into a date and a time. The rest stays
// in one piece, so the mark in "5/3/2024 2:07 PM" reaches ParseTime; a date alone means midnight.
QDateTime ParseDateTime(const QString &Text, bool *Ok)
{
    const QString S = LatinDigits(Text).trimmed();
    QDateTime DT = QDateTime::fromString(S, Qt::ISODateWithMs);
    if (!DT.isValid()) {
        const int Sp = S.indexOf(u' ');
        bool DOk = false, TOk = true;
        const QDate D = ParseDate(Sp < 0 ? S : S.left(Sp), &DOk);
        QTime T(0, 0);
        if (Sp >= 0)
            T = ParseTime(S.mid(Sp + 1), &TOk);
        if (DOk && TOk)
            DT = QDateTime(D, T);
    }
    if (Ok)
        *Ok = DT.isValid();
    return DT;
}

namespace {
// One position of a mask: a literal shows C itself, while for an entry place C is the mask letter
// that says what may be typed.
struct TMaskPos {
    bool Literal;
    QChar C;
};

QList<TMaskPos> ParseMask(const QString &EditMask)
{
    QString M = EditMask;
    // Only the first section is the picture; ';' may be escaped.
    QList<TMaskPos> Out;
    for (int I = 0; I < M.size(); ++I) {
        QChar C = M[I];
        if (C == u'\\' && I + 1 < M.size()) {
            // An escaped character is a literal even if it is a mask letter or a semicolon.
            Out.append({true, M[++I]});
            continue;
        }
        if (C == u';')
            break;
        // These signs steer how text is entered and take up no position, so they must not count
        // towards the length of the mask.
        if (C == u'!' || C == u'<' || C == u'>')
            continue;
        const bool Place = QStringLiteral("LlAaCc09#").contains(C);
        if (!Place && C == u'/')
            C = FormatSettings().DateSeparator;
        else if (!Place && C == u':')
            C = FormatSettings().TimeSeparator;
        Out.append({!Place, C});
    }
    return Out;
}

QStringList MaskSections(const QString &EditMask)
{
    QStringList Out;
    QString Cur;
    for (int I = 0; I < EditMask.size(); ++I) {
        if (EditMask[I] == u'\\' && I + 1 < EditMask.size()) {
            // The backslash stays in the section, because ToQtInputMask goes through the escapes
            // once more.
            Cur += EditMask[I];
            Cur += EditMask[++I];
        } else if (EditMask[I] == u';') {
            Out << Cur;
            Cur.clear();
        } else {
            Cur += EditMask[I];
        }
    }
    Out << Cur;
    return Out;
}
} // namespace

// Only a second section of "0" turns this off; a mask without that section keeps its literals.
bool MaskSavesLiterals(const QString &EditMask)
{
    const QStringList S = MaskSections(EditMask);
    return S.size() < 2 || S[1].trimmed() != QLatin1String("0");
}

// Places the characters of Value one after another in the entry places. The mask "####-##-##;0;_"
// shows "20240305" as "2024-03-05" and "2024" as "2024-__-__".
QString FormatMaskText(const QString &EditMask, const QString &Value)
{
    if (EditMask.isEmpty() || Value.isEmpty())
        return Value;
    const QList<TMaskPos> Mask = ParseMask(EditMask);
    // Already written with its literals.
    if (Value.size() == Mask.size()) {
        bool Fits = true;
        for (int I = 0; I < Mask.size() && Fits; ++I)
            if (Mask[I].Literal && Value[I] != Mask[I].C)
                Fits = false;
        if (Fits)
            return Value;
    }
    const int Places = int(std::count_if(Mask.begin(), Mask.end(), [](const TMaskPos &P) { return !P.Literal; }));
    // A value with more characters than places would lose its end, so it is returned as it stands.
    if (Value.size() > Places)
        return Value;
    const QStringList S = MaskSections(EditMask);
    const QChar Blank = S.size() > 2 && !S[2].isEmpty() ? S[2][0] : QChar(u' ');
    QString Out;
    int V = 0;
    for (const TMaskPos &P : Mask) {
        if (P.Literal)
            Out += P.C;
        else
            Out += V < Value.size() ? Value[V++] : Blank;
    }
    return Out;
}

// Translates letter by letter, because the two notations use the same signs differently: a
// required digit is "0" here and "9" in Qt, and for an optional digit it is the other way round.
QString ToQtInputMask(const QString &EditMask)
{
    if (EditMask.isEmpty())
        return QString();
    QString Out;
    const QString Pic = MaskSections(EditMask).value(0);
    for (int I = 0; I < Pic.size(); ++I) {
        const QChar C = Pic[I];
        switch (C.unicode()) {
        case 'L': Out += u'A'; break;
        case 'l': Out += u'a'; break;
        case 'A': Out += u'N'; break;
        case 'a': Out += u'n'; break;
        case 'C': Out += u'X'; break;
        case 'c': Out += u'x'; break;
        case '0': Out += u'9'; break;
        case '9': Out += u'0'; break;
        case '#': Out += u'#'; break;
        case '>': Out += u'>'; break;
        case '<': Out += u'<'; break;
        // Qt reads "!" as the end of case conversion, so copying it would change the meaning.
        case '!': break;
        case '\\':
            if (I + 1 < Pic.size()) {
                Out += u'\\';
                Out += Pic[++I];
            }
            break;
        default:
            // A literal that Qt would take for a mask letter needs a backslash in front.
            if (QStringLiteral("AaNnXx90Dd#HhBb><!\\").contains(C))
                Out += u'\\';
            Out += C == u'/' ? FormatSettings().DateSeparator : C == u':' ? FormatSettings().TimeSeparator : C;
        }
    }
    const QStringList S = MaskSections(EditMask);
    Out += u';';
    // Without a blank section the entry field shows "_", whereas FormatMaskText fills with a
    // space.
    Out += S.size() > 2 && !S[2].isEmpty() ? S[2][0] : QChar(u'_');
    return Out;
}

} // namespace DataFormat
