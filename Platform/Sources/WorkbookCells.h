#pragma once
// What the .xls and .xlsx readers share: how a number format turns a stored
// serial into a date or a time, and the sheet being filled with its bounds.

#include "Platform/Sources/Workbook.h"

#include <QHash>

namespace WorkbookCells {

// A workbook of any size is refused past this many cell slots (a row holds
// slots up to its last value), so a hostile file ends in a clear error long
// before memory runs out.
constexpr qint64 MaxCells = 10'000'000;
constexpr int MaxRows = 1'048'576;
constexpr int MaxColumns = 16'384;

enum class TFormatKind : quint8 { Number, Date, DateTime, Time, Elapsed };

// Classified once per format, never per cell.
TFormatKind BuiltInFormatKind(int id);
TFormatKind ClassifyFormat(const QString &code);

// Serials count days from the workbook's epoch; the wall-clock result is the
// same in every time zone. Date-times come back as UTC values that carry that
// wall clock.
QVariant SerialToValue(double serial, TFormatKind kind, bool date1904);

// "#DIV/0!" and the others for a stored error code.
QString ErrorText(int code);

// Whole numbers as integers, the rest as doubles.
QVariant NumberValue(double d);

// Raises the errors of a cell outside a sheet's rows or columns, and of a
// sheet past the workbook-wide bound on cells.
void CheckPlace(const QString &sheet, int row, int col);
[[noreturn]] void TooManyCells(const QString &sheet);

// Collects one sheet's cells under the workbook-wide bounds.
class TSheetBuilder
{
public:
    TSheetBuilder(TSheetData &sheet, qint64 &cellsUsed) : FSheet(sheet), FCellsUsed(cellsUsed) {}
    // Empty values are skipped: a formatted empty cell at the edge must not
    // widen the table.
    void Set(int row, int col, QVariant value);

private:
    TSheetData &FSheet;
    qint64 &FCellsUsed;
};

} // namespace WorkbookCells
