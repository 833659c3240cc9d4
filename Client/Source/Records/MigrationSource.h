#pragma once
// Reading a migration source: an SQLite file, an Access file (ODBC), a
// PostgreSQL server or an Excel workbook (first row as the header, each sheet
// a table). Every routine opens its own connection, so it may run on a worker
// thread while the window stays live; failures raise Exception with a message
// naming the file, table or column. Rows are read as they are sent, a block at
// a time: neither a table nor a workbook is ever held whole.
#include <QEventLoop>
#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>
#include <functional>
#include <memory>

struct TSourceColumn {
    QString Name;     // as the source has it
    QString Target;   // the name it gets in the new table
    QString TypeName; // "VarWChar", "Integer", "BigInt", "Double", "Date", "DateTime", "Boolean", "varbinary(max)"
    int Size = 0;     // characters of a text column
    QString Where;    // for messages: "sheet Data, cell B1" for a workbook, else "column Name"
    int Index = -1;   // position among the source table's columns
};

struct TSourceTable {
    QString Name;
    bool EmptySheet = false; // a workbook sheet without a single row
    qint64 RowCount = -1;    // rows to copy, as far as the source tells; -1 unknown
    QList<TSourceColumn> Columns;
};

bool IsWorkbookFile(const QString &File);

// The tables of the source with their columns, each typed from its first
// rows (a workbook's text widths too: the server widens a text field to the
// longest value it stores).
QList<TSourceTable> ReadSourceTables(const QString &File);

// A message naming the sheet when Table is a workbook sheet with no rows, else empty.
QString EmptySheetMessage(const TSourceTable &Table);

// The definition text the server builds the table from: the system columns
// first, then the chosen columns under their target names. Raises Exception
// for an empty choice, a target name that cannot be a field name, or two
// columns with one name.
QString BuildCreateTableText(const QString &Table, const QList<TSourceColumn> &Columns, bool ServerIsAccess);

// Called with each block of rows (ImportBlock.h) and the rows read so far; it
// may wait until the block is sent and returns false to stop the reading.
using TSourceBlockSink = std::function<bool(QByteArray Block, qint64 RowsRead)>;

// Reads the rows of Columns of Table in blocks of at most BlockRows rows
// (fewer when the block grows past a few megabytes) and hands each to Sink.
// Returns the number of rows read.
qint64 ReadSourceBlocks(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns,
                        const TSourceBlockSink &Sink, int BlockRows = 5000);

// The first MaxRows rows of Columns of Table, one value per column (null,
// number, text or bytes), for a look at the source before it is migrated.
QList<QVariantList> ReadSourcePreview(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns,
                                      int MaxRows);

// Reads a source table on a thread of its own, a block at a time, for a
// sender on the interface thread. The reader stays at most four blocks ahead,
// so the source and the server work at the same time while memory holds a
// few blocks, whatever the size of the source.
class TSourceBlockPipe {
public:
    // Starts reading; OnRead gets the rows read as they are read (on the
    // interface thread).
    TSourceBlockPipe(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns,
                     std::function<void(qint64)> OnRead = {});
    // Stops the reader and waits for it.
    ~TSourceBlockPipe();
    TSourceBlockPipe(const TSourceBlockPipe &) = delete;
    TSourceBlockPipe &operator=(const TSourceBlockPipe &) = delete;
    // The next block, waiting for it with the window painting (user input
    // waits); false after the last one. A failure of the reader is raised here.
    bool Take(QByteArray &Block);

private:
    // Blocks read ahead of the one being sent.
    static constexpr int MaxAhead = 4;
    bool Push(QByteArray Block, qint64 RowsRead);
    void Close(std::exception_ptr Failure);
    void Wake(qint64 NewRows);

    std::function<void(qint64)> FOnRead;
    QObject FContext; // lives on the interface thread
    QPointer<QEventLoop> FWaiting;
    QMutex FLock;
    QWaitCondition FRoom;
    QQueue<QByteArray> FBlocks;
    qint64 FRowsRead = 0;
    bool FClosed = false, FStop = false;
    std::exception_ptr FFailure;
    std::unique_ptr<QThread> FReader;
};

// A default field name for a source column: blanks and "#" become "_".
QString DefaultTargetName(const QString &SourceName);
