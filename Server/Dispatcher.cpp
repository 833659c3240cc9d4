/*
 * Shares the server's threads and limits among connections. A connection is counted by Admit, its
 * bytes are moved on one of the io threads, and its requests are sorted by LaneOf into one of two
 * worker pools, where Run executes them and Call passes the line to the server. Each successful
 * Admit needs one Leave, and each successful Reserve a Release of the same size.
 */
#include "Server/Dispatcher.h"
#include "Server/HalveroServer.h"
#include <QThread>

TDispatcher::TDispatcher(THalveroServer *Server, const TServeLimits &Limits) : FServer(Server), FLimits(Limits)
{
    const int Cores = qMax(1, QThread::idealThreadCount());
    // Without a setting, a quarter of the cores: 10 cores give 2 threads, 2 cores give 1, 64 cores
    // give 4.
    const int Io = FLimits.IoThreads > 0 ? FLimits.IoThreads : qBound(1, Cores / 4, 4);
    for (int I = 0; I < Io; ++I) {
        auto *T = new QThread;
        T->setObjectName(QStringLiteral("io%1").arg(I));
        auto *Ctx = new QObject;
        Ctx->moveToThread(T);
        T->start();
        FIoThreads.push_back(T);
        FIoContexts.push_back(Ctx);
    }
    // Workers stay for the server's life: each may keep database connections of its own.
    FWorkers = std::make_unique<TWorkerPool>(FLimits.Workers > 0 ? FLimits.Workers : qMax(4, Cores),
                                             Server->Limits().MaxAccountStatements);
    FQuick = std::make_unique<TWorkerPool>(FLimits.QuickWorkers > 0 ? FLimits.QuickWorkers : qMax(4, Cores));
}

TDispatcher::~TDispatcher()
{
    // Calls finish first (their replies still find their connections), then
    // the connections go with the threads that own them.
    FWorkers.reset();
    FQuick.reset();
    for (size_t I = 0; I < FIoThreads.size(); ++I) {
        QObject *Ctx = FIoContexts[I];
        // The context is deleted on its own thread while that thread's event loop still runs.
        // After quit() the queued call would never be served and this wait would not end.
        QMetaObject::invokeMethod(Ctx, [Ctx] { delete Ctx; }, Qt::BlockingQueuedConnection);
        FIoThreads[I]->quit();
        FIoThreads[I]->wait();
        delete FIoThreads[I];
    }
}

QString TDispatcher::Admit(const QHostAddress &Address)
{
    QMutexLocker Lock(&FCountLock);
    if (FConnections >= FLimits.MaxConnections)
        return QStringLiteral("Server busy: too many connections");
    int &Mine = FPerAddress[Address];
    if (Mine >= FLimits.MaxPerAddress) {
        // The lookup above inserted a zero entry for a new address; it goes again, so refused
        // addresses do not fill the table.
        if (Mine == 0)
            FPerAddress.remove(Address);
        return QStringLiteral("Server busy: too many connections from your address");
    }
    ++Mine;
    ++FConnections;
    return QString();
}

void TDispatcher::Leave(const QHostAddress &Address, quint64 Id)
{
    FServer->ConnectionClosed(Id);
    QMutexLocker Lock(&FCountLock);
    --FConnections;
    const auto It = FPerAddress.find(Address);
    if (It != FPerAddress.end() && --*It <= 0)
        FPerAddress.erase(It);
}

bool TDispatcher::Reserve(qint64 Bytes)
{
    qint64 Now = FPending.load();
    do {
        // A failed exchange reloads Now, so the budget is tested again with the current sum. With
        // a budget of 100 and 90 pending, 10 more fit and 11 do not.
        if (Now + Bytes > FLimits.PendingBudget)
            return false;
    } while (!FPending.compare_exchange_weak(Now, Now + Bytes));
    return true;
}

void TDispatcher::Release(qint64 Bytes) { FPending -= Bytes; }

QObject *TDispatcher::NextIoContext() { return FIoContexts[FNextIo++ % FIoContexts.size()]; }

void TDispatcher::Run(std::function<void()> Job, const TLane &Lane)
{
    if (Lane.Quick)
        FQuick->Run(std::move(Job));
    else
        FWorkers->Run(std::move(Job), Lane.Account);
}

TDispatcher::TLane TDispatcher::LaneOf(const QByteArray &Request) const
{
    TLane L;
    FServer->Classify(Request, L.Quick, L.Account);
    return L;
}

QByteArray TDispatcher::Call(const QByteArray &Line, const std::function<void(const QByteArray &)> &Emit, const TCallOrigin &Origin)
{
    return FServer->HandleLine(Line, Emit, Origin);
}
