#include "curve/PowerOf10.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// Each exponent in each lane position of a group of four, the other lanes
// holding plain exponents: the library's own powf(10, e), bit for bit.
int64_t countDiffering(const std::vector<float>& exponents, uint32_t& firstDiffering)
{
    const float others[4] = {-0.05f, 0.3f, -1.7f, 2.25f};
    int64_t differing = 0;
    for (size_t k = 0; k < exponents.size(); ++k) {
        const int lane = int(k % 4);
        alignas(16) float in[4] = {others[0], others[1], others[2], others[3]};
        in[lane] = exponents[k];
        alignas(16) float out[4];
        _mm_store_ps(out, powersOf10(_mm_load_ps(in)));
        for (int j = 0; j < 4; ++j)
            if (bitsOf(out[j]) != bitsOf(std::pow(10.0f, in[j])) && differing++ == 0) firstDiffering = bitsOf(in[j]);
    }
    return differing;
}

// Every 97th bit pattern over all 2^32 (every table entry and binade of
// both signs), dense runs where the result is near 1 and near the edges of
// the plain range, and the special values.
TEST(PowersOf10, EqualTheLibraryPowfBitForBit)
{
    std::vector<float> exponents;
    for (uint64_t b = 0; b <= 0xffffffffull; b += 97) exponents.push_back(fromBits(uint32_t(b)));
    for (uint32_t m = 0; m < (1u << 23); m += 5) {
        exponents.push_back(fromBits(0x33000000u | m));  // 2^-25: 10^e rounds to 1
        exponents.push_back(fromBits(0xbc000000u | m));  // -2^-7: the table's first steps
        exponents.push_back(fromBits(0x42140000u | m));  // 37 and above: the plain range's edge
        exponents.push_back(fromBits(0xc2140000u | m));
    }
    for (float e : {0.0f, -0.0f, 1e-45f, -1e-45f, 1.0f, -1.0f, 0.5f, 10.0f, -10.0f, 37.5f, -37.5f,
                    std::nextafter(37.5f, 0.0f), std::nextafter(-37.5f, 0.0f), 37.9f, 38.0f, -44.0f, -45.6f,
                    -46.0f, 3.4028235e38f, INFINITY, -INFINITY, NAN})
        exponents.push_back(e);
    uint32_t firstDiffering = 0;
    EXPECT_EQ(countDiffering(exponents, firstDiffering), 0)
        << "first at bit pattern 0x" << std::hex << firstDiffering;
}

} // namespace
