#pragma once
// What the data-entry form's control builder computes without a form: the
// x positions of the three columns in both reading directions, control names
// made from field names, the items of a fixed list from the server's list
// text, and the characters the number, date and time edits let through.
#include <QChar>
#include <QRect>
#include <QString>
#include <QStringList>

// x of the labels (and picture buttons) and of the controls of one column.
struct TColumnX {
    int Label = 0;
    int Control = 0;
};

// Column 0, 1 or 2; W1 label width, W2 control width, ScrollWidth the width
// of the area the controls sit in.
TColumnX ColumnPosition(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth);
// Top of a row of a column: 5 for the first, else 30 per row.
int RowTop(int Row);
// The data-entry form's columns: ColumnPosition's, except that right to left
// the third column mirrors the left-to-right one (room for the second
// column's other-calendar dates).
TColumnX EntryColumnPosition(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth);
// Where a column's room ends in reading order: right to left its left
// bound (past the next column's label, or the area's edge for the last
// column), left to right its right bound (before the next column's label,
// or the area's edge).
// Columns is how many columns the form lays out (the last one's room ends
// at the area's edge).
int ColumnRoomEnd(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth, int Columns = 3);
// Where a date field's other-calendar date goes: beside DateBox, after it in
// reading order, in the room left before the next column.
QRect OtherCalendarRect(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth, const QRect &DateBox,
                        int Columns = 3);
// The least width of the area the controls sit in, laid out in Columns
// columns (1 to 3), every box and other-calendar date whole.
int ScrollWidthNeeded(int W1, int W2, int DateWidth, int Columns = 3);
// How many columns (3, 2 or 1) show every box whole in Room pixels: the
// most that fit, at least one.
int ColumnsThatFit(int W1, int W2, int DateWidth, int Room);

// The field name with blanks and "#" turned into "_".
QString SafeControlName(const QString &FieldName);

// "1.Red|2.Green" -> "Red", "Green": the text between an item's first "."
// and the next one; items without a "." or with a blank text are skipped.
QStringList FixedListItems(const QString &Text);
// The colour names a colour field offers.
QString ColorListText();

// kfNumber takes whole numbers, kfDecimal numbers with fractions as well.
enum TKeyFilter { kfNumber, kfDate, kfTime, kfDecimal };
// Whether a typed character reaches the edit (backspace always does); the
// digits of an Arabic keyboard count as digits.
bool KeyAllowed(TKeyFilter Filter, QChar Key);
// A decimal point typed into a whole-number box: refused with a reason.
bool IsDecimalPointKey(QChar Key);

// The field's own reading direction by its name: "A_" Arabic (right to
// left, Hijri dates), "E_" English; any other name follows the program.
enum TFieldDirection { fdProgram, fdArabic, fdEnglish };
TFieldDirection FieldDirection(const QString &FieldName);

// The system fields every user table carries.
bool IsSystemField(const QString &FieldName);

// The chosen-columns INI value as the form reads it: "*" (or "-1", or
// nothing) means every column, otherwise the "|"-separated names.
QStringList ShownColumnList(const QString &IniValue);
