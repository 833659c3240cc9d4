/*
 * Lists the tables of a database or workbook with a column type guessed from their values, and
 * later streams the rows of chosen columns as import blocks. Listing fills each column's Name,
 * Index, Target and type; the CREATE TABLE text is built from Target and type, while the row
 * reader finds values by Name in a database and by Index in a sheet. The preview uses the same row
 * reader and stops it after one block. The pipe runs that reader on its own thread, behind a
 * bounded queue that Take empties while an event loop keeps turning.
 */
#include "Client/Source/Records/MigrationSource.h"
#include "Client/Source/Records/TableDesign.h"
#include "Library/K11/K11_AdoDB.h"
#include <QWidget> // the bilingual texts follow widgets
#include "Library/K11/K11_BiStrings.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Remote/ImportBlock.h"
#include "Platform/Sources/Workbook.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Quotes a name as one SQL identifier and doubles quotes inside it, so a"b becomes "a""b" and a
// name with spaces or dots stays whole.
QString Bracket(const QString &Name)
{
    QString N = Name;
    N.replace(u'"', QStringLiteral("\"\""));
    return u'"' + N + u'"';
}

// What the values of one column have been so far.
struct TColumnKind {
    bool Any = false, Text = false, Int = false, Big = false, Real = false, Date = false, DateTime = false, Bool = false,
         Bytes = false;
    int Length = 0;

    // Flags are only ever set, so the order of the values does not matter. A null leaves Any
    // unset, and a column of nulls alone therefore ends as text in Apply.
    void See(const QVariant &V)
    {
        if (V.isNull())
            return;
        Any = true;
        switch (V.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
            Int = true;
            break;
        case QMetaType::LongLong: case QMetaType::ULongLong: {
            // A 64-bit value that fits 32 bits counts as Int: 5 keeps the column an Integer,
            // 3000000000 makes it a BigInt.
            const qlonglong N = V.toLongLong();
            (N > INT_MAX || N < INT_MIN ? Big : Int) = true;
            break;
        }
        case QMetaType::Double: case QMetaType::Float:
            Real = true;
            break;
        case QMetaType::Bool:
            Bool = true;
            break;
        case QMetaType::QDate:
            Date = true;
            break;
        case QMetaType::QDateTime:
            DateTime = true;
            break;
        case QMetaType::QByteArray:
            Bytes = true;
            break;
        default: {
            // Workbook dates arrive as ISO text.
            static const QRegularExpression IsoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
            static const QRegularExpression IsoDateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$"));
            const QString S = V.toString();
            if (IsoDate.match(S).hasMatch())
                Date = true;
            else if (IsoDateTime.match(S).hasMatch())
                DateTime = true;
            else
                Text = true;
            // Date texts are measured too, because one later plain text turns the whole column
            // into text that must hold them.
            Length = qMax(Length, int(S.size()));
        }
        }
    }

    // Turns the flags into a type name. Mixed groups fall back to text: integers with doubles are
    // one group and give Double, but integers with booleans are two and give VarWChar. Among
    // numbers the widest kind is tested first, and DateTime comes before Date for the same reason.
    void Apply(TSourceColumn &C) const
    {
        // Kinds of value that may share a column: numbers of any size, dates with or without times.
        const int Groups = (Int || Big || Real) + (Date || DateTime) + Bool + Bytes + Text;
        C.Size = 0;
        if (Bytes && Groups == 1)
            C.TypeName = QStringLiteral("varbinary(max)");
        else if (Text || !Any || Groups > 1) {
            C.TypeName = QStringLiteral("VarWChar");
            // Length 30 gives 50, 120 stays 120, 220 gives 253 and 300 gives 4000.
            // BuildCreateTableText writes sizes below 254 as varchar of that size and 4000 as
            // Text.
            C.Size = qMax(50, Length <= 200 ? Length : Length <= 253 ? 253 : 4000);
        } else if (Real)
            C.TypeName = QStringLiteral("Double");
        else if (Big)
            C.TypeName = QStringLiteral("BigInt");
        else if (Int)
            C.TypeName = QStringLiteral("Integer");
        else if (DateTime)
            C.TypeName = QStringLiteral("DateTime");
        else if (Date)
            C.TypeName = QStringLiteral("Date");
        else
            C.TypeName = QStringLiteral("Boolean");
    }
};

