/*
 * Keeps one process-wide thread count, 0 standing for the hardware default.
 */
#include "Platform/Imaging/ImageOpsThreads.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {
std::atomic<int> GThreads{0};

int DefaultThreads()
{
    // hardware_concurrency may return 0 when unknown; that becomes 1.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}
} // namespace

int PixelOpThreads()
{
    const int N = GThreads.load(std::memory_order_relaxed);
    return N > 0 ? N : DefaultThreads();
}

void SetPixelOpThreads(int N)
{
    // 100 is stored as 64, -3 as 0.
    GThreads.store(N < 1 ? 0 : std::min(N, 64), std::memory_order_relaxed);
}
