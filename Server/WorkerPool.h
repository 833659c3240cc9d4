#pragma once
// The threads that run calls. A worker that ran out of jobs watches for the
// next one for a short while before it sleeps, so a client calling in a
// quick loop is served without waking a thread each time. Jobs may carry a
// key (an account): at most PerKey jobs of one key run at once, and the
// others wait in the queue without holding a thread, while jobs of other
// keys pass them.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class TWorkerPool {
public:
    // PerKey 0: no bound per key.
    explicit TWorkerPool(int Threads, int PerKey = 0);
    // Finishes the jobs already given, then stops the threads.
    ~TWorkerPool();
    // Key 0 is bound by nothing.
    void Run(std::function<void()> Job, int Key = 0);

private:
    void Work();
    struct TJob {
        std::function<void()> Fn;
        int Key = 0;
    };
    bool TakeLocked(TJob &Job);

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TJob> FJobs;
    int FPerKey = 0;
    std::unordered_map<int, int> FRunning; // jobs of each key that run now
    std::atomic<int> FQueued{0};
    int FWatching = 0; // workers looking for a job without sleeping
    int FSleeping = 0;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};