constexpr int TypingSampleRows = 2000;

// Sheets load as tables named after them with a "$".
QString SheetName(const QString &Table)
{
    // Removes just one "$", the one added by the listing, so a sheet itself called Cost$ is listed
    // as Cost$$ and found again as Cost$.
    return Table.endsWith(u'$') ? Table.chopped(1) : Table;
}

// The header cell of the column at Index: A1, B1, ..., AA1.
QString CellName(int Index)
{
    QString Letters;
    // Column letters have no zero digit, hence the N - 1 at each step. Index 27 starts with N =
    // 28, which gives B and leaves N = 1, which gives A: AB1.
    for (int N = Index + 1; N > 0; N = (N - 1) / 26)
        Letters.prepend(QChar(u'A' + (N - 1) % 26));
    return Letters + u'1';
}

void CheckSourceFile(const QString &File)
{
    if (!QFileInfo(File).isFile())
        throw Exception(QStringLiteral("Source file not found: %1").arg(File));
    if (QFileInfo(File).size() == 0)
        throw Exception(QStringLiteral("The file %1 is empty").arg(QFileInfo(File).fileName()));
}

void OpenSource(Tk11AdoConnection &Conn, const QString &File)
{
    // A server source is not a file path, so the checks for a missing or empty file apply to the
    // other sources only.
    if (!IsServerSource(File))
        CheckSourceFile(File);
    Conn.ConnectionString = File;
    Conn.Open();
}

// The sheets of a workbook, read as far as their first rows.
QList<TSourceTable> ReadWorkbookTables(const QString &File)
{
    CheckSourceFile(File);
    const std::unique_ptr<TWorkbookSource> Book = OpenWorkbook(File);
    const QStringList Sheets = Book->SheetNames();
    QList<TSourceTable> Out;
    for (int S = 0; S < Sheets.size(); ++S) {
        QVariantList Header;
        QList<TColumnKind> Kinds;
        int Sampled = 0;
        bool AnyRow = false;
        qint64 Spans = -1;
        // The callback returns false to end the reading. Row 0 is kept as the header and is not
        // counted, so the sample is up to TypingSampleRows data rows.
        Book->ReadSheet(S, [&](int Row, QVariantList &Cells) {
            AnyRow = true;
            if (Row == 0) {
                Header = Cells;
                return true;
            }
            // Rows may differ in width, so Kinds grows to the widest row seen; cells missing from
            // shorter rows leave their column's flags alone.
            if (Kinds.size() < Cells.size())
                Kinds.resize(Cells.size());
            for (int C = 0; C < Cells.size(); ++C)
                Kinds[C].See(Cells.at(C));
            return ++Sampled < TypingSampleRows;
        }, &Spans);
        TSourceTable T;
        T.Name = Sheets.at(S) + u'$';
        T.EmptySheet = !AnyRow;
        // Spans includes the header, so 501 gives 500 rows. Without a usable span the sample is
        // the full count only if it ended below the limit; otherwise -1 marks the count as
        // unknown.
        T.RowCount = Spans > 1 ? Spans - 1 : Sampled < TypingSampleRows ? Sampled : -1;
        // A header wider than the data adds text columns, data wider than the header still gets
        // columns, and an empty sheet keeps one. Kinds is resized to match so that the loop below
        // can index it.
        const int Width = qMax(1, int(qMax(Header.size(), Kinds.size())));
        Kinds.resize(Width);
        const QStringList Names = SheetColumnNames(Header, Width);
        for (int I = 0; I < Width; ++I) {
            TSourceColumn C;
            C.Name = Names.at(I);
            C.Index = I;
            C.Where = BiText(QStringLiteral("الورقة %1، الخلية %2"), QStringLiteral("sheet %1, cell %2")).arg(Sheets.at(S), CellName(I));
            C.Target = DefaultTargetName(C.Name);
            Kinds[I].Apply(C);
            T.Columns << C;
        }
        Out << T;
    }
    return Out;
}

} // namespace

