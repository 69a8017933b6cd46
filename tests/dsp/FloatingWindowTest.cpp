#include "dsp/FloatingWindow.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Feeds `signal` in blocks of the given sizes (cycled) with window length L.
// With `givenSums`, hands feed each block's running sums of squares.
std::vector<float> feedAll(CFloatingWindow& window, const std::vector<float>& signal, const std::vector<uint32_t>& sizes,
                           uint32_t L, bool givenSums = false)
{
    std::vector<float> out, sums;
    size_t at = 0;
    for (size_t b = 0; at < signal.size(); ++b)
    {
        const uint32_t n = std::min<uint32_t>(sizes[b % sizes.size()], static_cast<uint32_t>(signal.size() - at));
        sums.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            sums[i] = CSingleChannelLKFS::sumOfSquares(1, signal.data() + at + i, i > 0 ? sums[i - 1] : 0.0f);
        window.feed(signal.data() + at, n, L, out, givenSums ? sums.data() : nullptr);
        at += n;
    }
    return out;
}
} // namespace

TEST(LoudnessWindow, SetOverlapSnapsTheHopUpward)
{
    struct Case
    {
        uint32_t length;
        float request;
        uint32_t hop;
        float achieved;
    };
    const Case cases[] = {
        {14742, 0.75f, 3686, 0.7499661f}, {14742, 0.0f, 14742, 0.0f}, {64, 0.75f, 16, 0.75f},
        // Requests outside 0..0.75 keep a hop of at least one sample.
        {64, 1.0f, 1, 0.984375f},         {64, NAN, 1, 0.984375f},
    };
    for (const Case& c : cases)
    {
        CFloatingWindow window(c.length, 0.0f);
        EXPECT_EQ(window.setOverlap(c.request), c.achieved) << c.length << " at " << c.request;
        EXPECT_EQ(window.getHop(), c.hop);
        EXPECT_EQ(window.getOverlap(), c.achieved);
    }
}

TEST(LoudnessWindow, LongWindowWithoutOverlapEndsInBlock29)
{
    CFloatingWindow window(14742, 0.0f);
    const std::vector<float> block(512, 0.5f);
    std::vector<float> out;
    window.feed(block.data(), 512, 14742, out);
    ASSERT_EQ(window.pendingCount(), 1u);
    EXPECT_EQ(window.pendingAt(0).remaining, 14230u);
    for (int b = 2; b <= 28; ++b)
        window.feed(block.data(), 512, 14742, out);
    EXPECT_TRUE(out.empty());
    window.feed(block.data(), 512, 14742, out); // block 29 adds its first 406 samples
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], 0.25f, 1e-6f);
    ASSERT_EQ(window.pendingCount(), 1u);
    EXPECT_EQ(window.pendingAt(0).remaining, 14636u);
    EXPECT_EQ(window.getNextStart(), 14742u - 106u);
}

TEST(LoudnessWindow, ShortOverlappingWindowsInsideOneBlock)
{
    CFloatingWindow window(64, 0.75f);
    ASSERT_EQ(window.getHop(), 16u);
    std::vector<float> block(512);
    for (int i = 0; i < 512; ++i)
        block[i] = static_cast<float>(i % 7) * 0.1f;
    std::vector<float> out;
    window.feed(block.data(), 512, 64, out);
    ASSERT_EQ(out.size(), 29u);
    EXPECT_EQ(out[28], CSingleChannelLKFS(64).meanSquare(64, block.data() + 448));
    ASSERT_EQ(window.pendingCount(), 3u);
    EXPECT_EQ(window.pendingAt(0).remaining, 16u);
    EXPECT_EQ(window.pendingAt(1).remaining, 32u);
    EXPECT_EQ(window.pendingAt(2).remaining, 48u);
    EXPECT_EQ(window.getNextStart(), 0u);

    // The next block completes those three first, oldest first.
    out.clear();
    window.feed(block.data(), 512, 64, out);
    ASSERT_EQ(out.size(), 32u);
    const CSingleChannelLKFS acc(64);
    const float window464 = acc.meanSquare(48, block.data() + 464) + acc.meanSquare(16, block.data());
    EXPECT_EQ(out[0], window464);
}

TEST(LoudnessWindow, ConstantSignalGivesTheSameMeanSquareWhateverTheSplit)
{
    const std::vector<float> signal(100000, 0.5f);
    const std::vector<std::vector<uint32_t>> splits = {{512}, {1}, {7, 4096, 33}, {14742}, {20000, 3}};
    for (float overlap : {0.0f, 0.75f, 0.5f})
        for (const auto& sizes : splits)
        {
            CFloatingWindow window(14742, overlap);
            const std::vector<float> out = feedAll(window, signal, sizes, 14742);
            const size_t windows = (100000 - 14742) / window.getHop() + 1;
            ASSERT_EQ(out.size(), windows) << "overlap " << overlap << ", first block " << sizes[0];
            // Blocks of one sample add 14742 pieces, each rounded in
            // single precision.
            for (float q : out)
                ASSERT_NEAR(q, 0.25f, 2e-5f);
        }
}

