#pragma once
// Sessions and login: the table of open sessions (shared by every worker
// thread) and the throttle of failed logins.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct TProvider {
    QString BaseSql;   // the client's statement, or the server's own base
    QString Tail;      // filter set by SetProviderParams
    QVariantList Bound; // values of a server-built statement's ?1, ?2 ...
    bool Sealed = false; // built and scoped by the server: no tail, no client parameters
};

struct TSession {
    QString Token;
    int UserId = 0;
    QString UserName;
    QString LastError;
    QHash<QString, TProvider> Providers; // by upper-cased name
    QMap<int, QByteArray> FileLists;
    qint64 FileListBytes = 0;
    int NextList = 1;
    // Record pictures this session checked in, which it may still take back
    // when the record that was to name them could not be saved.
    QSet<QString> CheckedInDocs;
    // Cards this session counted, with their log rows, which it may take
    // back when the document did not leave after all (a file that could
    // not be written, a printer that failed). The last few only.
    struct TCountedCard {
        int TableId = 0;
        double Key = 0;
        qint64 LogRow = 0;
    };
    QList<TCountedCard> CountedCards;
    std::atomic<qint64> LastUsed{0}; // msecs since epoch of the last call (read by Prune without the session's lock)
    // The account as it stood at login: when the stored row differs the
    // session ends.
    int ParentId = 0;
    QString PassHash;
    int Features = 0;
    int OpTable = 0;
    // One call of a session at a time.
    std::timed_mutex Busy;
    // Bytes the session keeps between calls (providers' statements, file
    // lists), counted against its account's bound.
    std::atomic<qint64> Held{0};
};

class TSessionTable {
public:
    std::shared_ptr<TSession> Find(const QString &Token);
    void Add(const std::shared_ptr<TSession> &S);
    void Remove(const QString &Token);
    // Forgets sessions idle longer than IdleMs.
    void Prune(qint64 IdleMs);
    // The sessions of an account, and the bytes they keep together.
    int CountOf(int UserId);
    qint64 BytesOf(int UserId);
    // Told the token of every session that ends (outside the table's lock).
    std::function<void(const QString &)> OnEnd;

private:
    std::mutex FLock;
    QHash<QString, std::shared_ptr<TSession>> FSessions;
};

// Failed logins per key (a user name or a peer address). After Limit
// failures a key waits before its next attempt, two seconds doubling up to
// MaxDelayMs; a quarter of an hour without failures forgets them.
class TLoginThrottle {
public:
    // Milliseconds the key must still wait; 0 when it may try.
    qint64 Wait(const QString &Key, int Limit, int MaxDelayMs);
    void Failed(const QString &Key);
    void Succeeded(const QString &Key);

private:
    struct TEntry {
        int Count = 0;
        qint64 Last = 0;
    };
    std::mutex FLock;
    QHash<QString, TEntry> FEntries;
};

// Ends the session when its account changed since login (deleted, expired,
// password, group or rights changed); fills the call's rights otherwise.
class TCall;
void CheckSession(TCall &C);
// Takes the account's present state into the session (after the session
// changed its own account).
void RefreshSession(TCall &C);
// Counts again what the call's session keeps (after it let something go).
void CountHeld(TCall &C);
// After the session took something more to keep: when its account now
// keeps more than the bound, Undo runs and the call fails with a clear error.
void KeepWithinAccount(TCall &C, const std::function<void()> &Undo);