// Decides by the extension alone, in any letter case; the content is not looked at.
bool IsWorkbookFile(const QString &File)
{
    const QString Ext = QFileInfo(File).suffix().toLower();
    return Ext == QLatin1String("xls") || Ext == QLatin1String("xlsx") || Ext == QLatin1String("xlsm");
}

// A run of blanks and # signs becomes one underscore: " Item # No " gives Item_No. Other
// unsuitable characters stay and are refused by BuildCreateTableText.
QString DefaultTargetName(const QString &SourceName)
{
    QString N = SourceName.trimmed();
    static const QRegularExpression Blanks(QStringLiteral("[\\s#]+"));
    N.replace(Blanks, QStringLiteral("_"));
    return N;
}

QList<TSourceTable> ReadSourceTables(const QString &File)
{
    if (!IsServerSource(File) && IsWorkbookFile(File))
        return ReadWorkbookTables(File);
    Tk11AdoConnection Conn;
    OpenSource(Conn, File);
    QList<TSourceTable> Out;
    QSqlDatabase Db = Conn.Database();
    QStringList Names = Db.tables();
    // Names starting with sqlite_ are reserved for SQLite's own tables, which hold no user data to
    // migrate.
    Names.removeIf([](const QString &N) { return N.startsWith(QLatin1String("sqlite_")); });
    for (const QString &Name : Names) {
        TSourceTable T;
        T.Name = Name;
        QSqlQuery Q(Db);
        Q.setForwardOnly(true);
        if (!Q.exec(QStringLiteral("SELECT * FROM %1").arg(Bracket(Name))))
            throw Exception(QStringLiteral("Cannot read the table %1: %2").arg(Name, Q.lastError().text()));
        // The result's columns: a sheet name with a "." is no schema prefix.
        const QSqlRecord Rec = Q.record();
        QList<TColumnKind> Kinds(Rec.count());
        // The kinds come from the first rows only, so listing a large table
        // costs no full pass through Qt's values; a later value of another
        // kind is refused by the server with its row and field named.
        int Rows = 0;
        for (; Rows < TypingSampleRows && Q.next(); ++Rows)
            for (int I = 0; I < Rec.count(); ++I)
                Kinds[I].See(Q.value(I));
        // The loop tests Rows before calling next, so no row is lost at the limit and this call
        // tells whether more exist. A table of exactly 2000 rows gives false here and needs no
        // counting query.
        const bool Sampled = Q.next();
        Q.finish();
        T.RowCount = Rows;
        QList<int> Longest(Rec.count(), -1);
        if (Sampled) {
            // The rows and the text widths over every row, counted by the
            // source itself in one pass.
            QStringList Lengths = {QStringLiteral("count(*)")};
            for (int I = 0; I < Rec.count(); ++I)
                Lengths << QStringLiteral("max(length(CAST(%1 AS TEXT)))").arg(Bracket(Rec.fieldName(I)));
            QSqlQuery L(Db);
            // A failed counting query does not stop the listing: the row count stays unknown and
            // the text widths come from the sample alone.
            T.RowCount = -1;
            if (L.exec(QStringLiteral("SELECT %1 FROM %2").arg(Lengths.join(u','), Bracket(Name))) && L.next()) {
                T.RowCount = L.value(0).toLongLong();
                for (int I = 0; I < Rec.count(); ++I)
                    Longest[I] = L.value(I + 1).isNull() ? 0 : L.value(I + 1).toInt();
            }
        }
        for (int I = 0; I < Rec.count(); ++I) {
            TSourceColumn C;
            C.Name = Rec.fieldName(I);
            C.Index = I;
            C.Where = BiText(QStringLiteral("العمود %1"), QStringLiteral("column %1")).arg(C.Name);
            C.Target = DefaultTargetName(C.Name);
            // Must come before Apply, which picks the text size from Length. Without a full count
            // Longest is -1 and the sampled length stands.
            Kinds[I].Length = qMax(Kinds[I].Length, Longest.at(I));
            Kinds[I].Apply(C);
            T.Columns << C;
        }
        Out << T;
    }
    return Out;
}

