#pragma once
// The application server's dispatcher: it parses one request line, finds the
// method in its table, checks the session against the stored account and
// runs the method with the caller's rights. The methods live in the units of
// their concern (Sessions, Providers, Documents, SchemaMethods,
// SecurityTables); the transports hand it lines, from any number of threads
// at once (one call per connection at a time).
#include "Server/MethodTable.h"
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <vector>

class TDatabase;
class TSessionTable;
class TLoginThrottle;
class TImportTable;
class TCall;
class TSqliteDb;

// Limits of one server; set before serving.
struct TServerLimits {
    int StatementMs = 30000;                   // a client statement's time limit
    int BusyMs = 10000;                        // how long a change waits for the writer
    qint64 MaxReplyBytes = 256LL << 20;        // largest provider reply built
    qint64 MaxUploadBytes = 64LL << 20;        // largest stored document or picture value
    int MaxFileLists = 32;                     // file lists a session keeps ...
    qint64 MaxFileListBytes = 64LL << 20;      // ... and their bytes; the oldest go first
    int UserFailures = 5;                      // failed logins of one name before it is throttled
    int AddressFailures = 20;                  // ... of one peer address
    int MaxLoginDelayMs = 60000;               // longest wait a throttled name or address gets
    // What one account may hold, so no account takes the server from the
    // others (defaults far above what a site of 200 users uses).
    int MaxStatementChars = 1 << 20;           // a client statement or condition
    int MaxProviders = 256;                    // providers one session keeps
    int MaxSessionsPerAccount = 100;           // sessions of one account at once
    qint64 MaxAccountBytes = 256LL << 20;      // providers' statements and file lists of all its sessions
    int MaxAccountStatements = 8;              // calls of one account that run statements at once
    int MaxImportsPerAccount = 4;              // unfinished imports of one account
    qint64 MaxImportRows = 100000;             // rows one import call brings
};

// One line on the server's standard error, with the time (what the server
// leaves out or refuses without a client to tell).
void ServerTrace(const QString &Line);

// Where a line comes from, as the transport knows it.
struct TCallOrigin {
    QString PeerAddress;               // for login throttling and the log; empty: unknown
    quint64 Connection = 0;            // the connection's number; 0: none
    bool QuickLane = false;            // runs on a worker of the cheap calls (IsQuick)
    QString *AnonymousError = nullptr; // the connection's ErrorMessage for calls without a session
};

class THalveroServer {
public:
    using TEmit = std::function<void(const QByteArray &)>;
    static QString Version() { return QStringLiteral("1.0.63"); }

    explicit THalveroServer(const QString &DataDir);
    ~THalveroServer();
    // Opens the database; on first start creates it with the user "admin"
    // holding AdminPassword. True when it was created now.
    bool Open(const QString &AdminPassword);
    // Optional pass phrase of application-picture uploads; empty: not checked.
    void SetUploadPassPhrase(const QString &Phrase) { FUploadPass = Phrase; }
    QString UploadPassPhrase() const { return FUploadPass; }
    TServerLimits &Limits() { return FLimits; }

    // Handles one request line; Emit sends interim lines (callbacks) before
    // the reply, which is returned (without its newline). Safe to call from
    // several threads at once.
    QByteArray HandleLine(const QByteArray &Line, const TEmit &Emit);
    QByteArray HandleLine(const QByteArray &Line, const TEmit &Emit, const TCallOrigin &Origin);
    static QByteArray ErrorReply(const QJsonValue &Id, const QString &Text);
    // Quick: the request is one cheap call, one that runs no client
    // statement, takes no writer for long and never waits for a busy
    // session, so it may run where statements never hold the workers.
    // Account: the account of its session (0: none known).
    void Classify(const QByteArray &Request, bool &Quick, int &Account) const;

    QString DataDir() const { return FDataDir; }
    // For the method units.
    TDatabase &Db() { return *FDb; }
    TSessionTable &Sessions() { return *FSessions; }
    TLoginThrottle &Throttle() { return *FThrottle; }
    // Imports that run over several calls, by session.
    TImportTable &Imports() { return *FImports; }
    // A hash a failed lookup is checked against, so an unknown name costs
    // the same work as a wrong password.
    const QString &DummyHash() const { return FDummyHash; }
    // A connection closed: what lived only as long as it (imports) goes.
    void ConnectionClosed(quint64 Connection);
    // Makes the data folder and everything in it private to the server's user.
    void ProtectDataFiles();
    // Hands out the next record number of a table's column: at least Floor
    // (the column's largest stored number + 1) and above every number handed
    // out before, so two workstations adding at once never get the same one.
    qint64 ReserveNumber(const QString &Table, const QString &Column, qint64 Floor);

private:
    QString FDataDir;
    QString FUploadPass;
    QString FDummyHash;
    TServerLimits FLimits;
    TMethodTable FMethods;
    std::unique_ptr<TDatabase> FDb;
    std::unique_ptr<TSessionTable> FSessions;
    std::unique_ptr<TLoginThrottle> FThrottle;
    std::unique_ptr<TImportTable> FImports;
    // The group commit of changes (RunGrouped): calls waiting to be run by
    // the group's leader.
    friend void RunGrouped(TCall &C, const std::function<void(TSqliteDb &)> &Work);
    struct TGroupJob;
    std::mutex FGroupLock;
    std::condition_variable FGroupDone;
    bool FGroupRunning = false;
    std::vector<TGroupJob *> FGroupQueue;
    std::mutex FAnonLock;
    std::mutex FGateLock;
    QHash<int, int> FRunning; // calls of each account that run statements now
    std::mutex FNumberLock;
    QHash<QString, qint64> FNumbers; // "table.column" (lower case) -> last number handed out
    QString FAnonError; // ErrorMessage of calls without a session when the transport keeps none
};
