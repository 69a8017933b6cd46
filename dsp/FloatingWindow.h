#pragma once

#include "dsp/SingleChannelLKFS.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// One open loudness window: its running mean square and the samples of it
// still to come, counted from the start of the next block to be fed.
struct PendingWindow
{
    CSingleChannelLKFS accumulator{0};
    uint32_t remaining = 0;
};

// Cuts the K-weighted measured channel into windows of `length` samples that
// start every `hop` samples, and yields the mean square of each window in
// the block in which it ends. Windows may overlap (up to 75 %) and may span
// any number of blocks.
//
// `length`, `hop`, `nextStart` and `overlap` are written by the parameter
// thread (the plug-in sets `length` and `nextStart` directly and calls
// setOverlap) while `feed` runs on the audio thread: each is one relaxed
// 32-bit atomic. `feed` reads `nextStart` once and writes it back at its end
// unless the parameter thread changed it meanwhile.
//
// The open windows live in a preallocated ring of slots instead of a queue of
// allocated accumulators: results are identical and the audio thread does
// not allocate unless more windows are open than ever before.
class CFloatingWindow
{
public:
    CFloatingWindow(uint32_t length, float initialOverlap);
    virtual ~CFloatingWindow() = default;

    // Sets `hop` and `overlap` for a requested overlap fraction (0 to 0.75)
    // and returns the achieved overlap, at most the request.
    float setOverlap(float fraction);

    // Consumes one K-weighted block of n samples; windows opening in it get
    // length L. Appends to `out` (caller-owned, reserved and cleared by the
    // caller) the mean square of every window that ends in this block, in
    // the order the windows end. `sums`, when given, holds the running sums
    // of squares of the block (CSingleChannelLKFS::StepsAndSums);
    // otherwise feed works them out.
    void feed(const float* samples, uint32_t n, uint32_t L, std::vector<float>& out, const float* sums = nullptr);

    uint32_t getLength() const { return length.load(std::memory_order_relaxed); }
    void setLength(uint32_t samples) { length.store(samples, std::memory_order_relaxed); }
    uint32_t getHop() const { return hop.load(std::memory_order_relaxed); }
    uint32_t getNextStart() const { return nextStart.load(std::memory_order_relaxed); }
    void setNextStart(uint32_t start) { nextStart.store(start, std::memory_order_relaxed); }
    float getOverlap() const { return overlap.load(std::memory_order_relaxed); }

    // Open windows, oldest first (audio thread or tests only).
    size_t pendingCount() const { return count; }
    const PendingWindow& pendingAt(size_t i) const { return slots[(head + i) % slots.size()]; }

private:
    PendingWindow& openNewest(uint32_t L);
    void dropNewest() { --count; }

    std::vector<PendingWindow> slots; // ring of open windows
    size_t head = 0;                  // slot of the oldest open window
    size_t count = 0;
    std::atomic<uint32_t> length;
    std::atomic<uint32_t> hop{0};
    std::atomic<uint32_t> nextStart{0};
    std::atomic<float> overlap{0.0f};
};