// Returns an empty string unless the sheet had no row at all. A sheet with only a header row is
// not treated as empty.
QString EmptySheetMessage(const TSourceTable &Table)
{
    if (!Table.EmptySheet)
        return QString();
    return BiText(QStringLiteral("الورقة %1 فارغة: لا يوجد بها صفوف"), QStringLiteral("The sheet %1 has no rows"))
        .arg(SheetName(Table.Name));
}

// Writes the fixed system columns first, then one line for each chosen column. Target names are
// checked, not repaired: the first one that is too long, malformed, reserved or repeated throws,
// with the source column or the table named in the message.
QString BuildCreateTableText(const QString &Table, const QList<TSourceColumn> &Columns, bool ServerIsAccess)
{
    if (Columns.isEmpty())
        throw Exception(BiText(QStringLiteral("من فضلك ادخل اسم الحقل"), QStringLiteral("Please Enter Field Name")));
    QStringList Lines = {QStringLiteral("[AutoNo] Integer "), QStringLiteral(",[Card_Date] Date "),
                         QStringLiteral(",[Print_Card_Before_Expire] Bit "), QStringLiteral(",[Exp_date] Date "),
                         QStringLiteral(",[Print_count] Integer "),
                         ServerIsAccess ? QStringLiteral(",[PImage] varchar(254)") : QStringLiteral(",[PImage] varchar(2048)"),
                         QStringLiteral(",[User_Id] Integer ")};
    QStringList Seen;
    for (const TSourceColumn &C : Columns) {
        const QString N = C.Target.trimmed();
        const QString Where = C.Where.isEmpty() ? BiText(QStringLiteral("العمود %1"), QStringLiteral("column %1")).arg(C.Name) : C.Where;
        // The server keeps names of up to 64 characters whole.
        if (N.size() > 64)
            throw Exception(BiText(QStringLiteral("لا يصلح \"%1\" (%2) اسما لحقل: أطول من %3"),
                                   QStringLiteral("\"%1\" (%2) cannot be a field name: it is longer than %3"))
                                .arg(N, Where, CountedText(64, CharactersNoun())));
        // Starting from false for an empty name lets a blank target be refused with the same
        // message as a bad character. Letters of any script pass.
        bool Ok = !N.isEmpty();
        for (QChar Ch : N)
            Ok = Ok && (Ch.isLetterOrNumber() || Ch == u'_');
        if (!Ok)
            throw Exception(BiText(QStringLiteral("لا يصلح \"%1\" (%2) اسما لحقل: حروف وارقام و _ فقط"),
                                   QStringLiteral("\"%1\" (%2) cannot be a field name: use letters, digits and _ only"))
                                .arg(N, Where));
        if (TTableDesign::IsSystemName(N))
            throw Exception(BiText(QStringLiteral("%1: الاسم %2 محجوز لحقل اساسى"),
                                   QStringLiteral("%1: the name %2 belongs to a system field")).arg(Where, N));
        // The comparison ignores case. Source columns "Item No" and "Item#No" both default to
        // Item_No, so choosing both ends here until one is renamed.
        if (Seen.contains(N, Qt::CaseInsensitive))
            throw Exception(BiText(QStringLiteral("تم اختيار حقل بنفس الاسم مسبقا : "),
                                   QStringLiteral("Field with the same name already selected :")) + Table + u'.' + N);
        Seen << N;
        QString Type;
        const QString &T = C.TypeName;
        if (T == QLatin1String("VarWChar")) {
            // Size 120 gives varchar (120) and size 0 a varchar without a length. 254 and 2048
            // both mean the longest varchar of the server's kind, and any other size becomes Text.
            if (C.Size < 254)
                Type = QStringLiteral(" varchar ") + (C.Size >= 1 ? QStringLiteral(" (%1)").arg(C.Size) : QString());
            else if (C.Size == 254 || C.Size == 2048)
                Type = ServerIsAccess ? QStringLiteral(" varchar(254)") : QStringLiteral(" varchar(2048)");
            else
                Type = QStringLiteral(" Text");
        } else if (T == QLatin1String("Boolean")) {
            Type = QStringLiteral(" Bit ");
        } else if (T.compare(QLatin1String("varbinary(max)"), Qt::CaseInsensitive) == 0) {
            Type = ServerIsAccess ? QStringLiteral(" OLEObject ") : QStringLiteral(" varbinary(max) ");
        } else {
            Type = u' ' + T + u' ';
        }
        Lines << QStringLiteral(",[") + N + u']' + Type;
    }
    return QStringLiteral("Create table  ") + Table + QStringLiteral("(\r\n") + Lines.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n)\r\n");
}

