#pragma once
// The program's ".LOG" file: an indented trace (WriteLogLine, LogEnter,
// LogLeave) and plain error lines (AppendTextLine). Lines end in CR LF and
// are written in the ANSI code page (windows-1256). Every line opens and
// closes the file once. A trace line that cannot be written is dropped;
// AppendTextLine raises EInOutError.
#include <QString>

void WriteLogLine(const QString &Text);
// Writes Text (when not empty) and indents later lines by 4 more spaces.
void LogEnter(const QString &Text);
// Takes 4 spaces of indentation away, never below 0.
void LogLeave();
int LogIndent();
void SetLogIndent(int Spaces);

// Appends Text and CR LF to FileName in the ANSI code page.
void AppendTextLine(const QString &FileName, const QString &Text);

// Text in the ANSI code page (windows-1256); characters it lacks become "?".
QByteArray ToAnsi(const QString &Text);
QString FromAnsi(const QByteArray &Data);
