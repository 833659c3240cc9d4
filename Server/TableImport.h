#pragma once
// Imports that run over several calls (BeginTableImport, AppendImportRows,
// FinishTableImport, CancelTableImport). The rows go into a staging table
// that only the importing session knows; finishing renames it to the new
// table's name. Staging tables of imports that failed, were cancelled or
// whose session ended are dropped, so nothing half-made ever carries a user
// table's name and a retry starts clean.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class TSqliteDb;
struct TTableImport;

class TImportTable {
public:
    TImportTable();
    ~TImportTable();
    // Keeps Import for the session, made on the connection Connection by
    // the account Account; returns its id. Refuses an account's import past
    // PerAccount, any past the server's 64 and a table another import is
    // making.
    QString Add(const std::shared_ptr<TTableImport> &Import, const QString &Session, int Account, quint64 Connection,
                int PerAccount);
    // The session's import Id; none for an unknown id or another session's.
    std::shared_ptr<TTableImport> Find(const QString &Id, const QString &Session);
    // Forgets the import; with Drop its staging table goes too.
    void Remove(const QString &Id, bool Drop);
    // Every import of an ended session is dropped.
    void EndSession(const QString &Session);
    // Every import made on a connection that closed is dropped (its slot is
    // free at once, not when the session ends).
    void EndConnection(quint64 Connection);
    // A staging table to drop when the writer is next taken.
    void Abandon(const QString &Staging);
    // A name for a new staging table.
    QString NewStagingName();
    // Drops the staging tables of abandoned imports (on the writer, outside
    // any transaction).
    void DropAbandoned(TSqliteDb &Writer);

private:
    struct TEntry {
        QString Session;
        int Account = 0;
        quint64 Connection = 0;
        std::shared_ptr<TTableImport> Import;
    };
    // Forgets (and drops later) every import Ends is true for.
    void EndWhere(const std::function<bool(const TEntry &)> &Ends);
    std::mutex FLock;
    QHash<QString, TEntry> FImports;
    QStringList FAbandoned;
    qint64 FNext = 0;
};

// Drops every staging table a previous run of the server left behind.
void DropStagingTables(TSqliteDb &Writer);
// True for the name of a staging table (no client statement reads or writes
// those, nor names them).
bool IsStagingTable(const char *Name);