// Returns the number of rows read. Sink receives each block with the running total of rows, not
// the block's own count: 250 rows with BlockRows 100 report 100, 200 and 250, unless the byte
// limit closes a block sooner. A false from Sink ends the reading.
qint64 ReadSourceBlocks(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns,
                        const TSourceBlockSink &Sink, int BlockRows)
{
    // A block is sent once it holds BlockRows rows or this many bytes,
    // whichever comes first, so wide rows do not make huge blocks.
    constexpr qsizetype MaxBlockBytes = 4 << 20;
    TImportBlockWriter W(int(Columns.size()));
    qint64 N = 0;
    bool Stopped = false;
    // Call it only after a value has been added for every column, since it may take the block
    // away; false tells either source loop to stop.
    auto RowDone = [&] {
        ++N;
        if (W.Rows() >= BlockRows || W.Size() >= MaxBlockBytes)
            Stopped = !Sink(W.Take(), N);
        return !Stopped;
    };
    if (!IsServerSource(File) && IsWorkbookFile(File)) {
        CheckSourceFile(File);
        const std::unique_ptr<TWorkbookSource> Book = OpenWorkbook(File);
        const int Sheet = int(Book->SheetNames().indexOf(SheetName(Table)));
        if (Sheet < 0)
            throw Exception(QStringLiteral("The workbook has no sheet %1").arg(SheetName(Table)));
        Book->ReadSheet(Sheet, [&](int Row, QVariantList &Cells) {
            if (Row == 0)
                return true; // the header
            // A cell beyond the end of a short row is written as null, so each row carries exactly
            // one value per column and later values do not shift.
            for (const TSourceColumn &C : Columns)
                W.AddValue(C.Index >= 0 && C.Index < Cells.size() ? Cells.at(C.Index) : QVariant());
            return RowDone();
        });
    } else {
        Tk11AdoConnection Conn;
        OpenSource(Conn, File);
        QStringList Cols;
        for (const TSourceColumn &C : Columns)
            Cols << Bracket(C.Name);
        QSqlQuery Q(Conn.Database());
        Q.setForwardOnly(true);
        if (!Q.exec(QStringLiteral("SELECT %1 FROM %2").arg(Cols.join(u','), Bracket(Table))))
            throw Exception(QStringLiteral("Cannot read the table %1: %2").arg(Table, Q.lastError().text()));
        const int Count = int(Columns.size());
        while (Q.next()) {
            for (int I = 0; I < Count; ++I)
                W.AddValue(Q.value(I));
            if (!RowDone())
                break;
        }
    }
    // Sends the last, partly filled block. After a refusal by Sink nothing more is sent.
    if (!Stopped && W.Rows() > 0)
        Sink(W.Take(), N);
    return N;
}

// Passing MaxRows as the block size makes the first block the preview. Very wide rows can reach
// the byte limit sooner and give fewer rows, and a table without rows never calls the sink, so the
// list stays empty.
QList<QVariantList> ReadSourcePreview(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns,
                                      int MaxRows)
{
    QList<QVariantList> Rows;
    ReadSourceBlocks(
        File, Table, Columns,
        [&](QByteArray Block, qint64) {
            TImportBlockReader R(Block);
            for (int Row = 0; Row < R.Rows(); ++Row) {
                QVariantList Values;
                for (int C = 0; C < R.Columns(); ++C) {
                    const TImportValue V = R.Next();
                    switch (V.Tag) {
                    case 'i': Values << QVariant(V.Int); break;
                    case 'd': Values << QVariant(V.Real); break;
                    case 's': Values << QVariant(V.Text()); break;
                    case 'b': Values << QVariant(V.Bytes()); break;
                    default: Values << QVariant(); break;
                    }
                }
                Rows << Values;
            }
            return false; // the first block holds them all
        },
        MaxRows);
    return Rows;
}

