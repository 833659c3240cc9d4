#pragma once
// What all connections share: the limits, the count of connections per
// client address, the budget of unfinished request bytes, the threads that
// move bytes (a few) and the pool of threads that run calls.
#include "Server/ServeLimits.h"
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include "Server/WorkerPool.h"
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class THalveroServer;
class QThread;
struct TCallOrigin;

class TDispatcher {
public:
    TDispatcher(THalveroServer *Server, const TServeLimits &Limits);
    ~TDispatcher();
    const TServeLimits &Limits() const { return FLimits; }

    // Takes a place for a connection from Address; the reason when none is left.
    QString Admit(const QHostAddress &Address);
    // The connection Id from Address ended.
    void Leave(const QHostAddress &Address, quint64 Id);

    // Bytes of unfinished requests: false (nothing taken) when the budget
    // would be passed.
    bool Reserve(qint64 Bytes);
    void Release(qint64 Bytes);
    qint64 Pending() const { return FPending.load(); }

    // The thread the next connection's bytes are moved on (round robin).
    QObject *NextIoContext();
    // Where a request runs: the quick lane (cheap calls, which so never
    // wait behind statements) or the statement lane, where at most
    // --max-account-calls calls of one account run at once and the others
    // wait their turn without holding a worker.
    struct TLane {
        bool Quick = false;
        int Account = 0; // 0: none known
        bool operator==(const TLane &) const = default;
    };
    TLane LaneOf(const QByteArray &Request) const;
    // Runs Job on a worker thread of its lane.
    void Run(std::function<void()> Job, const TLane &Lane);
    // One request line through the server; Emit gets the interim lines.
    QByteArray Call(const QByteArray &Line, const std::function<void(const QByteArray &)> &Emit, const TCallOrigin &Origin);

private:
    THalveroServer *FServer;
    TServeLimits FLimits;
    QMutex FCountLock;
    int FConnections = 0;
    QHash<QHostAddress, int> FPerAddress;
    std::atomic<qint64> FPending{0};
    std::vector<QThread *> FIoThreads;
    std::vector<QObject *> FIoContexts;
    std::atomic<unsigned> FNextIo{0};
    std::unique_ptr<TWorkerPool> FWorkers;
    std::unique_ptr<TWorkerPool> FQuick;
};
