// run() must not allocate, also while the host moves every control input:
// this executable replaces the global allocation functions with counting ones
// and exports them, so that the module loaded at run time allocates through
// them too.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "tests/platform/lv2/Lv2TestHost.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void release(void* p)
{
    if (p && counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }

namespace {

TEST(Lv2Allocation, runAllocatesNothingWhileEveryInputMoves)
{
    CLv2TestHost host(48000.0);
    const int frames = 512;
    auto play = [&](int runs) {
        for (int r = 0; r < runs; ++r) {
            for (int i = 0; i < frames; ++i)
                host.in(0)[i] = host.in(1)[i] = float(0.3 * std::sin(0.05 * (r * frames + i)));
            const bool odd = r % 2;
            host.control("attack") = odd ? 10.0f : 20.0f;
            host.control("release") = odd ? 50.0f : 500.0f;
            host.control("gain") = odd ? 3.0f : 9.0f;
            host.control("precision") = odd ? 0.25f : 0.75f;
            host.control("window_length") = odd ? 100.0f : 400.0f;
            host.control("overlap") = odd ? 25.0f : 75.0f;
            host.run(frames);
        }
    };
    play(4); // the effect sizes its storage in its first blocks
    allocations = 0;
    counting = true;
    play(200);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

} // namespace
