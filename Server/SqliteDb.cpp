/*
 * Runs SQL through the SQLite C interface and turns its failures into TServerError. A statement is
 * prepared on construction, bound, stepped with Next and read column by column while a row is
 * ready; its destructor finalizes it or hands it back to the connection. The connection shares its
 * kept statements through a hash keyed by the exact SQL text, and Open must succeed before
 * anything is run on it. Helpers at the end quote and check names.
 */
#include "Server/SqliteDb.h"
#include <sqlite3.h>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Points into a buffer local to Prepare, so it is valid only while sqlite3_prepare_v2 runs on this
// thread.
thread_local const char *GPreparing = nullptr;
}

const char *SqlBeingPrepared() { return GPreparing; }

TSqlStatement::TSqlStatement(sqlite3 *Db, const QString &Sql) : FDb(Db) { Prepare(Sql); }

TSqlStatement::TSqlStatement(const TSqliteDb &Db, const QString &Sql) : FDb(Db.Handle())
{
    FStmt = Db.TakeKept(Sql);
    if (!FStmt)
        Prepare(Sql);
    // From here the destructor gives the statement back instead of finalizing it, under the same
    // text that TakeKept looks up.
    FKeeper = &Db;
    FKey = Sql;
}

void TSqlStatement::Prepare(const QString &Sql)
{
    sqlite3 *Db = FDb;
    const QByteArray Utf8 = Sql.toUtf8();
    const char *Tail = nullptr;
    // A callback run during a prepare may itself prepare a statement on this thread; putting the
    // outer text back afterwards keeps SqlBeingPrepared right for the rest of the outer one.
    const char *Outer = GPreparing;
    GPreparing = Utf8.constData();
    const int Rc = sqlite3_prepare_v2(Db, Utf8.constData(), int(Utf8.size()), &FStmt, &Tail);
    GPreparing = Outer;
    if (Rc != SQLITE_OK) {
        // The message is copied first, since later calls on the connection may overwrite it.
        const QString Msg = QString::fromUtf8(sqlite3_errmsg(Db));
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        throw TServerError(Msg);
    }
    // Blank text or a lone comment prepares without error but yields no statement.
    if (!FStmt)
        throw TServerError(QStringLiteral("Empty statement"));
    if (Tail) {
        // "SELECT 1;;" leaves ";" and counts as one statement; "SELECT 1; SELECT 2" leaves "SELECT
        // 2" and sets the flag, as does a trailing comment.
        const QByteArray Rest = QByteArray(Tail).trimmed();
        FHasTail = !Rest.isEmpty() && Rest != ";";
    }
}

TSqlStatement::~TSqlStatement()
{
    // Without the reset a half-read query would keep its read lock, and without the clearing the
    // next user would inherit old values.
    if (FKeeper && FStmt) {
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
        FKeeper->GiveKept(FKey, FStmt);
    } else {
        sqlite3_finalize(FStmt);
    }
}

// Taking removes the entry, so a nested use of the same text finds null and prepares its own copy.
sqlite3_stmt *TSqliteDb::TakeKept(const QString &Sql) const { return FKept.take(Sql); }

void TSqliteDb::GiveKept(const QString &Sql, sqlite3_stmt *S) const
{
    // A second statement of the same text (one used inside another) goes.
    if (FKept.contains(Sql) || !FDb)
        sqlite3_finalize(S);
    else
        FKept.insert(Sql, S);
}

bool TSqlStatement::IsReadOnly() const { return sqlite3_stmt_readonly(FStmt) != 0; }

