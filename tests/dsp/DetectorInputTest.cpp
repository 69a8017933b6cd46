#include "dsp/DelayLine.h"
#include "dsp/DetectorInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each choice on the same frames: which buffer it reads and the values it
// gives; the sidechain falls back to the main input's link when absent.
TEST(DetectorInput, EachChoiceGivesItsSignalAndASidechainFallsBackToTheMainLink)
{
    const std::vector<float> left = {0.5f, -0.25f, 0.0f, -1.0f, NAN};
    const std::vector<float> right = {-0.75f, 0.125f, 0.0f, 0.5f, 0.25f};
    const std::vector<float> sideLeft = {0.1f, -0.9f, 0.3f, 0.0f, 0.0f};
    const std::vector<float> sideRight = {-0.2f, 0.4f, -0.3f, NAN, -2.0f};
    const int32_t n = int32_t(left.size());
    const struct
    {
        DetectorInput choice;
        bool sidechain, monoSidechain;
        std::vector<float> expected;
    } cases[] = {
        {DetectorInput::left, false, false, left},
        {DetectorInput::right, false, false, right},
        {DetectorInput::linkedMax, false, false, {0.75f, 0.25f, 0.0f, 1.0f, 0.25f}}, // a NaN channel is passed over
        {DetectorInput::mid, false, false, {-0.125f, -0.0625f, 0.0f, -0.25f, NAN}},
        {DetectorInput::side, false, false, {0.625f, -0.1875f, 0.0f, -0.75f, NAN}},
        {DetectorInput::sidechain, true, false, {0.2f, 0.9f, 0.3f, 0.0f, 2.0f}}, // and a NaN on the right
        {DetectorInput::sidechain, true, true, sideLeft},
        {DetectorInput::sidechain, false, false, {0.75f, 0.25f, 0.0f, 1.0f, 0.25f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.choice) * 10 + c.sidechain + c.monoSidechain);
        std::vector<float> scratch(left.size(), 7.0f);
        const float* out = detectorSignal(c.choice, left.data(), right.data(), c.sidechain ? sideLeft.data() : nullptr,
                                          c.sidechain && !c.monoSidechain ? sideRight.data() : nullptr, n,
                                          scratch.data());
        for (int32_t i = 0; i < n; ++i)
            EXPECT_TRUE(sameBits(out[i], c.expected[size_t(i)])) << i << ": " << out[i];
    }
    // The one-channel choices read the host's buffer itself: no copy.
    std::vector<float> scratch(left.size());
    EXPECT_EQ(detectorSignal(DetectorInput::left, left.data(), right.data(), nullptr, nullptr, n, scratch.data()),
              left.data());
}

// Whole samples late, across blocks of any size and in place; a new delay
// starts from silence, and one beyond the room is clamped.
TEST(DelayLine, DelaysAcrossBlocksInPlaceOrApartAndClampsToItsRoom)
{
    CDelayLine line;
    line.reserve(10);
    std::vector<float> x(100);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(i + 1);
    for (const bool inPlace : {true, false})
        for (int32_t delay : {0, 1, 7, 10})
        {
            SCOPED_TRACE(std::to_string(delay) + (inPlace ? " in place" : " apart"));
            line.setDelay(delay);
            line.clear();
            std::vector<float> in = x, y(x.size(), -1.0f);
            float* out = inPlace ? in.data() : y.data();
            // Blocks of 1 to 15, across the ring's end at every delay.
            for (int32_t at = 0, n = 1; at < int32_t(x.size()); at += n, n = n % 13 + 3)
            {
                n = std::min(n, int32_t(x.size()) - at);
                line.process(in.data() + at, out + at, n);
            }
            for (int32_t i = 0; i < int32_t(x.size()); ++i)
                ASSERT_EQ(out[i], i < delay ? 0.0f : x[size_t(i - delay)]) << i;
        }
    line.setDelay(50);
    EXPECT_EQ(line.delay(), 10);
    line.setDelay(-3);
    EXPECT_EQ(line.delay(), 0);
}
} // namespace
