#pragma once
// The server's connections to its database: one writer, taken by one call at
// a time, and a pool of read-only connections so reads of different clients
// run side by side (WAL lets them read while the writer writes).
#include "Server/SqliteDb.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class TDatabase {
public:
    explicit TDatabase(const QString &Path) : FPath(Path) {}
    // Opens the writer, creating the system tables on a new database; true then.
    bool Open(const QString &AdminPassword);
    std::unique_ptr<TSqliteDb> TakeReader();
    void GiveBack(std::unique_ptr<TSqliteDb> Db);
    // The writer, for Wait at most; false when another call kept it that long.
    // Calls get it in the order they asked, so one that gives it back and
    // asks again at once (an import between its slices) lets the others in.
    bool LockWriter(std::chrono::milliseconds Wait);
    void UnlockWriter();
    TSqliteDb &Writer() { return FWriter; }
    // Counts changes of the schema (tables made, dropped, renamed, altered),
    // so connections know when to bring their row views up to date.
    quint64 SchemaGeneration() const { return FSchemaGen.load(); }
    void SchemaChanged() { ++FSchemaGen; }

private:
    QString FPath;
    TSqliteDb FWriter;
    std::mutex FWriteLock;
    std::condition_variable FWriterFree;
    bool FWriterTaken = false;
    quint64 FNextTicket = 0;
    std::set<quint64> FWaiting; // tickets of the calls waiting for the writer
    std::mutex FPoolLock;
    std::vector<std::unique_ptr<TSqliteDb>> FIdle;
    std::atomic<quint64> FSchemaGen{1};
};
