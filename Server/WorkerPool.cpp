#include "Server/WorkerPool.h"
#include <chrono>

namespace {
// How long a worker keeps watching: about one round trip of a client on
// the same machine.
constexpr auto WatchTime = std::chrono::microseconds(100);
}

TWorkerPool::TWorkerPool(int Threads, int PerKey) : FPerKey(PerKey)
{
    for (int I = 0; I < Threads; ++I)
        FThreads.emplace_back([this] { Work(); });
}

TWorkerPool::~TWorkerPool()
{
    {
        const std::lock_guard<std::mutex> L(FLock);
        FStop = true;
    }
    FWake.notify_all();
    for (std::thread &T : FThreads)
        T.join();
}

void TWorkerPool::Run(std::function<void()> Job, int Key)
{
    bool Wake;
    {
        const std::lock_guard<std::mutex> L(FLock);
        FJobs.push_back(TJob{std::move(Job), FPerKey > 0 ? Key : 0});
        ++FQueued;
        // A watching worker takes it; otherwise one is woken.
        Wake = FWatching < int(FJobs.size()) && FSleeping > 0;
    }
    if (Wake)
        FWake.notify_one();
}

bool TWorkerPool::TakeLocked(TJob &Job)
{
    // The oldest job whose key has a place left.
    for (auto It = FJobs.begin(); It != FJobs.end(); ++It) {
        if (It->Key != 0) {
            const auto R = FRunning.find(It->Key);
            if (R != FRunning.end() && R->second >= FPerKey)
                continue;
        }
        Job = std::move(*It);
        FJobs.erase(It);
        --FQueued;
        if (Job.Key != 0)
            ++FRunning[Job.Key];
        return true;
    }
    return false;
}

void TWorkerPool::Work()
{
    TJob Job;
    for (;;) {
        {
            std::unique_lock<std::mutex> L(FLock);
            if (Job.Key != 0) {
                // The finished job's place goes to a job of its key waiting.
                if (--FRunning[Job.Key] <= 0)
                    FRunning.erase(Job.Key);
                Job.Key = 0;
                if (FQueued.load() > 0)
                    FWake.notify_one();
            }
            if (!TakeLocked(Job)) {
                if (FStop)
                    return;
                ++FWatching;
                L.unlock();
                const auto Until = std::chrono::steady_clock::now() + WatchTime;
                while (FQueued.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < Until)
                    std::this_thread::yield();
                L.lock();
                --FWatching;
                while (!TakeLocked(Job)) {
                    if (FStop)
                        return;
                    ++FSleeping;
                    FWake.wait(L);
                    --FSleeping;
                }
            }
        }
        Job.Fn();
        Job.Fn = nullptr;
    }
}
