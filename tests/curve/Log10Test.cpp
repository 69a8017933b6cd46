#include "curve/Log10.h"

#include "tests/curve/FloatBits.h"
#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Every 97th bit pattern over all 2^32, each mantissa of the binades at 1
// and just below it (where the reduction switches between its two ranges),
// and the special values: the library's own log10f, bit for bit.
TEST(Log10OfLevel, EqualsTheLibraryLog10fBitForBit)
{
    int64_t differing = 0;
    uint32_t firstDiffering = 0;
    const auto check = [&](uint32_t b) {
        const float x = fromBits(b);
        if (bitsOf(log10OfLevel(x)) != bitsOf(std::log10(x)) && differing++ == 0)
            firstDiffering = b;
    };
    for (uint64_t b = 0; b <= 0xffffffffull; b += 97)
        check(uint32_t(b));
    for (uint32_t m = 0; m < (1u << 23); ++m) {
        check(0x3f800000u | m); // [1, 2)
        check(0x3f000000u | m); // [0.5, 1)
    }
    for (float x : {0.0f, -0.0f, 1e-45f, 1.1754942e-38f, 1.1754944e-38f, 3.4028235e38f, INFINITY, -INFINITY, NAN,
                    -1.0f, 0.1f, 1.0f, 10.0f})
        check(bitsOf(x));
    EXPECT_EQ(differing, 0) << "first at bit pattern 0x" << std::hex << firstDiffering;
}

// Each build's lanes against the one-at-a-time form: runs of consecutive
// bit patterns (every binade's reduction and table entries), every 4099th
// pattern over all 2^32, and special values in every lane position, each
// run of a length that leaves a tail of 0 to 3 levels.
TEST(Log10OfLevel, LevelsInEachBuildsLanesGetTheBitsOfOneAtATime)
{
    std::vector<float> levels;
    for (uint32_t b = 0x3f000000u; b < 0x40000000u; b += 7) levels.push_back(fromBits(b)); // [0.5, 2)
    for (uint64_t b = 0; b <= 0xffffffffull; b += 4099) levels.push_back(fromBits(uint32_t(b)));
    levels.resize((levels.size() + 3) / 4 * 4, 0.5f); // the specials start a group of four
    const float others[4] = {0.25f, 1.5f, 0.7f, 3.0f};
    for (float special : {0.0f, -0.0f, 1e-45f, 1.1754942e-38f, 1.1754944e-38f, 3.4028235e38f, INFINITY, NAN,
                          -1.0f, 1.0f})
        for (int lane = 0; lane < 4; ++lane)
            for (int j = 0; j < 4; ++j) levels.push_back(j == lane ? special : others[j]);
    const int32_t total = int32_t(levels.size());
    std::vector<float> out(total + 3);
    forEachBuild([&](InstructionSet build) {
        for (int32_t tail = 0; tail < 4; ++tail) {
            log10OfLevels(levels.data(), total - tail, out.data(), build);
            int32_t differing = 0;
            for (int32_t k = 0; k < total - tail; ++k)
                if (bitsOf(out[k]) != bitsOf(log10OfLevel(levels[k])) && differing++ == 0)
                    ADD_FAILURE() << "first at level " << levels[k] << " (0x" << std::hex << bitsOf(levels[k]) << ")";
            EXPECT_EQ(differing, 0) << "with " << std::dec << tail << " levels left over";
        }
    });
}

} // namespace
