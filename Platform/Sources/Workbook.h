#pragma once
// Migration sources that Qt SQL has no driver for: Excel workbooks (.xls read
// record by record from its compound document, .xlsx via QuaZip and the XML
// reader). A workbook is read sheet by sheet and row by row (TWorkbookReader),
// so a large sheet is never held whole; it can also be loaded whole as sheets
// of cell values and copied into an SQL database as one table per sheet.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct TSheetData
{
    QString Name;
    // Cell values; null for empty cells. Formulas give their saved results,
    // error cells their text ("#DIV/0!"). Dates are QDate, times QTime, and
    // date-times QDateTime in UTC carrying the wall clock the sheet shows.
    QList<QVariantList> Rows;
};

using TWorkbookData = QList<TSheetData>;

// Called for every row that holds a value, in row order, with the row's
// 0-based index and its cells (null where a cell is empty); returning false
// stops the sheet.
using TWorkbookRowSink = std::function<bool(int Row, QVariantList &Cells)>;

// One kind of workbook file, opened: what the sheets share is read, the
// sheets themselves only when asked for.
class TWorkbookSource
{
public:
    virtual ~TWorkbookSource() = default;
    QStringList SheetNames() const { return FSheetNames; }
    // Reads sheet Index; RowsHint gets the number of rows the sheet says it
    // spans (-1 when it does not say) before the first row is handed out.
    virtual void ReadSheet(int Index, const TWorkbookRowSink &Sink, qint64 *RowsHint = nullptr) = 0;

protected:
    QStringList FSheetNames;
};

// Column names of a sheet whose first row is its header: the header cells'
// texts, F1, F2 ... where one is blank, a number appended to a name that
// comes again (without regard to case).
QStringList SheetColumnNames(const QVariantList &header, int width);

// By content (compound document or zip), else by extension, as ReadWorkbook.
// Raises Exception with a clear message when the file cannot be read.
std::unique_ptr<TWorkbookSource> OpenWorkbook(const QString &fileName);
std::unique_ptr<TWorkbookSource> OpenXlsWorkbook(const QString &fileName);
std::unique_ptr<TWorkbookSource> OpenXlsxWorkbook(const QString &fileName);

// Each raises Exception with a clear message when the file cannot be read.
TWorkbookData ReadXlsWorkbook(const QString &fileName);
TWorkbookData ReadXlsxWorkbook(const QString &fileName);
// By content (compound document or zip), else by extension (.xls / .xlsx /
// .xlsm, any case).
TWorkbookData ReadWorkbook(const QString &fileName);

// Creates one table per sheet, named after the sheet with a "$" appended, in
// db. With firstRowHasNames the first row gives the column names (blank ones
// become F1, F2 ...); otherwise the columns are F1, F2 ... Values go in as
// bound parameters.
void LoadWorkbookIntoDatabase(QSqlDatabase &db, const TWorkbookData &book, bool firstRowHasNames);
// The same from a workbook read row by row: only the database holds the cells.
void LoadWorkbookIntoDatabase(QSqlDatabase &db, TWorkbookSource &book, bool firstRowHasNames);
