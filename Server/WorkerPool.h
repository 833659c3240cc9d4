#pragma once
// The threads that run calls. A worker that ran out of jobs watches for the
// next one for a short while before it sleeps, so a client calling in a
// quick loop is served without waking a thread each time.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    explicit TWorkerPool(int Threads);
    // Finishes the jobs already given, then stops the threads.
    ~TWorkerPool();
    void Run(std::function<void()> Job);

private:
    void Work();
    bool TakeLocked(std::function<void()> &Job);

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    std::atomic<int> FQueued{0};
    int FWatching = 0; // workers looking for a job without sleeping
    int FSleeping = 0;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};
