#include "Server/WorkerPool.h"
#include <chrono>

namespace {
// How long a worker keeps watching: about one round trip of a client on
// the same machine.
constexpr auto WatchTime = std::chrono::microseconds(100);
}

TWorkerPool::TWorkerPool(int Threads)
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

void TWorkerPool::Run(std::function<void()> Job)
{
    bool Wake;
    {
        const std::lock_guard<std::mutex> L(FLock);
        FJobs.push_back(std::move(Job));
        ++FQueued;
        // A watching worker takes it; otherwise one is woken.
        Wake = FWatching < int(FJobs.size()) && FSleeping > 0;
    }
    if (Wake)
        FWake.notify_one();
}

bool TWorkerPool::TakeLocked(std::function<void()> &Job)
{
    if (FJobs.empty())
        return false;
    Job = std::move(FJobs.front());
    FJobs.pop_front();
    --FQueued;
    return true;
}

void TWorkerPool::Work()
{
    std::function<void()> Job;
    for (;;) {
        {
            std::unique_lock<std::mutex> L(FLock);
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
        Job();
        Job = nullptr;
    }
}
