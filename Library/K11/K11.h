#pragma once
// The library's base unit: program paths, program INI values, the trace log
// and the start-up settings every later unit relies on.
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/FormatSettings.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Base/TraceLog.h"

#include <QString>
#include <QVariant>

// Keyboard layout names for right-to-left (Arabic) and left-to-right input.
extern const QString K11ArabicKeyboardLayout;   // "00000401"
extern const QString K11EnglishKeyboardLayout;  // "00000409"

// Start-up of the unit: morning/evening symbols "ص"/"م", both time formats
// "h:m ampm", and, once the application object exists, the program's fonts
// (K11InstallFonts). Runs once; later calls do nothing.
void K11Initialize();
// The forms name Windows fonts ("Tahoma", "Arial", "MS Sans Serif", "Arial
// Rounded MT Bold"), which no Debian desktop has; what fontconfig puts in
// their place (Nimbus Sans, Liberation Sans, Noto Sans) has no Arabic, so
// Arabic would come from a fallback font whose height no layout asked. They,
// and the application's own font, are drawn by one family that has both
// scripts: DejaVu Sans, the family the program depends on, so the program
// looks the same on every machine; without it the first installed family with
// Latin and Arabic. Needs the application object; later calls do nothing.
void K11InstallFonts();
// The process-wide settings each library generation's start-up puts in force
// again: a fresh random seed and the Arabic am/pm symbols with "h:m ampm".
void K11ApplyProcessSettings();

// True when the application reads right to left (the Arabic interface).
bool AppIsRightToLeft();

// A variant as INI text: integers in decimal, booleans "True"/"False", text
// as is, null/empty as the empty text, floats in the current format.
QString IniValueText(const QVariant &Value);

// The value of Key in Section of IniFileName(), always a text variant; the
// converted Default when the file, section or key is missing. An existing key
// with an empty value gives the empty text.
QVariant ReadIniValue(const QString &Section, const QString &Key, const QVariant &Default = QVariant());
// Stores Value as text; creates the file and section when missing. Raises
// EInOutError when the file cannot be written.
void WriteIniValue(const QString &Section, const QString &Key, const QVariant &Value);

// How callers read an INI text as a boolean: "True" (any case) and non-zero
// numbers are true; "False", "0" and anything else false.
bool VarToBool(const QVariant &Value);
