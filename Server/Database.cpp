/*
 * Hands out database connections: one writer under a timed, first-come lock, and readers from a
 * pool that grows on demand. Open has to finish before either is used, because it prepares the
 * schema they work on. A reader belongs to its caller between TakeReader and GiveBack.
 */
#include "Server/Database.h"
#include "Server/Access.h"
#include "Server/ProgramLists.h"
#include "Server/Schema.h"
#include "Server/SecurityTables.h"

bool TDatabase::Open(const QString &AdminPassword)
{
    FWriter.Open(FPath, false);
    const bool Created = CreateSystemSchema(FWriter, AdminPassword);
    InstallListFunctions(FWriter);
    EnsureListRules(FWriter);
    EnsureUsedIds(FWriter);
    InstallGuards(FWriter);
    return Created;
}

std::unique_ptr<TSqliteDb> TDatabase::TakeReader()
{
    {
        std::lock_guard<std::mutex> L(FPoolLock);
        if (!FIdle.empty()) {
            std::unique_ptr<TSqliteDb> Db = std::move(FIdle.back());
            FIdle.pop_back();
            return Db;
        }
    }
    auto Db = std::make_unique<TSqliteDb>();
    Db->Open(FPath, true);
    InstallListFunctions(*Db);
    InstallGuards(*Db);
    return Db;
}

void TDatabase::GiveBack(std::unique_ptr<TSqliteDb> Db)
{
    // Access points into the call that used this connection, so it must not outlive that call in
    // the pool.
    Db->Access = nullptr;
    std::lock_guard<std::mutex> L(FPoolLock);
    FIdle.push_back(std::move(Db));
}

bool TDatabase::LockWriter(std::chrono::milliseconds Wait)
{
    std::unique_lock<std::mutex> L(FWriteLock);
    const quint64 Ticket = FNextTicket++;
    FWaiting.insert(Ticket);
    // With tickets 5 and 6 waiting, 6 sleeps on even when the writer is free, until 5 takes it or
    // times out.
    const bool Got = FWriterFree.wait_for(L, Wait, [&] { return !FWriterTaken && *FWaiting.begin() == Ticket; });
    FWaiting.erase(Ticket);
    if (Got)
        FWriterTaken = true;
    else
        FWriterFree.notify_all(); // the next in line may be this one's follower
    return Got;
}

void TDatabase::UnlockWriter()
{
    {
        std::lock_guard<std::mutex> L(FWriteLock);
        FWriterTaken = false;
    }
    FWriterFree.notify_all();
}
