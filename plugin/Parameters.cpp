#include "plugin/Parameters.h"

#include <cmath>

// Hosts and faces look rows up on the audio thread, every block: the rows
// before the first gap in the ids sit at their ids.
const SParameter* parameterRow(int32_t id)
{
    if (id >= 0 && id < kParameterCount && kParameterRows[id].id == uint32_t(id))
        return &kParameterRows[id];
    for (const SParameter& row : kParameterRows)
        if (id >= 0 && row.id == uint32_t(id))
            return &row;
    return nullptr;
}

// The time constants are double; the time is rounded once, to single.
float attackTimeFor(float value) { return float(value * 0.0999 + 0.0001); }
float releaseTimeFor(float value) { return float(value * 0.99 + 0.01); }

// A negative time (a host value below the range) would give the smoother a
// negative coefficient and an output that grows without bound; it acts as a
// time of 0, which makes the smoother follow its input at once.
float smootherTimeFor(float time) { return time > 0.0f ? time : 0.0f; }
float makeUpGainFor(float value) { return value * 9.0f + 1.0f; }
float precisionFor(float value) { return 20.0f - 19.0f * value; }
float requestedOverlapFor(float value) { return 0.75f * value; }

uint32_t windowLengthFor(float value, double rate)
{
    // Whole rates up to 2^24 Hz, as the effect takes them.
    const double longest = std::fmin(std::fmax(std::floor(rate), kShortestWindow), double(1u << 24));
    const float length = float(kShortestWindow) + value * float(longest - kShortestWindow);
    if (!(length >= kShortestWindow))
        return kShortestWindow;
    return length >= longest ? uint32_t(longest) : uint32_t(length);
}
