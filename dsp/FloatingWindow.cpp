#include "dsp/FloatingWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
// At 75 % overlap four windows are open; a length that grows while windows
// are open can add a few more. The ring doubles if ever needed.
constexpr size_t kInitialSlots = 16;

// Sum of squares of the first r samples of a block, extended as r grows:
// every open window sums the block from its start, so one running sum
// serves them all with the same values as a sum per window.
class RunningSum
{
public:
    RunningSum(const float* block, const float* blockSums) : samples(block), sums(blockSums) {}
    float upTo(uint32_t r)
    {
        if (sums)
            return r > 0 ? sums[r - 1] : 0.0f;
        if (r < done)
            done = 0, sum = 0.0f;
        sum = CSingleChannelLKFS::sumOfSquares(static_cast<int32_t>(r - done), samples + done, sum);
        done = r;
        return sum;
    }

private:
    const float* samples;
    const float* sums; // the block's running sums, when the caller has them
    uint32_t done = 0;
    float sum = 0.0f;
};
} // namespace

CFloatingWindow::CFloatingWindow(uint32_t initialLength, float initialOverlap)
    : slots(kInitialSlots), length(initialLength)
{
    setOverlap(initialOverlap);
}

float CFloatingWindow::setOverlap(float fraction)
{
    const uint32_t len = length.load(relaxed);
    float h = std::ceil(static_cast<float>((1.0 - fraction) * len));
    // Out-of-range requests (beyond 100 %, NaN, or a length of 0) would give
    // a hop of 0 and a feed that never ends, or an unrepresentable one: the
    // hop stays between 1 sample and what 32 bits hold.
    if (!(h >= 1.0f))
        h = 1.0f;
    h = std::min(h, 4294967040.0f);
    const uint32_t newHop = static_cast<uint32_t>(h);
    const float achieved = 1.0f - static_cast<float>(newHop) / static_cast<float>(len);
    hop.store(newHop, relaxed);
    overlap.store(achieved, relaxed);
    return achieved;
}

PendingWindow& CFloatingWindow::openNewest(uint32_t L)
{
    if (count == slots.size())
    {
        // More windows open than ever before: grow once, oldest first.
        std::vector<PendingWindow> larger(slots.size() * 2);
        for (size_t i = 0; i < count; ++i)
            larger[i] = slots[(head + i) % slots.size()];
        slots.swap(larger);
        head = 0;
    }
    PendingWindow& window = slots[(head + count) % slots.size()];
    ++count;
    window.accumulator = CSingleChannelLKFS(L);
    return window;
}

void CFloatingWindow::feed(const float* samples, uint32_t n, uint32_t L, std::vector<float>& out, const float* sums)
{
    if (n == 0)
        return;
    L = std::max<uint32_t>(L, 1); // a window of no samples has no mean square
    const uint32_t startSeen = nextStart.load(relaxed);
    // 64-bit positions: a start plus a length can pass what 32 bits hold.
    uint64_t start = startSeen;

    // 1. Trim the windows that would end after a window of length L opened
    //    at `start` (the length has been shortened).
    if (count > 0)
    {
        const uint64_t limit = (start + L - 1) / n;
        while (count > 0 && (pendingAt(count - 1).remaining - 1) / n > limit)
            dropNewest();
    }
    // 2. Complete the windows that end in this block, oldest first, and
    // 3. continue the others. A window that ends here is completed even
    //    behind one that ends later (possible after the length shrank and
    //    the block size then fell): continuing it would run past its end.
    RunningSum running(samples, sums);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        PendingWindow& window = slots[(head + i) % slots.size()];
        CSingleChannelLKFS& accumulator = window.accumulator;
        if (window.remaining <= n)
        {
            accumulator.accumulated += accumulator.meanOf(running.upTo(window.remaining));
            out.push_back(accumulator.accumulated);
            continue;
        }
        accumulator.accumulated += accumulator.meanOf(running.upTo(n));
        window.remaining -= n;
        if (kept != i)
            slots[(head + kept) % slots.size()] = window;
        ++kept;
    }
    count = kept;
    // 4. Whole windows inside this block.
    const uint32_t step = std::max<uint32_t>(hop.load(relaxed), 1);
    const CSingleChannelLKFS whole(L);
    for (; start + L <= n; start += step)
        out.push_back(whole.meanSquare(L, samples + start));
    // 5. Windows that open here and end in a later block.
    for (; start < n; start += step)
    {
        PendingWindow& window = openNewest(L);
        window.accumulator.accumulated = window.accumulator.meanSquare(n - start, samples + start);
        window.remaining = static_cast<uint32_t>(L + start - n);
    }
    // 6. Positions count from the next block. A start the parameter thread
    //    wrote during this call wins over ours.
    uint32_t expected = startSeen;
    nextStart.compare_exchange_strong(expected, static_cast<uint32_t>(start - n), relaxed);
}
