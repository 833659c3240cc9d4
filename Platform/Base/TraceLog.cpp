/*
 * Trace lines end in AppendTextLine, which encodes and appends them; WriteLogLine puts GIndent
 * spaces in front and swallows the error that AppendTextLine raises to its other callers. LogEnter
 * and LogLeave move that shared count, so each enter needs its leave.
 */
#include "Platform/Base/TraceLog.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ProgramPaths.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
int GIndent = 0;
}

QByteArray ToAnsi(const QString &Text)
{
    QStringEncoder Enc("windows-1256", QStringConverter::Flag::Stateless);
    if (!Enc.isValid())
        return Text.toLatin1();
    return Enc.encode(Text);
}

QString FromAnsi(const QByteArray &Data)
{
    QStringDecoder Dec("windows-1256", QStringConverter::Flag::Stateless);
    if (!Dec.isValid())
        return QString::fromLatin1(Data);
    return Dec.decode(Data);
}

void AppendTextLine(const QString &FileName, const QString &Text)
{
    QFile F(FileName);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(QStringLiteral("I/O error: cannot open %1: %2").arg(FileName, F.errorString()));
    const QByteArray Line = ToAnsi(Text) + "\r\n";
    if (F.write(Line) != Line.size())
        throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2").arg(FileName, F.errorString()));
    F.close();
    // Buffered bytes may reach the disk only in close(), so a failure can show up here after
    // write() reported success.
    if (F.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2").arg(FileName, F.errorString()));
}

void WriteLogLine(const QString &Text)
{
    // A log file that cannot be written loses the line: the trace must
    // never be what stops the program.
    try {
        AppendTextLine(LogFileName(), QString(GIndent, u' ') + Text);
    } catch (const EInOutError &) {
    }
}

void LogEnter(const QString &Text)
{
    if (!Text.isEmpty())
        WriteLogLine(Text);
    // Raised after the write, so the entry line keeps the outer depth; an empty text indents too,
    // because LogLeave takes 4 away regardless.
    GIndent += 4;
}

void LogLeave()
{
    GIndent = qMax(0, GIndent - 4);
}

int LogIndent() { return GIndent; }
void SetLogIndent(int Spaces) { GIndent = qMax(0, Spaces); }
