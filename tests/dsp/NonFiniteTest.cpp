#include "dsp/FloatingWindow.h"
#include "dsp/SimpleFilter.h"
#include "dsp/SingleChannelLKFS.h"
#include "dsp/TruePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// One NaN or infinite sample must not poison a meter forever: after the
// end-of-block reset, finite input gives finite output again.
namespace
{
const float kBad[] = {NAN, INFINITY, -INFINITY};

std::vector<float> blockWith(float bad)
{
    std::vector<float> x(512, 0.25f);
    x[100] = bad;
    return x;
}
} // namespace

TEST(NonFiniteInput, DetectorsAndSmootherRecoverAfterTheBlock)
{
    for (float bad : kBad)
    {
        CSimpleSmooth smoother(0.005f, 0.015f, 48000.0f, 0.0f);
        CSimplePeak peak(0.00225f, 0.005f, 48000.0f, 0.0f);
        CSimpleRMS rms(0.003f, 0.0f, 48000.0f, 0.0f);
        CSimpleFilter* filters[] = {&smoother, &peak, &rms};
        for (CSimpleFilter* filter : filters)
        {
            for (float x : blockWith(bad))
                filter->process(x);
            filter->resetNonFinite();
            float out = 0.0f;
            for (int i = 0; i < 512; ++i)
                out = filter->process(0.5f);
            EXPECT_TRUE(std::isfinite(out)) << bad;
        }
    }
}

TEST(NonFiniteInput, KWeightingRecoversAfterTheBlock)
{
    for (float bad : kBad)
    {
        CSingleChannelLKFS filter(0, 44100.0f);
        std::vector<float> x = blockWith(bad);
        filter.applyShelfStage(512, x.data());
        filter.applyHighPassStage(512, x.data());
        EXPECT_FALSE(std::isfinite(x.back())) << "the bad sample reached the state";
        filter.resetNonFinite();
        x.assign(512, 0.25f);
        filter.applyShelfStage(512, x.data());
        filter.applyHighPassStage(512, x.data());
        for (float y : x)
            ASSERT_TRUE(std::isfinite(y)) << bad;
    }
}

TEST(NonFiniteInput, TruePeakRecoversAfterTheBlockAtEveryFactor)
{
    for (float rate : {48000.0f, 96000.0f, 192000.0f, 32000.0f})
        for (float bad : kBad)
        {
            CTruePeak peak(rate);
            std::vector<float> oversampled;
            std::vector<int32_t> positions;
            std::vector<float> x = blockWith(bad);
            peak.processBlock(x.data(), 512, rate, oversampled, positions);
            peak.resetNonFinite();
            for (int i = 0; i < 512; ++i)
                x[i] = 0.25f * std::sin(0.1f * i);
            peak.processBlock(x.data(), 512, rate, oversampled, positions);
            for (float v : oversampled)
                ASSERT_TRUE(std::isfinite(v)) << bad << " at " << rate;
            EXPECT_TRUE(std::isfinite(peak.getHeldPeak())) << bad << " at " << rate;
            EXPECT_GT(peak.getHeldPeak(), 0.2f);
        }
}

TEST(NonFiniteInput, LoudnessWindowRecoversWithinOneWindow)
{
    CFloatingWindow window(1000, 0.75f);
    std::vector<float> x = blockWith(NAN);
    std::vector<float> out;
    window.feed(x.data(), 512, 1000, out);
    x.assign(512, 0.25f);
    for (int b = 0; b < 3; ++b)
        window.feed(x.data(), 512, 1000, out);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(std::isnan(out.front())) << "windows over the bad sample";
    EXPECT_TRUE(std::isfinite(out.back())) << "later windows are finite";
}
