#pragma once
// Base routines shared by the generation-6 units: their own error and question
// boxes (language chosen by the text itself), Arabic detection, Base64, the
// keystroke player, small text routines and the error-log writer.

#include <QCursor>
#include <QSet>
#include <QString>

#include <optional>

namespace K60 {

// Paths of the program, copied by the unit's start-up step.
extern QString AppPath;
extern QString IniFileName;
extern QString LogFileName;

// Version text published by the generation-6 components.
inline constexpr const char *Tk60AboutText = "v7.XE.2013-10-21";

// Keyboard layout names the edits switch to by reading order.
extern QString RightToLeftKeyboardLayout;
extern QString LeftToRightKeyboardLayout;

// Runs the unit's start-up step (seeding, paths, time symbols, layouts, the
// hand cursor in slot 1). Called once, after the generation-11 step.
void Initialize();
// The start-up step the later generations repeat: seeding and time symbols,
// the program's paths into the generation's own copies, the keyboard layouts
// and the hand pointer named handCursor in slot 1.
void StartUp(QString &appPath, QString &iniFileName, QString &logFileName, const QString &handCursor);

void ErrorBox(const QString &text);
[[noreturn]] void ErrorBoxAbort(const QString &text);
void ErrorBoxLang(const QString &textA, const QString &textE, Qt::LayoutDirection mode);
[[noreturn]] void ErrorBoxAbortLang(const QString &textA, const QString &textE,
                                    Qt::LayoutDirection mode);
bool ConfirmBox(const QString &text, bool defaultYes);
bool AskBox(const QString &text, bool defaultYes);

bool HasArabic(const QString &text);
bool TextIsBlank(const QString &text);
QString BoolToText(bool value);
bool TextToBool(const QString &text);

// Delimiters are characters of code 255 or below; others never delimit.
using TCharSet = QSet<QChar>;
QString NextToken(QString &text, const TCharSet &delimiters);
int WordCount(const QString &text, const TCharSet &delimiters);

void AppendErrorLog(const QString &text);

QString Base64Encode(const QString &text);
QString Base64Decode(const QString &text); // raises Exception on a bad length

// Plays a key sequence into this program's focused window only.
bool SendKeys(const QString &keys, bool wait);
bool NumLockState();

// Screen cursor slots (slot 1 holds the hand pointer of the buttons).
void SetScreenCursor(int slot, const std::optional<QCursor> &cursor);
std::optional<QCursor> ScreenCursor(int slot);
// The program's cursor resources by name; empty when there is none.
std::optional<QCursor> LoadCursorResource(const QString &name);

} // namespace K60
