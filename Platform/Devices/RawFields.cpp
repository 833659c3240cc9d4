/*
 * Turns the lines of raw clock files into transaction records. A driver gives ConvertLines a
 * parser; the parser cuts a line into fields, converts them with the number helpers and passes the
 * results to TakeTransaction. The helpers return -1 for what they cannot read, and TakeTransaction
 * rejects negative values, so a parser need not test them itself.
 */
#include "Platform/Devices/RawFields.h"

#include <QDate>
#include <QFile>

QList<QByteArray> SplitFields(const QByteArray &Line, char Sep, bool SkipEmpty)
{
    QList<QByteArray> Out;
    qsizetype Start = 0;
    // The loop runs one step past the last byte to close the final field; the size test comes
    // first, so that byte is never read. "a,,b" gives three fields, or two with SkipEmpty, and an
    // empty line gives one empty field unless SkipEmpty is set.
    for (qsizetype I = 0; I <= Line.size(); ++I) {
        if (I == Line.size() || Line[I] == Sep) {
            if (!SkipEmpty || I > Start)
                Out.append(Line.mid(Start, I - Start));
            Start = I + 1;
        }
    }
    return Out;
}

int DigitsValue(const QByteArray &Text)
{
    const QByteArray T = Text.trimmed();
    // Nine digits are at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (T.isEmpty() || T.size() > 9)
        return -1;
    int V = 0;
    for (char C : T) {
        if (C < '0' || C > '9')
            return -1;
        V = V * 10 + (C - '0');
    }
    return V;
}

int HhmmToMinutes(const QByteArray &Text)
{
    // At most four characters count as a time. "830" gives 8 * 60 + 30 = 510; "1275" fails because
    // 75 is no minute.
    const int V = Text.trimmed().size() <= 4 ? DigitsValue(Text) : -1;
    if (V < 0 || V / 100 > 23 || V % 100 > 59)
        return -1;
    return V / 100 * 60 + V % 100;
}

int HourMinuteToMinutes(const QByteArray &H, const QByteArray &M)
{
    const int Hh = DigitsValue(H), Mm = DigitsValue(M);
    if (Hh < 0 || Mm < 0 || Hh > 23 || Mm > 59)
        return -1;
    return Hh * 60 + Mm;
}

int YmdToDateInt(const QByteArray &Y, const QByteArray &M, const QByteArray &D)
{
    const int Yy = DigitsValue(Y), Mm = DigitsValue(M), Dd = DigitsValue(D);
    // A two-digit year is refused, not completed. 2023, 2, 29 gives -1 because that day does not
    // exist.
    if (Yy < 1000 || Yy > 9999 || !QDate::isValid(Yy, Mm, Dd))
        return -1;
    return Yy * 10000 + Mm * 100 + Dd;
}

int DateIntOf(const QByteArray &Text)
{
    const QByteArray T = Text.trimmed();
    if (T.size() != 8)
        return -1;
    return YmdToDateInt(T.left(4), T.mid(4, 2), T.mid(6, 2));
}

TEmp_Trans_Rec TransRec(const QByteArray &Badge, int Date, int Minutes, int State, int ClockId)
{
    TEmp_Trans_Rec R;
    R.Badge = Badge.left(MaxBadgeLength);
    R.TransDate = Date;
    R.TransTime = Minutes;
    R.State = State;
    R.ClockId = ClockId;
    return R;
}

TLineVerdict TakeTransaction(TEmp_Trans_Rec &Rec, const QByteArray &Badge, int Date, int Minutes, int State, int ClockId)
{
    // Rec is left unchanged on tlBad, so callers may use it only after tlWrite.
    if (Date < 0 || Minutes < 0 || Badge.isEmpty())
        return tlBad;
    Rec = TransRec(Badge, Date, Minutes, State, ClockId);
    return tlWrite;
}

TConvertResult ConvertLines(const QString &SourceFile, const QString &DestFile,
                            const std::function<TLineVerdict(const QByteArray &, TEmp_Trans_Rec &)> &Parse)
{
    TConvertResult R;
    QFile In(SourceFile);
    // The source is opened first, so an unreadable one returns before the writer for DestFile is
    // created.
    if (!In.open(QIODevice::ReadOnly)) {
        R.Error = QStringLiteral("Cannot read %1: %2").arg(SourceFile, In.errorString());
        return R;
    }
    TTransWriter Out(DestFile);
    if (!Out.Ok()) {
        R.Error = QStringLiteral("Cannot write %1: %2").arg(DestFile, Out.Error());
        return R;
    }
    // Rec is shared by all lines, so a parser must set it completely before returning tlWrite;
    // TakeTransaction does so by replacing it whole.
    TEmp_Trans_Rec Rec;
    QByteArray Line;
    QList<QByteArray> Rejected;
    while (!In.atEnd()) {
        Line = In.readLine();
        while (Line.endsWith('\n') || Line.endsWith('\r'))
            Line.chop(1);
        switch (Parse(Line, Rec)) {
        case tlWrite:
            if (!Out.Write(Rec)) {
                R.Error = QStringLiteral("Cannot write %1: %2").arg(DestFile, Out.Error());
                Out.Close();
                return R;
            }
            ++R.Written;
            break;
        case tlBad:
            ++R.Skipped;
            // Kept without its line end and handed over after the loop.
            Rejected << Line;
            break;
        case tlIgnore:
            break;
        }
    }
    // Closing can fail as well, so success is not reported before it has passed.
    if (!Out.Close()) {
        R.Error = QStringLiteral("Cannot write %1: %2").arg(DestFile, Out.Error());
        return R;
    }
    // Keeping the rejected lines decides the final result: if that fails, R.Ok is false although
    // the transactions were written.
    R.Ok = KeepRejectedLines(DestFile, Rejected, R.RejectsFile, R.Error);
    return R;
}
