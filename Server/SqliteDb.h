#pragma once
// Thin layer over the SQLite C interface. The server needs what Qt's SQL
// module does not expose: declared column types, a statement's origin table
// and column, whether a statement is read-only, and whether text follows the
// first statement.
#include <QString>
#include <QVariant>
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <stdexcept>

struct sqlite3;
struct TAccess;
struct sqlite3_stmt;

// A failure inside the server's own work; its text goes to ErrorMessage.
class TServerError : public std::runtime_error {
public:
    explicit TServerError(const QString &Text) : std::runtime_error(Text.toStdString()), FText(Text) {}
    const QString &Text() const { return FText; }
private:
    QString FText;
};

class TSqliteDb;

class TSqlStatement {
public:
    TSqlStatement(sqlite3 *Db, const QString &Sql);
    // A statement of the server's own that Db keeps prepared between uses
    // (the calls every request makes); given back reset when this ends.
    TSqlStatement(const TSqliteDb &Db, const QString &Sql);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement &) = delete;
    TSqlStatement &operator=(const TSqlStatement &) = delete;

    bool HasTail() const { return FHasTail; }
    bool IsReadOnly() const;
    void Bind(int Index, const QVariant &Value); // 1-based
    void BindAll(const QVariantList &Values);
    int ParamIndex(const QString &Name) const;
    int ParamCount() const;
    bool Next();          // true while a row is ready; throws on error
    void Run();           // steps to the end
    void Reset();
    int ColumnCount() const;
    QString ColumnName(int I) const;
    QString DeclType(int I) const;
    QString OriginTable(int I) const;
    QString OriginColumn(int I) const;
    int ColumnKind(int I) const; // SQLITE_INTEGER ... for the current row
    QVariant Value(int I) const;
    qint64 Int(int I) const;
    double Double(int I) const;
    QString Text(int I) const;
    QByteArray Blob(int I) const;
    bool IsNull(int I) const;
    sqlite3_stmt *Handle() const { return FStmt; }

private:
    void Prepare(const QString &Sql);
    sqlite3 *FDb = nullptr;
    sqlite3_stmt *FStmt = nullptr;
    bool FHasTail = false;
    const TSqliteDb *FKeeper = nullptr;
    QString FKey;
};

class TSqliteDb {
public:
    TSqliteDb() = default;
    TSqliteDb(const TSqliteDb &) = delete;
    TSqliteDb &operator=(const TSqliteDb &) = delete;
    ~TSqliteDb();
    void Open(const QString &Path, bool ReadOnly);
    void Close();
    sqlite3 *Handle() const { return FDb; }
    // Runs a script of statements (internal DDL only, never client text).
    void ExecScript(const QString &Sql);
    // One statement with bound values; returns the rows it changed.
    int Exec(const QString &Sql, const QVariantList &Values = {});
    QVariant Scalar(const QString &Sql, const QVariantList &Values = {});
    void Begin();
    void Commit();
    void Rollback();
    bool TableExists(const QString &Name) const;
    // The stored spelling of a table name, looked up without regard to case;
    // empty when there is no such table.
    QString TableName(const QString &Name) const;
    QStringList Columns(const QString &Table) const;
    bool InTransaction() const;

    // Statements kept prepared (TSqlStatement's second constructor): one
    // taken out is not handed out again until it is given back.
    sqlite3_stmt *TakeKept(const QString &Sql) const;
    void GiveKept(const QString &Sql, sqlite3_stmt *S) const;

    // The rights of the call using this connection (see Access.h); none
    // while the connection is idle or does the server's own work.
    TAccess *Access = nullptr;
    // The user tables whose rows are read through the connection's views
    // (lower-case names), as of the schema generation ScopedGeneration.
    QSet<QByteArray> RowScoped;
    quint64 ScopedGeneration = 0;

private:
    sqlite3 *FDb = nullptr;
    mutable QHash<QString, sqlite3_stmt *> FKept;
};

// The text a TSqlStatement of this thread is preparing (null otherwise),
// for the authorizer, which SQLite calls while it prepares.
const char *SqlBeingPrepared();

QString QuoteIdent(const QString &Name);
// True for a plain name usable as a table or column name.
bool IsPlainName(const QString &Name);