void TSqlStatement::Bind(int Index, const QVariant &Value)
{
    int Rc = SQLITE_OK;
    if (!Value.isValid() || Value.isNull()) {
        Rc = sqlite3_bind_null(FStmt, Index);
    } else {
        switch (Value.typeId()) {
        case QMetaType::Bool:
            Rc = sqlite3_bind_int(FStmt, Index, Value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::ULongLong:
            Rc = sqlite3_bind_int64(FStmt, Index, Value.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            Rc = sqlite3_bind_double(FStmt, Index, Value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray B = Value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because B is gone before the statement
            // is stepped.
            Rc = sqlite3_bind_blob64(FStmt, Index, B.constData(), sqlite3_uint64(B.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray T = Value.toString().toUtf8();
            Rc = sqlite3_bind_text64(FStmt, Index, T.constData(), sqlite3_uint64(T.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (Rc != SQLITE_OK)
        throw TServerError(QString::fromUtf8(sqlite3_errmsg(FDb)));
}

void TSqlStatement::BindAll(const QVariantList &Values)
{
    // SQLite treats an unbound parameter as NULL without complaint, so a short list has to be
    // caught here.
    if (Values.size() != ParamCount())
        throw TServerError(QStringLiteral("Wrong number of parameters"));
    for (int I = 0; I < Values.size(); ++I)
        Bind(I + 1, Values[I]);
}

// SQLite keeps the prefix as part of a parameter's name, so each is tried in turn; 0 means not
// found, as real indexes start at 1.
int TSqlStatement::ParamIndex(const QString &Name) const
{
    for (const char *Prefix : {":", "@", "$"}) {
        const int I = sqlite3_bind_parameter_index(FStmt, (QByteArray(Prefix) + Name.toUtf8()).constData());
        if (I > 0)
            return I;
    }
    return 0;
}

int TSqlStatement::ParamCount() const { return sqlite3_bind_parameter_count(FStmt); }

bool TSqlStatement::Next()
{
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW)
        return true;
    if (Rc == SQLITE_DONE)
        return false;
    // Extended result codes carry the primary code in the low byte: 517 & 0xff is 5, SQLITE_BUSY.
    if ((Rc & 0xff) == SQLITE_INTERRUPT)
        throw TServerError(QStringLiteral("The statement ran past the server's time limit and was stopped"));
    throw TServerError(QString::fromUtf8(sqlite3_errmsg(FDb)));
}

void TSqlStatement::Run()
{
    while (Next()) {
    }
}

void TSqlStatement::Reset()
{
    // A reset alone keeps the bound values, hence the second call.
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
}

int TSqlStatement::ColumnCount() const { return sqlite3_column_count(FStmt); }
QString TSqlStatement::ColumnName(int I) const { return QString::fromUtf8(sqlite3_column_name(FStmt, I)); }
// Null from SQLite, as for an expression like count(*), becomes an empty string here and in the
// origin lookups below.
QString TSqlStatement::DeclType(int I) const { return QString::fromUtf8(sqlite3_column_decltype(FStmt, I)); }
QString TSqlStatement::OriginTable(int I) const { return QString::fromUtf8(sqlite3_column_table_name(FStmt, I)); }
QString TSqlStatement::OriginColumn(int I) const { return QString::fromUtf8(sqlite3_column_origin_name(FStmt, I)); }
// Ask for the kind before reading the value in another type: after a conversion SQLite leaves the
// reported type undefined.
int TSqlStatement::ColumnKind(int I) const { return sqlite3_column_type(FStmt, I); }
bool TSqlStatement::IsNull(int I) const { return sqlite3_column_type(FStmt, I) == SQLITE_NULL; }
qint64 TSqlStatement::Int(int I) const { return sqlite3_column_int64(FStmt, I); }
double TSqlStatement::Double(int I) const { return sqlite3_column_double(FStmt, I); }

QString TSqlStatement::Text(int I) const
{
    // The text is fetched before its byte count, so the count is that of the UTF-8 form: 12.5
    // reads as "12.5", 4 bytes. NULL gives a null QString, empty text an empty one.
    const auto *P = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, I));
    return P ? QString::fromUtf8(P, sqlite3_column_bytes(FStmt, I)) : QString();
}

QByteArray TSqlStatement::Blob(int I) const
{
    // SQLite returns a null pointer for a zero-length blob too, so it reads the same as NULL; use
    // IsNull to tell them apart.
    const auto *P = static_cast<const char *>(sqlite3_column_blob(FStmt, I));
    return P ? QByteArray(P, sqlite3_column_bytes(FStmt, I)) : QByteArray();
}

QVariant TSqlStatement::Value(int I) const
{
    switch (sqlite3_column_type(FStmt, I)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(FStmt, I)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(FStmt, I));
    case SQLITE_TEXT: return QVariant(Text(I));
    case SQLITE_BLOB: return QVariant(Blob(I));
    default: return QVariant();
    }
}

TSqliteDb::~TSqliteDb() { Close(); }

void TSqliteDb::Open(const QString &Path, bool ReadOnly)
{
    Close();
    const int Flags = ReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(Path.toUtf8().constData(), &FDb, Flags, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message and must be closed.
        const QString Msg = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("Cannot open database");
        Close();
        throw TServerError(Msg);
    }
    sqlite3_busy_timeout(FDb, 5000);
    sqlite3_extended_result_codes(FDb, 1);
    if (ReadOnly) {
        // Belt and braces: a statement that would write is refused even if it
        // slipped past the checks made before it runs.
        ExecScript(QStringLiteral("PRAGMA query_only=1;"));
    } else {
        // WAL lets readers go on while one connection writes. Foreign keys are set per connection,
        // so this must run at each open.
        ExecScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"));
    }
}

void TSqliteDb::Close()
{
    // Kept statements go before the handle. One still in use keeps the connection alive inside
    // SQLite, and GiveKept finalizes it once FDb is null.
    for (sqlite3_stmt *S : std::as_const(FKept))
        sqlite3_finalize(S);
    FKept.clear();
    if (FDb)
        sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void TSqliteDb::ExecScript(const QString &Sql)
{
    char *Err = nullptr;
    if (sqlite3_exec(FDb, Sql.toUtf8().constData(), nullptr, nullptr, &Err) != SQLITE_OK) {
        const QString Msg = QString::fromUtf8(Err ? Err : "SQL error");
        sqlite3_free(Err);
        throw TServerError(Msg);
    }
}

int TSqliteDb::Exec(const QString &Sql, const QVariantList &Values)
{
    TSqlStatement S(FDb, Sql);
    if (S.HasTail())
        throw TServerError(QStringLiteral("Only one statement may be run at a time"));
    S.BindAll(Values);
    S.Run();
    // Counts rows the statement changed directly, not those changed by triggers or foreign key
    // actions.
    return sqlite3_changes(FDb);
}

QVariant TSqliteDb::Scalar(const QString &Sql, const QVariantList &Values)
{
    TSqlStatement S(FDb, Sql);
    S.BindAll(Values);
    // No row and a NULL value both come back as an invalid QVariant.
    return S.Next() ? S.Value(0) : QVariant();
}

// IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and not
// halfway through the work.
void TSqliteDb::Begin() { ExecScript(QStringLiteral("BEGIN IMMEDIATE")); }
void TSqliteDb::Commit() { ExecScript(QStringLiteral("COMMIT")); }
void TSqliteDb::Rollback()
{
    // SQLite ends a transaction by itself after some errors, so this checks first; it also ignores
    // the result, which lets error handlers call it without a second throw.
    if (InTransaction())
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}
bool TSqliteDb::InTransaction() const { return FDb && sqlite3_get_autocommit(FDb) == 0; }

QString TSqliteDb::TableName(const QString &Name) const
{
    TSqlStatement S(*this, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
    S.Bind(1, Name);
    return S.Next() ? S.Text(0) : QString();
}

bool TSqliteDb::TableExists(const QString &Name) const { return !TableName(Name).isEmpty(); }

QStringList TSqliteDb::Columns(const QString &Table) const
{
    QStringList Result;
    TSqlStatement S(FDb, QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main')"));
    S.Bind(1, Table);
    while (S.Next())
        Result << S.Text(0);
    return Result;
}

QString QuoteIdent(const QString &Name)
{
    QString N = Name;
    // Doubling keeps a quote inside the name: a"b becomes "a""b".
    N.replace(u'"', QStringLiteral("\"\""));
    return u'"' + N + u'"';
}

bool IsPlainName(const QString &Name)
{
    // Letters of any script, digits, "_" and blanks inside; no quotes,
    // brackets or punctuation that could change a statement.
    if (Name.trimmed().isEmpty() || Name.size() > 128 || Name != Name.trimmed())
        return false;
    // "Order 1" and "No#" pass, "a-b" does not. Characters stored as surrogate pairs are refused,
    // since each half is tested alone.
    for (QChar C : Name)
        if (!(C.isLetterOrNumber() || C == u'_' || C == u' ' || C == u'#'))
            return false;
    return true;
}
