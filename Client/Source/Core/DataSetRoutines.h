#pragma once
// Small routines the client's forms share: persistent fields whose class
// follows the server's database, the sort and uniqueness indexes of grids,
// field and variant readers that never raise, and text, file-dialog and
// keyboard helpers.
#include "Library/K11/K11_Keyboard.h"
#include "Platform/Data/DataSet.h"

#include <QStringList>
#include <functional>

// IsAccess (Common.h) is learnt at start-up; the routines only read it.
#include "Client/Source/Core/Common.h"

// Adds a persistent data field to the closed DataSet: class AccessClass when
// IsAccess, else OtherClass ("TStringField" when OtherClass is empty and
// AccessClass is "TWideStringField"); component name NamePrefix + FieldName;
// Size for the two string classes. A class other than TWideStringField,
// TStringField, TMemoField, TWideMemoField, TWordField, TSmallintField,
// TBooleanField and TIntegerField adds nothing. Always true; raises when the
// data set is open or the component name is taken.
bool AddDataSetField(TDataSet *DataSet, const QString &NamePrefix, const QString &FieldName,
                     const QString &AccessClass, const QString &OtherClass, int Size);

// Switches the order on FieldName between FieldName + "__IdxA" (first click)
// and FieldName + "__IdxD"; false, with nothing changed, for a missing field,
// a BLOB field or a lookup field.
bool ToggleSortIndex(TDataSet *DataSet, const QString &FieldName);
// Makes FieldName + "__IdxUnique" (unique) the current index; false when the
// field is missing.
bool SetUniqueIndex(TDataSet *DataSet, const QString &FieldName);

// Readers that never raise.
int GetFieldInteger(const TField *Field, bool ViaText);
bool GetFieldBoolean(const TField *Field);
QString GetFieldString(const TField *Field);
QString GetFieldText(const TField *Field);
int VariantToInt(const QVariant &Value);
QString VariantToIntText(const QVariant &Value);

// True when Text is a 32-bit integer as the platform writes one: optional
// leading blanks and sign, decimal digits, or hexadecimal after "$" or "0x".
bool IsInteger(const QString &Text);
// yyyymmdd as "dd/mm/yyyy", each part zero-padded.
QString FormatIntDate(int Date);
// First item equal to Text without regard to case, or -1.
int IndexOfText(const QStringList &List, const QString &Text);

// The open-file dialog. Filter is written "Pictures|*.jpg;*.png|All|*.*".
// FileName is emptied first, so it stays empty when the user cancels.
bool PromptOpenFile(QString &FileName, const QString &DefaultExt, const QString &Filter);

// Keyboard layouts by their names ("00000401" Arabic, "00000409" English),
// read from the system on every call (Library/K11/K11_Keyboard.h).
bool IsArabicKeyboard(); // true while the Arabic layout is active
void SwitchKeyboardLayout(); // the next installed layout becomes active

void DoNothing();