TEST(LoudnessWindow, AnySplitGivesEveryWindowInOrder)
{
    // Seeded random signal and block sizes against a direct sum per window;
    // a hop of 1 % keeps about a hundred windows open, beyond the ring's
    // first size.
    const unsigned seed = 20261222;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> size(1, 3000);
    std::vector<float> signal(60000);
    for (float& x : signal)
        x = sample(random);
    std::vector<uint32_t> sizes(50);
    for (uint32_t& s : sizes)
        s = size(random);
    for (float overlap : {0.0f, 0.75f, 0.99f})
    {
        CFloatingWindow window(4800, overlap);
        const std::vector<float> out = feedAll(window, signal, sizes, 4800);
        CFloatingWindow givenSums(4800, overlap);
        ASSERT_EQ(feedAll(givenSums, signal, sizes, 4800, true), out) << "the block's running sums change nothing";
        const uint32_t hop = window.getHop();
        ASSERT_EQ(out.size(), (signal.size() - 4800) / hop + 1) << "seed " << seed;
        for (size_t k = 0; k < out.size(); ++k)
        {
            double sum = 0.0;
            for (size_t i = k * hop; i < k * hop + 4800; ++i)
                sum += double(signal[i]) * signal[i];
            ASSERT_NEAR(out[k], sum / 4800, 2e-5 * sum / 4800) << "window " << k << ", seed " << seed;
        }
    }
}

TEST(LoudnessWindow, ShorterLengthDropsWindowsThatWouldEndLate)
{
    CFloatingWindow window(14742, 0.75f);
    const std::vector<float> block(512, 0.5f);
    std::vector<float> out;
    for (int b = 0; b < 35; ++b)
        window.feed(block.data(), 512, 14742, out);
    size_t endingNext = 0;
    for (size_t i = 0; i < window.pendingCount(); ++i)
        endingNext += window.pendingAt(i).remaining <= 512 ? 1 : 0;
    ASSERT_EQ(endingNext, 1u) << "the scenario needs one window that ends in the next block";
    ASSERT_GT(window.pendingCount(), 1u);

    // What the plug-in does when the length parameter changes.
    window.setLength(64);
    window.setNextStart(0);
    window.setOverlap(0.75f);
    out.clear();
    window.feed(block.data(), 512, 64, out);
    ASSERT_EQ(out.size(), 1u + 29u);
    EXPECT_NEAR(out[0], 0.25f, 1e-6f);
    ASSERT_EQ(window.pendingCount(), 3u);
    EXPECT_EQ(window.pendingAt(0).remaining, 16u);
}

TEST(LoudnessWindow, LongerLengthLetsOpenWindowsFinishWithTheirOwn)
{
    CFloatingWindow window(1000, 0.0f);
    std::vector<float> block(512, 0.5f);
    std::vector<float> out;
    window.feed(block.data(), 512, 1000, out);
    window.setLength(4000);
    window.setNextStart(0);
    block.assign(512, 1.0f);
    window.feed(block.data(), 512, 4000, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], (512 * 0.25f + 488 * 1.0f) / 1000, 1e-6f);
    ASSERT_EQ(window.pendingCount(), 1u);
    EXPECT_EQ(window.pendingAt(0).remaining, 3488u);
}

TEST(LoudnessWindow, WindowEndingBehindALaterOneStillCompletes)
{
    // After the length shrank, an older window can end after a newer one;
    // when the blocks then get shorter, the newer one ends first and must
    // not run past its end.
    CFloatingWindow window(2000, 0.0f);
    std::vector<float> out;
    const std::vector<float> ones(1000, 1.0f), halves(512, 0.5f), quarters(400, 0.25f);
    window.feed(ones.data(), 1000, 2000, out);
    window.setLength(900);
    window.setNextStart(0);
    window.setOverlap(0.0f);
    window.feed(halves.data(), 512, 900, out);
    ASSERT_EQ(window.pendingCount(), 2u);
    ASSERT_EQ(window.pendingAt(0).remaining, 488u);
    ASSERT_EQ(window.pendingAt(1).remaining, 388u);

    window.feed(quarters.data(), 400, 900, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], (512 * 0.25f + 388 * 0.0625f) / 900, 1e-6f);
    ASSERT_EQ(window.pendingCount(), 2u);
    EXPECT_EQ(window.pendingAt(0).remaining, 88u);
    EXPECT_EQ(window.pendingAt(1).remaining, 888u);

    window.feed(quarters.data(), 400, 900, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[1], (1000 * 1.0f + 512 * 0.25f + 488 * 0.0625f) / 2000, 1e-6f);
}

TEST(LoudnessWindow, EmptyBlockChangesNothing)
{
    CFloatingWindow window(1000, 0.5f);
    const std::vector<float> block(700, 0.5f);
    std::vector<float> out;
    window.feed(block.data(), 700, 1000, out);
    const uint32_t start = window.getNextStart();
    window.feed(block.data(), 0, 1000, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(window.getNextStart(), start);
    EXPECT_EQ(window.pendingCount(), 2u);
}
