#include "plugin/AudioPassOptions.h"

#include <algorithm>
#include <cmath>

#include "dsp/TruePeakCeiling.h"

int32_t lookaheadSamples(float milliseconds, float sampleRate)
{
    // Out-of-range values (a host's, a state's) are held to the range; rates
    // beyond a megahertz count as one.
    const float ms = std::isnan(milliseconds) ? 0.0f : std::clamp(milliseconds, 0.0f, CAudioPassOptions::kLongestLookaheadMs);
    if (!(sampleRate > 0.0f))
        return 0;
    return int32_t(std::lround(double(ms) * std::min(double(sampleRate), 1e6) / 1000.0));
}

int32_t lookaheadRoomFor(float sampleRate)
{
    return lookaheadSamples(CAudioPassOptions::kLongestLookaheadMs, sampleRate > 192000.0f ? sampleRate : 192000.0f);
}

CPassDelays delaysFor(const CAudioPassOptions& options, float sampleRate)
{
    const int32_t lookahead = lookaheadSamples(options.lookaheadMs, sampleRate);
    if (!options.ceilingOn)
        return {lookahead, 0};
    const int32_t ceiling = CTruePeakCeiling::lookaheadFor(sampleRate);
    return {std::max(lookahead, ceiling) - ceiling, ceiling};
}

float clampedCeiling(float dbtp)
{
    return std::isnan(dbtp) ? 0.0f : std::clamp(dbtp, CAudioPassOptions::kLowestCeilingDbtp, 0.0f);
}
