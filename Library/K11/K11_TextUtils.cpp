/*
 * Turns short texts into tokens, numbers and fonts and back, computes a file's CRC-32 and runs
 * other programs. NextToken() is the base of the readers: it shortens the caller's text with each
 * call, so StrToFont() has to take its parts in the order in which FontToStr() wrote them. The
 * number readers fall back to 0 instead of raising an error. FileCrc32() reports failures in a
 * box, while RunProgram() only returns -1.
 */
#include "Library/K11/K11_TextUtils.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/FormatSettings.h"

#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

bool IsSeparator(QChar C, const QString &Separators)
{
    const ushort U = C.unicode();
    if (U > 255)
        return false;
    for (QChar S : Separators)
        if (S.unicode() == U)
            return true;
    return false;
}

} // namespace

QVariant IIf(bool Condition, const QVariant &TrueValue, const QVariant &FalseValue)
{
    return Condition ? TrueValue : FalseValue;
}

QString VarToText(const QVariant &Value)
{
    if (!Value.isValid() || Value.isNull())
        throw EConvertError(QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return Value.toString();
}

bool TextIsTrue(const QString &Text)
{
    return Text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

int TokenCount(const QString &Text, const QString &Separators)
{
    // A run of separators counts as one here, unlike in NextToken(): "a,,b" gives 2, though
    // NextToken() yields "a", an empty token and "b".
    int Count = 0;
    qsizetype I = 0;
    while (I < Text.size()) {
        if (IsSeparator(Text[I], Separators)) {
            ++I;
            continue;
        }
        ++Count;
        while (I < Text.size() && !IsSeparator(Text[I], Separators))
            ++I;
    }
    return Count;
}

// An empty result can be an empty token or the end of Text, so a caller must know how many parts
// to expect or test Text itself.
QString NextToken(QString &Text, const QString &Separators)
{
    if (!Text.isEmpty() && IsSeparator(Text[0], Separators))
        Text.remove(0, 1);
    qsizetype N = 0;
    while (N < Text.size() && !IsSeparator(Text[N], Separators))
        ++N;
    const QString Result = Text.left(N);
    Text.remove(0, N);
    return Result;
}

int NextTokenInt(QString &Text, const QString &Separators)
{
    return StrToIntOrZero(NextToken(Text, Separators));
}

bool NextTokenBool(QString &Text, const QString &Separators)
{
    return TextIsTrue(NextToken(Text, Separators));
}

bool IsBlank(const QString &Text)
{
    for (QChar C : Text)
        if (C.unicode() > u' ')
            return false;
    return true;
}

int StrToIntOrZero(const QString &Text)
{
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok, 10);
    return Ok ? V : 0;
}

double StrToFloatOrZero(const QString &Text)
{
    QString S = Text.trimmed();
    const QChar Dec = FormatSettings().DecimalSeparator;
    if (Dec != u'.') {
        if (S.contains(u'.'))
            return 0;
        S.replace(Dec, u'.');
    }
    bool Ok = false;
    const double V = S.toDouble(&Ok);
    return Ok ? V : 0;
}

QString ZeroPadInt(int Width, qint64 Value)
{
    QString S = QString::number(Value);
    if (Width > 0) {
        // Width 18 pads to 2 characters and 16 pads nothing. With width 8, -42 has 3 characters,
        // so it gets 5 zeros and becomes "00000-42".
        const int Pad = int(Width % 16) - int(S.size());
        if (Pad > 0)
            S.prepend(QString(Pad, u'0'));
    }
    return S;
}

QString StrReplace(const QString &Text, const QString &OldPattern, const QString &NewPattern, int Flags)
{
    // An empty pattern would match at every position, so it replaces nothing.
    if (OldPattern.isEmpty())
        return Text;
    const Qt::CaseSensitivity Cs = (Flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (Flags & rfReplaceAll) {
        QString R = Text;
        return R.replace(OldPattern, NewPattern, Cs);
    }
    const qsizetype At = Text.indexOf(OldPattern, 0, Cs);
    if (At < 0)
        return Text;
    return Text.left(At) + NewPattern + Text.mid(At + OldPattern.size());
}

QFont DefaultFont()
{
    QFont F(QStringLiteral("Tahoma"));
    F.setPointSize(8);
    return F;
}

QString FontToStr(const QFont &Font, qint32 Color, int Charset)
{
    const auto Flag = [](bool B) { return B ? QStringLiteral("T") : QStringLiteral("F"); };
    // A font sized in pixels has a point size of -1 in both forms, so -1 is written; StrToFont()
    // ignores it and keeps its default of 8.
    const int Size = Font.pointSize() > 0 ? Font.pointSize() : qRound(Font.pointSizeF());
    return QStringList{Font.family(), QString::number(Charset), QString::number(Size), QString::number(Color),
                       Flag(Font.bold()), Flag(Font.italic()), Flag(Font.underline()), Flag(Font.strikeOut())}
        .join(u',');
}

QFont StrToFont(const QString &Text, qint32 *Color, int *Charset)
{
    QFont F = DefaultFont();
    // The outputs get their defaults before any parsing, so each early return below leaves them
    // defined.
    if (Color)
        *Color = clWindowText;
    if (Charset)
        *Charset = DEFAULT_CHARSET;
    if (IsBlank(Text))
        return F;
    QString S = Text;
    const QString Sep = QStringLiteral(",");
    // The token is consumed even when it is not a number; the callers return at once in that case,
    // so a bad value is not used.
    const auto Number = [&](int &Out) {
        bool Ok = false;
        Out = NextToken(S, Sep).trimmed().toInt(&Ok);
        return Ok;
    };
    F.setFamily(NextToken(S, Sep));
    int Cs, Size, Col;
    if (!Number(Cs))
        return F;
    if (Charset)
        *Charset = Cs;
    if (!Number(Size))
        return F;
    if (Size > 0)
        F.setPointSize(Size);
    if (!Number(Col))
        return F;
    if (Color)
        *Color = Col;
    // Missing flags read as empty tokens and so count as off; only a capital "T" switches an
    // attribute on.
    F.setBold(NextToken(S, Sep) == QLatin1String("T"));
    F.setItalic(NextToken(S, Sep) == QLatin1String("T"));
    F.setUnderline(NextToken(S, Sep) == QLatin1String("T"));
    F.setStrikeOut(NextToken(S, Sep) == QLatin1String("T"));
    return F;
}

uint32_t FileCrc32(const QString &FileName)
{
    // Crc holds the running value before the final inversion. An empty file therefore gives 0, and
    // a read error returns the value without that inversion.
    uint32_t Crc = 0xFFFFFFFFu;
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
        return Crc;
    }
    QByteArray Block(32768, Qt::Uninitialized);
    for (;;) {
        const qint64 N = F.read(Block.data(), Block.size());
        if (N < 0) {
            ShowError(QStringLiteral("Error reading \"%1\". %2").arg(FileName, F.errorString()));
            return Crc;
        }
        if (N == 0)
            break;
        // zlib keeps the complement internally; undo it to keep the running value.
        Crc = ~Crc32Continue(~Crc, Block.constData(), N);
    }
    return Crc ^ 0xFFFFFFFFu;
}

int RunProgram(const QString &FileName, const QString &Params, bool Wait, int TimeLimitMs)
{
    const QStringList Args = QProcess::splitCommand(Params);
    if (!Wait) {
        qint64 Pid = 0;
        // The outcome of the start is not passed on: -1 comes back either way.
        QProcess::startDetached(FileName, Args, QString(), &Pid);
        return -1;
    }
    QProcess P;
    // Output goes straight to this program's own streams, so there is no pipe that could fill up
    // and stall the child. The null device gives it end-of-file instead of a wait for input.
    P.setProcessChannelMode(QProcess::ForwardedChannels);
    P.setStandardInputFile(QProcess::nullDevice());
    QEventLoop Loop;
    bool Ended = false;
    // The signal can already arrive inside waitForStarted(), when quit() has no loop to end. Ended
    // records it, and the process state is tested before exec().
    QObject::connect(&P, &QProcess::finished, &Loop, [&] {
        Ended = true;
        Loop.quit();
    });
    P.start(FileName, Args);
    if (!P.waitForStarted(-1))
        return -1;
    QTimer Limit;
    Limit.setSingleShot(true);
    QObject::connect(&Limit, &QTimer::timeout, &Loop, &QEventLoop::quit);
    Limit.start(TimeLimitMs);
    // The wait runs the event loop rather than blocking it, so the window
    // does not freeze while a device program works.
    if (P.state() != QProcess::NotRunning)
        Loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!Ended) {
        if (P.state() == QProcess::NotRunning)
            Ended = true;  // ended before the loop could hear of it
        else {
            // The short wait lets the killed process go before P is destroyed.
            P.kill();
            P.waitForFinished(5000);
            return -1;
        }
    }
    if (P.exitStatus() != QProcess::NormalExit)
        return -1;
    return P.exitCode();
}
