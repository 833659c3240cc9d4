/*
 * Rewrites SQL in the Access dialect into SQL that SQLite accepts. The text is first cut into
 * tokens, so that nothing inside literals, quoted names or comments is mistaken for a keyword; one
 * pass over the tokens then copies each to the output or puts its replacement there. The pass
 * keeps the bracket depth and the row counts still waiting to be written, because Access puts the
 * count at the start of a SELECT and SQLite at its end. Constructs it recognizes but cannot
 * express raise a TServerError. Nothing is kept between calls.
 */
#include "Server/SqlTranslate.h"
#include "Server/SqliteDb.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRegularExpression>

namespace {

// Comments count as Space. String is text in single quotes, Ident a name in double quotes or
// square brackets; as neither is a Word, a column written [Top] or [Date] is not taken for a
// keyword or function.
enum class TK { Space, Word, Number, String, Ident, Date, Punct };

// Text is the source as written, quotes and brackets included, so it can be copied straight to the
// output. Exceptions are Date, which loses its # signs, and comments, which become one blank.
struct TToken {
    TK Kind;
    QString Text;
};

QList<TToken> Tokenize(const QString &S)
{
    QList<TToken> Out;
    qsizetype I = 0;
    const qsizetype N = S.size();
    while (I < N) {
        const QChar C = S[I];
        const qsizetype Start = I;
        if (C.isSpace()) {
            while (I < N && S[I].isSpace())
                ++I;
            Out.append({TK::Space, S.mid(Start, I - Start)});
        } else if (C == u'\'' || C == u'"') {
            const QChar Q = C;
            ++I;
            bool Closed = false;
            while (I < N) {
                if (S[I] == Q) {
                    // A doubled quote stands for one quote inside the text and does not end it:
                    // 'O''Brien' is a single token.
                    if (I + 1 < N && S[I + 1] == Q) {
                        I += 2;
                        continue;
                    }
                    ++I;
                    Closed = true;
                    break;
                }
                ++I;
            }
            if (!Closed)
                throw TServerError(QStringLiteral("Unterminated text literal in SQL"));
            Out.append({Q == u'\'' ? TK::String : TK::Ident, S.mid(Start, I - Start)});
        } else if (C == u'[') {
            // No escape is known inside brackets; the name ends at the first closing one.
            const qsizetype End = S.indexOf(u']', I);
            if (End < 0)
                throw TServerError(QStringLiteral("Unterminated [name] in SQL"));
            I = End + 1;
            Out.append({TK::Ident, S.mid(Start, I - Start)});
        } else if (C == u'#') {
            const qsizetype End = S.indexOf(u'#', I + 1);
            if (End < 0)
                throw TServerError(QStringLiteral("Unterminated #date# literal in SQL"));
            I = End + 1;
            Out.append({TK::Date, S.mid(Start + 1, End - Start - 1)});
        } else if (C.isDigit() || (C == u'.' && I + 1 < N && S[I + 1].isDigit())) {
            // Letters are taken along, so 1E5 is one token. 1E-5 becomes 1E, - and 5, which come
            // out side by side again, unchanged.
            while (I < N && (S[I].isLetterOrNumber() || S[I] == u'.'))
                ++I;
            Out.append({TK::Number, S.mid(Start, I - Start)});
        } else if (C.isLetter() || C == u'_' || C == u'@' || C == u'$') {
            while (I < N && (S[I].isLetterOrNumber() || S[I] == u'_' || S[I] == u'@' || S[I] == u'$'))
                ++I;
            Out.append({TK::Word, S.mid(Start, I - Start)});
        } else if (C == u'-' && I + 1 < N && S[I + 1] == u'-') {
            while (I < N && S[I] != u'\n')
                ++I;
            // The blank keeps the words on both sides of a comment apart. The line break is not
            // consumed and follows as a Space of its own, so two Space tokens can stand in a row.
            Out.append({TK::Space, QStringLiteral(" ")});
        } else if (C == u'/' && I + 1 < N && S[I + 1] == u'*') {
            const qsizetype End = S.indexOf(QLatin1String("*/"), I + 2);
            // A block comment left open runs to the end of the text and is no error, unlike an
            // open literal.
            I = End < 0 ? N : End + 2;
            Out.append({TK::Space, QStringLiteral(" ")});
        } else {
            // Two-character operators stay together.
            if (I + 1 < N) {
                const QString Two = S.mid(I, 2);
                if (Two == QLatin1String("<>") || Two == QLatin1String("<=") || Two == QLatin1String(">=") ||
                    Two == QLatin1String("||") || Two == QLatin1String("!=")) {
                    I += 2;
                    Out.append({TK::Punct, Two});
                    continue;
                }
            }
            ++I;
            Out.append({TK::Punct, QString(C)});
        }
    }
    return Out;
}

// Tries the formats in turn; the whole text must fit one. Slashed dates that start with the month
// are read month first, so 3/5/2024 gives '2024-03-05', and 3/5/2024 14:30 fails the first two
// formats and gives '2024-03-05 14:30:00' by the third. The result is quoted text with the year
// first and padded fields, which sorts in date order.
QString DateLiteral(const QString &Body)
{
    const QString T = Body.trimmed();
    static const char *Formats[] = {"M/d/yyyy", "M/d/yyyy H:m:s", "M/d/yyyy H:m", "yyyy-MM-dd", "yyyy-MM-dd H:m:s",
                                    "yyyy-MM-dd H:m", "yyyy/M/d", "yyyy/M/d H:m:s", "M-d-yyyy", "H:m:s", "H:m"};
    for (const char *F : Formats) {
        const QString Fmt = QString::fromLatin1(F);
        const QDateTime Dt = QDateTime::fromString(T, Fmt);
        if (Dt.isValid()) {
            // A time alone: the parser fills in a date of its own, which must not reach the
            // output. 14:30 gives '14:30:00'.
            if (!Fmt.contains(u'y'))
                return u'\'' + Dt.time().toString(QStringLiteral("HH:mm:ss")) + u'\'';
            if (Fmt.contains(u'H'))
                return u'\'' + Dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\'';
            return u'\'' + Dt.date().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
        }
        const QDate D = QDate::fromString(T, Fmt);
        if (D.isValid())
            return u'\'' + D.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    }
    throw TServerError(QStringLiteral("Unsupported date literal #%1#").arg(Body));
}

int PrevSignificant(const QList<TToken> &T, int I)
{
    for (int J = I - 1; J >= 0; --J)
        if (T[J].Kind != TK::Space)
            return J;
    return -1;
}

int NextSignificant(const QList<TToken> &T, int I)
{
    for (int J = I + 1; J < T.size(); ++J)
        if (T[J].Kind != TK::Space)
            return J;
    return -1;
}

// Accepts any index, also the -1 of PrevSignificant and NextSignificant, so their results can be
// passed in untested.
bool IsWord(const QList<TToken> &T, int I, const char *W)
{
    return I >= 0 && I < T.size() && T[I].Kind == TK::Word && T[I].Text.compare(QLatin1String(W), Qt::CaseInsensitive) == 0;
}

} // namespace