TSourceBlockPipe::TSourceBlockPipe(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns,
                                   std::function<void(qint64)> OnRead)
    : FOnRead(std::move(OnRead))
{
    // The thread keeps its own copies of the arguments, so the caller's may go away. An exception
    // must not leave the thread function, so it is caught here and handed over through Close, for
    // Take to rethrow.
    FReader.reset(QThread::create([this, File, Table, Columns] {
        std::exception_ptr Failure;
        try {
            ReadSourceBlocks(File, Table, Columns, [this](QByteArray Block, qint64 N) { return Push(std::move(Block), N); });
        } catch (...) {
            Failure = std::current_exception();
        }
        Close(Failure);
    }));
    FReader->start();
}

// The reader may be asleep in Push on a full queue; without the flag and the wake-up the wait
// would never end. The lock is released before waiting because Push needs it to see FStop.
TSourceBlockPipe::~TSourceBlockPipe()
{
    {
        QMutexLocker L(&FLock);
        FStop = true;
        FRoom.wakeAll();
    }
    FReader->wait();
}

// Runs on the reader thread and holds it back while MaxAhead blocks are queued, which bounds the
// memory used. False after a stop makes ReadSourceBlocks end early.
bool TSourceBlockPipe::Push(QByteArray Block, qint64 RowsRead)
{
    QMutexLocker L(&FLock);
    while (FBlocks.size() >= MaxAhead && !FStop)
        FRoom.wait(&FLock);
    if (FStop)
        return false;
    FBlocks.enqueue(std::move(Block));
    // RowsRead is a running total, while OnRead is given the increase: totals of 100 and then 250
    // report 150 for the second block.
    const qint64 New = RowsRead - FRowsRead;
    FRowsRead = RowsRead;
    L.unlock();
    Wake(New);
    return true;
}

// The flag and the failure are set under one lock, so Take sees both or neither. Waking with 0
// rows ends a wait without calling OnRead.
void TSourceBlockPipe::Close(std::exception_ptr Failure)
{
    {
        QMutexLocker L(&FLock);
        FClosed = true;
        FFailure = Failure;
    }
    Wake(0);
}

void TSourceBlockPipe::Wake(qint64 NewRows)
{
    // The call is queued to the thread of FContext, so OnRead and FWaiting are not touched by the
    // reader thread. Take changes FWaiting without the lock and must therefore run on that same
    // thread.
    QMetaObject::invokeMethod(&FContext, [this, NewRows] {
        if (FOnRead && NewRows > 0)
            FOnRead(NewRows);
        if (FWaiting)
            FWaiting->quit();
    }, Qt::QueuedConnection);
}

// True hands over the next block, false means the end. Queued blocks are delivered before the end
// is reported, so a read failure is thrown only after the rows read before it. While waiting,
// other events such as painting still run, but user input is held back.
bool TSourceBlockPipe::Take(QByteArray &Block)
{
    for (;;) {
        QEventLoop Loop;
        FWaiting = &Loop;
        {
            QMutexLocker L(&FLock);
            if (!FBlocks.isEmpty()) {
                Block = FBlocks.dequeue();
                // A place has become free, so a reader waiting in Push can go on.
                FRoom.wakeAll();
                FWaiting = nullptr;
                return true;
            }
            if (FClosed) {
                FWaiting = nullptr;
                if (FFailure)
                    std::rethrow_exception(FFailure);
                return false;
            }
        }
        // A block or the end posts the wake-up after it is queued, so it
        // reaches this loop even when it comes before the loop runs.
        Loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Loop is destroyed at the end of this pass, so a late wake-up must not find a pointer to
        // it. A wake-up for a block already taken merely causes another look at the queue.
        FWaiting = nullptr;
    }
}
