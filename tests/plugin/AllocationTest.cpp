// The audio pass must not allocate in steady state: this executable replaces
// the global allocation functions with counting ones and counts only while
// processReplacing runs, after a first block of the same size.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "tests/plugin/TestHost.h"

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

namespace {

// Allocations and frees made while processing `blocks` blocks of `frames`.
long countWhileProcessing(TestHost& host, int frames, int blocks, bool nanInput = false)
{
    auto left = noise(0.5, size_t(frames), 21), right = noise(0.5, size_t(frames), 22);
    if (nanInput)
        left[size_t(frames) / 2] = NAN;
    std::vector<float> outLeft(left.size()), outRight(left.size());
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    allocations = 0;
    counting = true;
    for (int b = 0; b < blocks; ++b)
        host.effect()->processReplacing(host.effect(), in, out, frames);
    counting = false;
    return allocations.load();
}

struct Setting {
    const char* name;
    void (*apply)(TestHost&);
};

const Setting kSettings[] = {
    {"rms", [](TestHost&) {}},
    {"peak", [](TestHost& h) { h.plugin().selectPeakDetector(); }},
    {"bypass", [](TestHost& h) { h.plugin().setBypass(true); }},
    {"shortest windows at 75 %", [](TestHost& h) {
         h.setParameter(kWindowLength, 0.0f);
         h.setParameter(kWindowOverlap, 1.0f);
     }},
    {"long windows at 75 %", [](TestHost& h) {
         h.setParameter(kWindowLength, 1.0f);
         h.setParameter(kWindowOverlap, 1.0f);
     }},
};

TEST(RealTime, noAllocationAfterTheFirstBlockOfASize)
{
    for (int frames : {64, 512, 4096}) {
        for (const Setting& s : kSettings) {
            for (bool nanInput : {false, true}) {
                TestHost host;
                s.apply(host);
                countWhileProcessing(host, frames, 1, nanInput);
                EXPECT_EQ(countWhileProcessing(host, frames, 300, nanInput), 0)
                    << frames << " frames, " << s.name << (nanInput ? ", NaN input" : "");
                EXPECT_GT(host.plugin().getParameter(kTruePeak), 0.0f); // the meters kept measuring
            }
        }
    }
}

TEST(RealTime, aLargerBlockGrowsTheBuffersOnce)
{
    TestHost host; // announces 512
    countWhileProcessing(host, 512, 1);
    EXPECT_GT(countWhileProcessing(host, 8192, 1), 0);
    EXPECT_EQ(countWhileProcessing(host, 8192, 20), 0);
    EXPECT_EQ(countWhileProcessing(host, 512, 20), 0);
}

TEST(RealTime, aRateToldWhileProcessingRunsAllocatesNothingOnTheAudioThread)
{
    TestHost host; // 48 kHz, processing on
    countWhileProcessing(host, 512, 1);
    // Lower rates oversample the true peak more than the buffers were sized for.
    for (float rate : {22050.0f, 8000.0f, 96000.0f, 44100.0f, 192000.0f}) {
        host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(countWhileProcessing(host, 512, 20), 0) << rate;
    }
}

TEST(RealTime, doublePrecisionBlocksDoNotAllocateEither)
{
    TestHost host;
    std::vector<double> buffers[4];
    for (auto& b : buffers)
        b.assign(512, 0.25);
    double* in[2] = {buffers[0].data(), buffers[1].data()};
    double* out[2] = {buffers[2].data(), buffers[3].data()};
    host.effect()->processDoubleReplacing(host.effect(), in, out, 512);
    allocations = 0;
    counting = true;
    for (int b = 0; b < 100; ++b)
        host.effect()->processDoubleReplacing(host.effect(), in, out, 512);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

} // namespace
