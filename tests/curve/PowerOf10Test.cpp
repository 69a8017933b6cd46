#include "curve/PowerOf10.h"

#include "tests/curve/FloatBits.h"
#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The exponents four at a time: the lanes off the plain path are those the
// library must take (beyond the limit, infinities, NaN), and every other
// lane gets the library's own powf(10, e), bit for bit. Inlined into each
// build's copy of the check.
[[gnu::always_inline]] inline int64_t countDiffering(const std::vector<float>& exponents, uint32_t& firstDiffering)
{
    int64_t differing = 0;
    for (size_t k = 0; k + 4 <= exponents.size(); k += 4) {
        alignas(16) float out[4], offPath[4];
        const __m128 e = _mm_loadu_ps(exponents.data() + k);
        _mm_store_ps(out, powerOf10::plainPowers(e));
        _mm_store_ps(offPath, powerOf10::notPlain(e));
        for (int j = 0; j < 4; ++j) {
            const float x = exponents[k + size_t(j)];
            const bool plain = std::fabs(x) < powerOf10::kPlainLimit;
            const bool same = !plain || bitsOf(out[j]) == bitsOf(std::pow(10.0f, x));
            if ((!same || plain != (bitsOf(offPath[j]) == 0)) && differing++ == 0) firstDiffering = bitsOf(x);
        }
    }
    return differing;
}

// Every 97th bit pattern over all 2^32 (every table entry and binade of
// both signs), dense runs where the result is near 1 and near the edges of
// the plain range, and the special values in every lane position.
std::vector<float> exponentsToCheck()
{
    std::vector<float> exponents;
    for (uint64_t b = 0; b <= 0xffffffffull; b += 97) exponents.push_back(fromBits(uint32_t(b)));
    for (uint32_t m = 0; m < (1u << 23); m += 5) {
        exponents.push_back(fromBits(0x33000000u | m)); // 2^-25: 10^e rounds to 1
        exponents.push_back(fromBits(0xbc000000u | m)); // -2^-7: the table's first steps
        exponents.push_back(fromBits(0x42140000u | m)); // 37 and above: the plain range's edge
        exponents.push_back(fromBits(0xc2140000u | m));
    }
    exponents.resize((exponents.size() + 3) / 4 * 4, 0.5f); // the specials start a group of four
    const float others[4] = {-0.05f, 0.3f, -1.7f, 2.25f};
    for (float special : {0.0f, -0.0f, 1e-45f, -1e-45f, 1.0f, -1.0f, -2.0f, 10.0f, -10.0f, 37.5f, -37.5f,
                          std::nextafter(37.5f, 0.0f), std::nextafter(-37.5f, 0.0f), 37.9f, 38.0f, -44.0f,
                          -45.6f, -46.0f, 3.4028235e38f, INFINITY, -INFINITY, NAN})
        for (int lane = 0; lane < 4; ++lane)
            for (int j = 0; j < 4; ++j) exponents.push_back(j == lane ? special : others[j]);
    return exponents;
}

TEST(PowersOf10, EachBuildsLanesEqualTheLibraryPowfBitForBit)
{
    const std::vector<float> exponents = exponentsToCheck();
    forEachBuild([&](InstructionSet) __attribute__((always_inline)) {
        uint32_t firstDiffering = 0;
        EXPECT_EQ(countDiffering(exponents, firstDiffering), 0) << "first at bit pattern 0x" << std::hex << firstDiffering;
    });
}

} // namespace
