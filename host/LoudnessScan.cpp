#include "host/LoudnessScan.h"

#include <algorithm>
#include <cstring>

CLoudnessScan::CLoudnessScan(int c, int sampleRate)
    : state(ebur128_init(static_cast<unsigned>(c), static_cast<unsigned long>(sampleRate),
                         EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)),
      channels(c), step(std::max(1, sampleRate / 10)), toNextReading(step),
      ring(static_cast<size_t>(16 * step * c)), ringFrames(16 * step), worker(&CLoudnessScan::work, this) {}

CLoudnessScan::~CLoudnessScan() {
    finish();
    if (state)
        ebur128_destroy(&state);
}

void CLoudnessScan::add(const float* interleaved, long long frames) {
    std::unique_lock<std::mutex> guard(lock);
    while (frames > 0) {
        changed.wait(guard, [&] { return written - read < ringFrames; });
        const long long at = written % ringFrames;
        const long long count = std::min({frames, ringFrames - (written - read), ringFrames - at});
        std::memcpy(&ring[at * channels], interleaved, sizeof(float) * count * channels);
        written += count;
        interleaved += count * channels;
        frames -= count;
        changed.notify_all();
    }
}

void CLoudnessScan::work() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [&] { return written > read || closing; });
        if (written == read)
            return;
        const long long at = read % ringFrames;
        const long long count = std::min(written - read, ringFrames - at);
        // The frames stay put while measured: add() writes only where read has been.
        guard.unlock();
        measure(&ring[at * channels], count);
        guard.lock();
        read += count;
        changed.notify_all();
    }
}

void CLoudnessScan::measure(const float* interleaved, long long frames) {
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

void CLoudnessScan::finish() {
    {
        std::lock_guard<std::mutex> guard(lock);
        closing = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
}

SLoudness CLoudnessScan::result() {
    finish();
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