QString FirstKeyword(const QString &Sql)
{
    const QList<TToken> T = Tokenize(Sql);
    for (const TToken &K : T) {
        if (K.Kind == TK::Space || (K.Kind == TK::Punct && K.Text == QLatin1String("(")))
            continue;
        return K.Kind == TK::Word ? K.Text.toUpper() : QString();
    }
    return QString();
}

// For example, SELECT TOP 5 [A] & 'x' FROM T becomes SELECT [A] || 'x' FROM T LIMIT 5. Inside the
// switch, continue goes on with the next token of the loop; a branch that skips tokens does so by
// moving I.
QString TranslateSql(const QString &Sql)
{
    QList<TToken> T = Tokenize(Sql);
    // Pending LIMITs: paren depth of their SELECT -> row count.
    QList<QPair<int, QString>> Limits;
    QString Out;
    int Depth = 0;
    const bool IsUpdate = FirstKeyword(Sql) == QLatin1String("UPDATE");
    bool InSet = false;
    for (int I = 0; I < T.size(); ++I) {
        const TToken &K = T[I];
        // Only words outside brackets count, so the WHERE of a subquery does not end the SET list.
        if (IsUpdate && Depth == 0 && K.Kind == TK::Word) {
            if (K.Text.compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0)
                InSet = true;
            else if (K.Text.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0)
                InSet = false;
        }
        // Access allows "SET [T].[Col]=..."; SQLite wants the bare column.
        if (InSet && (K.Kind == TK::Word || K.Kind == TK::Ident) && I + 2 < T.size() && T[I + 1].Kind == TK::Punct &&
            T[I + 1].Text == QLatin1String(".") && (T[I + 2].Kind == TK::Word || T[I + 2].Kind == TK::Ident)) {
            // The equals sign tells a column being set from one being read: SET [T].[A]=[T].[B]+1
            // becomes SET [A]=[T].[B]+1.
            const int After = NextSignificant(T, I + 2);
            if (After >= 0 && T[After].Text == QLatin1String("=")) {
                ++I; // skips the qualifier and, with the loop's step, its dot
                continue;
            }
        }
        switch (K.Kind) {
        case TK::Date:
            Out += DateLiteral(K.Text);
            continue;
        case TK::Punct:
            if (K.Text == QLatin1String("(")) {
                ++Depth;
            } else if (K.Text == QLatin1String(")")) {
                // Checked before Depth goes down, since the count was noted at the depth inside
                // the bracket. In IN (SELECT TOP 3 ID FROM T) that is 1, and LIMIT 3 is written
                // just before the bracket closes. The bracket of a function call inside that
                // SELECT closes at depth 2 and leaves the count waiting. The last entry is the
                // innermost SELECT, whose bracket closes first.
                if (!Limits.isEmpty() && Limits.last().first == Depth) {
                    Out += QStringLiteral(" LIMIT ") + Limits.takeLast().second;
                }
                --Depth;
            } else if (K.Text == QLatin1String("&")) {
                // SQLite would take & as a bitwise AND of two integers.
                Out += QStringLiteral("||");
                continue;
            } else if (K.Text == QLatin1String("+")) {
                // Column types are not known here, so + becomes a text join only next to a text
                // literal: both signs in [A] + ' ' + [B] change, while [A] + [B] stays a sum.
                const int P = PrevSignificant(T, I), Nx = NextSignificant(T, I);
                if ((P >= 0 && T[P].Kind == TK::String) || (Nx >= 0 && T[Nx].Kind == TK::String)) {
                    Out += QStringLiteral("||");
                    continue;
                }
            } else if (K.Text == QLatin1String(";")) {
                // A trailing semicolon is harmless; anything after it is caught
                // when the statement is prepared.
            }
            Out += K.Text;
            continue;
        case TK::Word: {
            const QString U = K.Text.toUpper();
            // Refused wherever they stand as bare words, even as a column's name; in square
            // brackets they pass.
            if (U == QLatin1String("TRANSFORM") || U == QLatin1String("PIVOT") || U == QLatin1String("PARAMETERS"))
                throw TServerError(QStringLiteral("Unsupported SQL: %1").arg(K.Text));
            if (U == QLatin1String("TOP")) {
                const int P = PrevSignificant(T, I);
                // Elsewhere TOP is an ordinary name and is copied.
                if (IsWord(T, P, "SELECT") || IsWord(T, P, "DISTINCT") || IsWord(T, P, "DISTINCTROW")) {
                    const int Nx = NextSignificant(T, I);
                    // The count must be a bare number: TOP (5) is refused too, because a bracket
                    // follows.
                    if (Nx < 0 || T[Nx].Kind != TK::Number)
                        throw TServerError(QStringLiteral("Unsupported SQL: TOP without a number"));
                    if (IsWord(T, NextSignificant(T, Nx), "PERCENT"))
                        throw TServerError(QStringLiteral("Unsupported SQL: TOP PERCENT"));
                    Limits.append({Depth, T[Nx].Text});
                    // Skips TOP and its count, which come out later as the LIMIT.
                    I = Nx;
                    if (I + 1 < T.size() && T[I + 1].Kind == TK::Space)
                        ++I; // the blank after the count goes with it
                    continue;
                }
            }
            if (U == QLatin1String("DISTINCTROW")) {
                Out += QStringLiteral("DISTINCT");
                continue;
            }
            // A bracket after the word, with or without a blank between, makes it a call; a column
            // named Date without one is left alone.
            const int Nx = NextSignificant(T, I);
            const bool Call = Nx >= 0 && T[Nx].Kind == TK::Punct && T[Nx].Text == QLatin1String("(");
            if (Call) {
                const int Close = NextSignificant(T, Nx);
                const bool NoArgs = Close >= 0 && T[Close].Text == QLatin1String(")");
                if (NoArgs && U == QLatin1String("NOW")) {
                    // SQLite's 'now' is UTC; localtime turns it into the server's local time.
                    Out += QStringLiteral("DATETIME('now','localtime')");
                    // Jumps past both brackets, so Depth is not touched and stays balanced.
                    I = Close;
                    continue;
                }
                if (NoArgs && U == QLatin1String("DATE")) {
                    Out += QStringLiteral("DATE('now','localtime')");
                    I = Close;
                    continue;
                }
                // Only the function's name is exchanged; its arguments pass through the loop like
                // other tokens. Nz([Qty],0) becomes IFNULL([Qty],0).
                static const QList<QPair<QString, QString>> Map = {
                    {QStringLiteral("NZ"), QStringLiteral("IFNULL")},   {QStringLiteral("UCASE"), QStringLiteral("UPPER")},
                    {QStringLiteral("LCASE"), QStringLiteral("LOWER")}, {QStringLiteral("LEN"), QStringLiteral("LENGTH")},
                    {QStringLiteral("MID"), QStringLiteral("SUBSTR")},  {QStringLiteral("ISNULL"), QStringLiteral("IFNULL")},
                    {QStringLiteral("CSTR"), QStringLiteral("CAST_TEXT")}};
                bool Mapped = false;
                for (const auto &M : Map) {
                    if (U == M.first) {
                        // CAST_TEXT is a marker and does not reach the output: a call of CStr is
                        // refused.
                        if (M.second == QLatin1String("CAST_TEXT"))
                            throw TServerError(QStringLiteral("Unsupported SQL function: %1").arg(K.Text));
                        if (U == QLatin1String("ISNULL")) {
                            // SQL Server's two-argument ISNULL is IFNULL; Access's
                            // one-argument form has no direct equivalent.
                        }
                        Out += M.second;
                        Mapped = true;
                        break;
                    }
                }
                if (Mapped)
                    continue;
            }
            // INSERT INTO ... SELECT passes, because the statement's first keyword is INSERT.
            if (U == QLatin1String("INTO") && FirstKeyword(Sql) == QLatin1String("SELECT"))
                throw TServerError(QStringLiteral("Unsupported SQL: SELECT ... INTO"));
            Out += K.Text;
            continue;
        }
        // Blanks, numbers, text literals and quoted names are copied as they are; SQLite reads
        // names in square brackets too.
        default:
            Out += K.Text;
        }
    }
    // What still waits belongs to a SELECT that no bracket closed. Its LIMIT goes to the very end,
    // since SQLite wants it after ORDER BY.
    while (!Limits.isEmpty()) {
        // Drop a trailing semicolon before the LIMIT of the outer statement.
        QString Trimmed = Out.trimmed();
        // Left in place, the semicolon would end the statement before its LIMIT: SELECT TOP 5 *
        // FROM T; has to become SELECT * FROM T LIMIT 5.
        if (Trimmed.endsWith(u';'))
            Trimmed.chop(1);
        Out = Trimmed + QStringLiteral(" LIMIT ") + Limits.takeLast().second;
    }
    return Out;
}
