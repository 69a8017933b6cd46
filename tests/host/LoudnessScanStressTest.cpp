// The loudness scan hands frames to its measuring thread through a ring:
// however the frames are split into calls, and however the two threads
// interleave, the figures are the same to the last bit.
#include "host/LoudnessScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

SLoudness scanInBlocks(const std::vector<float>& stereo, uint32_t seed, long long largest) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> size(1, largest);
    CLoudnessScan scan(2, 48000);
    const long long frames = static_cast<long long>(stereo.size()) / 2;
    for (long long done = 0; done < frames;) {
        const long long count = std::min(size(random), frames - done);
        scan.add(&stereo[2 * done], count);
        done += count;
    }
    return scan.result();
}

TEST(LoudnessScanStress, FiguresDoNotDependOnHowTheFramesArrive) {
    std::mt19937 random(1770);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> stereo(2 * 48000 * 12);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = noise(random) * (i < stereo.size() / 2 ? 1.0f : 0.3f);
    stereo[1000] = NAN;  // counts as silence, in every split alike

    const SLoudness whole = scanInBlocks(stereo, 0, 1 << 30);
    EXPECT_TRUE(std::isfinite(whole.integrated));
    EXPECT_GT(whole.range, 5.0);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const SLoudness split = scanInBlocks(stereo, seed, seed % 2 ? 7 : 50000);
        EXPECT_EQ(std::memcmp(&split, &whole, sizeof whole), 0)
            << "seed " << seed << ": " << split.integrated << " " << split.range << " " << split.momentaryMax << " "
            << split.shortTermMax << " " << split.truePeak;
    }
}

TEST(LoudnessScanStress, AScanLeftUnreadStopsItsThread) {
    for (int i = 0; i < 50; ++i) {
        CLoudnessScan scan(1, 8000);
        std::vector<float> some(100 * i, 0.25f);
        scan.add(some.data(), static_cast<long long>(some.size()));
    }
}

}  // namespace
