#include "curve/Log10.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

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

} // namespace
