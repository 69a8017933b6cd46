#include "host/LoudnessScan.h"

#include <algorithm>

CLoudnessScan::CLoudnessScan(int c, int sampleRate)
    : state(ebur128_init(static_cast<unsigned>(c), static_cast<unsigned long>(sampleRate),
                         EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)),
      channels(c), step(std::max(1, sampleRate / 10)), toNextReading(step) {}

CLoudnessScan::~CLoudnessScan() {
    if (state)
        ebur128_destroy(&state);
}

void CLoudnessScan::add(const float* interleaved, long long frames) {
    if (!state)
        return;
    while (frames > 0) {
        const long long count = std::min(frames, toNextReading);
        // A non-finite sample would spoil the filters for good: it counts as silence.
        clean.assign(interleaved, interleaved + count * channels);
        for (float& x : clean)
            x = std::isfinite(x) ? x : 0.0f;
        ebur128_add_frames_float(state, clean.data(), static_cast<size_t>(count));
        interleaved += count * channels;
        frames -= count;
        toNextReading -= count;
        if (toNextReading == 0) {
            double momentary, shortTerm;
            if (ebur128_loudness_momentary(state, &momentary) == EBUR128_SUCCESS)
                momentaryMax = std::max(momentaryMax, momentary);
            if (ebur128_loudness_shortterm(state, &shortTerm) == EBUR128_SUCCESS)
                shortTermMax = std::max(shortTermMax, shortTerm);
            toNextReading = step;
        }
    }
}

SLoudness CLoudnessScan::result() const {
    SLoudness r{NAN, NAN, NAN, NAN, NAN};
    if (!state)
        return r;
    if (ebur128_loudness_global(state, &r.integrated) != EBUR128_SUCCESS)
        r.integrated = NAN;
    if (ebur128_loudness_range(state, &r.range) != EBUR128_SUCCESS)
        r.range = NAN;
    r.momentaryMax = momentaryMax;
    r.shortTermMax = shortTermMax;
    double peak = 0.0;
    for (int c = 0; c < channels; ++c) {
        double channelPeak = 0.0;
        if (ebur128_true_peak(state, static_cast<unsigned>(c), &channelPeak) == EBUR128_SUCCESS)
            peak = std::max(peak, channelPeak);
    }
    r.truePeak = 20.0 * std::log10(peak);
    return r;
}
