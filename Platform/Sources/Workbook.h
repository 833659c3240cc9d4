#pragma once
// Migration sources that Qt SQL has no driver for: Excel workbooks (.xls read
// record by record from its compound document, .xlsx via QuaZip and the XML
// reader). A workbook is loaded as sheets of cell values and can be copied
// into an SQL database as one table per sheet, so the migration reads every
// source through SQL.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct TSheetData
{
    QString Name;
    // Cell values; null for empty cells. Formulas give their saved results,
    // error cells their text ("#DIV/0!"). Dates are QDate, times QTime, and
    // date-times QDateTime in UTC carrying the wall clock the sheet shows.
    QList<QVariantList> Rows;
};

using TWorkbookData = QList<TSheetData>;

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
