#include "tests/plugin/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {
std::atomic<bool> counting{false};
std::atomic<bool> oneThread{false};
std::atomic<std::thread::id> countedThread{};

bool counted()
{
    return counting.load(std::memory_order_relaxed) &&
           (!oneThread.load(std::memory_order_relaxed) ||
            countedThread.load(std::memory_order_relaxed) == std::this_thread::get_id());
}
std::atomic<long> allocations{0};

void* allocate(size_t size)
{
    if (counted())
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void release(void* p)
{
    if (p && counted())
        allocations.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace

void startCountingAllocations(bool onThisThreadOnly)
{
    allocations = 0;
    countedThread = std::this_thread::get_id();
    oneThread = onThisThreadOnly;
    counting = true;
}

long stopCountingAllocations()
{
    counting = false;
    return allocations.load();
}

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
