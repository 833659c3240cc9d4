#pragma once
// Reading a migration source: an SQLite file, an Access file (ODBC) or an
// Excel workbook (first row as the header, each sheet a table). Every routine
// opens its own connection, so it may run on a worker thread while the window
// stays live; failures raise Exception with a message naming the file, table
// or column.
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>

struct TSourceColumn {
    QString Name;     // as the source has it
    QString Target;   // the name it gets in the new table
    QString TypeName; // "VarWChar", "Integer", "BigInt", "Double", "Date", "DateTime", "Boolean", "varbinary(max)"
    int Size = 0;     // characters of a text column
    QString Where;    // for messages: "sheet Data, cell B1" for a workbook, else "column Name"
};

struct TSourceTable {
    QString Name;
    bool EmptySheet = false; // a workbook sheet without a single row
    QList<TSourceColumn> Columns;
};

bool IsWorkbookFile(const QString &File);

// The tables of the source with their columns, each typed from its values.
QList<TSourceTable> ReadSourceTables(const QString &File);

// A message naming the sheet when Table is a workbook sheet with no rows, else empty.
QString EmptySheetMessage(const TSourceTable &Table);

// The definition text the server builds the table from: the system columns
// first, then the chosen columns under their target names. Raises Exception
// for an empty choice, a target name that cannot be a field name, or two
// columns with one name.
QString BuildCreateTableText(const QString &Table, const QList<TSourceColumn> &Columns, bool ServerIsAccess);

// Writes the rows of Columns of Table as an ADO XML recordset whose columns
// carry the target names, one row at a time; Progress gets the rows written so
// far now and then. Returns the number of rows.
qint64 WriteSourceRows(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns, QIODevice &Out,
                       const std::function<void(qint64)> &Progress = {});

// A default field name for a source column: blanks and "#" become "_".
QString DefaultTargetName(const QString &SourceName);
