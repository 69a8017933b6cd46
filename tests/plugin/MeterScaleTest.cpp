#include <cmath>

#include <gtest/gtest.h>

#include "plugin/MeterScale.h"

namespace {

struct ScaleCase {
    const char* scale;
    const CMeterScale* table;
    float level;
    float value;
};

const ScaleCase kLevelCases[] = {
    {"peak", &kPeakScale, 0.14142136f, 0.5f},
    {"peak", &kPeakScale, 1.4142135f, 1.0f},
    {"peak", &kPeakScale, 0.070710678f, 0.25f},
    {"peak", &kPeakScale, 10.0f, 4.3728f}, // above the top: not clamped
    {"peak", &kPeakScale, 0.0f, 0.0f},
    {"rms", &kRmsScale, 0.1f, 0.5f},
    {"rms", &kRmsScale, 1.0f, 1.0f},
    {"rms", &kRmsScale, 0.05f, 0.25f},
};

TEST(MeterScale, levelToMeterMapsBothPiecesOfEachScale)
{
    for (const ScaleCase& c : kLevelCases)
        EXPECT_NEAR(levelToMeter(c.level, *c.table), c.value, 1e-4f) << c.scale << " level " << c.level;
}

TEST(MeterScale, meterToLevelInvertsTheMapping)
{
    for (const ScaleCase& c : kLevelCases)
        EXPECT_NEAR(meterToLevel(c.value, *c.table), c.level, 2e-4f * std::max(1.0f, c.level))
            << c.scale << " value " << c.value;
}

TEST(MeterScale, quarterOfTheRmsScaleIsMinus26Decibels)
{
    const float level = meterToLevel(0.25f, kRmsScale);
    EXPECT_FLOAT_EQ(level, 0.05f);
    EXPECT_NEAR(20.0 * std::log10(level), -26.0, 0.05);
    EXPECT_EQ(meterToLevel(0.0f, kRmsScale), 0.0f);
}

TEST(MeterScale, breakpointsMapExactly)
{
    EXPECT_EQ(levelToMeter(0.14142136f, kPeakScale), 0.5f);
    EXPECT_EQ(levelToMeter(1.4142135f, kPeakScale), 1.0f);
    EXPECT_EQ(levelToMeter(0.1f, kRmsScale), 0.5f);
    EXPECT_EQ(levelToMeter(1.0f, kRmsScale), 1.0f);
}

TEST(MeterScale, nanLevelStaysNan)
{
    EXPECT_TRUE(std::isnan(levelToMeter(NAN, kPeakScale)));
}

} // namespace
