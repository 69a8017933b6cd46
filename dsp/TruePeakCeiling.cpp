#include "dsp/TruePeakCeiling.h"

#include "dsp/TruePeak.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// How many input samples behind the newest one the interpolator's values
// at a step reach: the published factor-4 pair's 15 taps span under two,
// the designed pairs half their span, plain samples none.
int32_t reachOf(int32_t factor)
{
    if (factor == 1)
        return 0;
    return factor == 4 ? 2 : CInterpolator::kDesignedTapsPerPhase / 2;
}

constexpr int32_t kFineFactor = 8;
bool refines(int32_t meterFactor) { return meterFactor == 4; }

// The frames around a sample whose needed gains it must meet: those whose
// oversampled values may hold its neighbourhood (ahead of it by the reach,
// and a frame more each side for the gain's own slope).
int32_t aheadOf(int32_t meterFactor)
{
    return std::max(reachOf(meterFactor), refines(meterFactor) ? reachOf(kFineFactor) : 0) + 2;
}
constexpr int32_t kBehind = 2;
} // namespace

void CTruePeakCeiling::Oversampler::design(int32_t factor)
{
    for (CInterpolator& interpolator : interpolators)
        interpolator.design(factor);
    values.resize(size_t(kChunk) * size_t(factor)); // within what the constructor reserved
}

CTruePeakCeiling::CTruePeakCeiling(float sampleRate) : chunkCopies{std::vector<float>(kChunk), std::vector<float>(kChunk)}
{
    meterPair.values.reserve(size_t(kChunk) * CInterpolator::kMaxFactor);
    finePair.values.reserve(size_t(kChunk) * kFineFactor);
    finePair.design(kFineFactor);
    prepare(sampleRate);
}

int32_t CTruePeakCeiling::lookaheadFor(float sampleRate)
{
    // A rate that is not positive and finite (a host value out of range)
    // gets the shortest lookahead the reach allows; absurd rates stop at a
    // second of samples at a megahertz.
    const double seconds = sampleRate > 0.0f ? std::min(double(sampleRate), 1e6) * kMinimumLookaheadSeconds : 0.0;
    const int32_t ahead = aheadOf(CTruePeak::factorForRate(sampleRate));
    return std::max(static_cast<int32_t>(std::lround(seconds)), 2 * ahead + 2);
}

void CTruePeakCeiling::prepare(float sampleRate)
{
    // Room for the common rates whatever this one, so that a rate told
    // while processing runs still gets its whole lookahead.
    const int32_t delay = lookaheadFor(sampleRate > kSizedRate ? sampleRate : kSizedRate); // a NaN rate too
    for (CDelayLine& line : delays)
        line.reserve(delay);
    const size_t hold = size_t(delay + kBehind + 1);
    if (blockGains.size() < hold)
    {
        blockGains.resize(hold);
        lastBlockMinima.resize(hold + 1);
    }
    if (averageRing.size() < size_t(delay))
        averageRing.resize(size_t(delay));
    designed = false;
    setSampleRate(sampleRate);
}

void CTruePeakCeiling::setSampleRate(float sampleRate)
{
    // Compared bit for bit: a NaN rate that stays is no change either.
    if (designed && std::memcmp(&sampleRate, &rate, sizeof rate) == 0)
        return;
    designed = true;
    rate = sampleRate;
    const int32_t newFactor = CTruePeak::factorForRate(sampleRate);
    if (newFactor != factor)
    {
        factor = newFactor;
        meterPair.design(factor);
        meterPair.used = factor != 1; // plain sample values: the frame's peak has them already
        finePair.used = refines(factor);
    }
    // Within the sizes prepared: a window W = D - ahead + 1 and a hold
    // H = D + behind + 1 put every gain at or under the needed gains of
    // frames behind..ahead around the sample it meets (D frames late).
    const int32_t ahead = aheadOf(factor);
    delayLength = std::min(lookaheadFor(sampleRate), delays[0].capacity());
    averageLength = std::clamp(delayLength - ahead + 1, 1, static_cast<int32_t>(averageRing.size()));
    averageScale = double(averageLength) * double(kUnit);
    holdLength = std::min(delayLength + kBehind + 1, static_cast<int32_t>(blockGains.size()));
    const double samples = sampleRate > 0.0f ? double(sampleRate) * kReleaseSeconds : 1.0;
    releaseCoefficient = 1.0 - std::exp(-1.0 / samples);
    restart();
}

void CTruePeakCeiling::setCeiling(float dbtp)
{
    threshold = static_cast<float>(std::pow(10.0, double(dbtp) / 20.0));
}

void CTruePeakCeiling::restart()
{
    for (CDelayLine& line : delays)
    {
        line.setDelay(delayLength);
        line.clear();
    }
    // The interpolators start from silence too: the samples they held are
    // not those the delay holds, and a loud one would lower the gain there.
    for (Oversampler* pair : {&meterPair, &finePair})
        for (int c = 0; c < 2; ++c)
        {
            pair->preFilterStates[c] = 0.0f;
            pair->interpolators[c].clearHistory();
        }
    std::fill(lastBlockMinima.begin(), lastBlockMinima.end(), 1.0f);
    blockAt = 0;
    blockMinimum = 1.0f;
    released = 1.0f;
    std::fill(averageRing.begin(), averageRing.begin() + averageLength, kUnit);
    averageAt = 0;
    averageSum = averageLength * kUnit;
    framesAtUnit = averageLength;
    lastGain = 1.0f;
}

namespace
{
// The larger of a and |v|; a NaN v is passed over.
inline float largerMagnitude(float a, float v)
{
    const float m = std::fabs(v);
    return m > a ? m : a;
}

// Four lanes at once: (m > a) ? m : a lane by lane is maxps(m, a).
[[gnu::always_inline]] inline __m128 largerMagnitudes(__m128 a, __m128 v)
{
    return _mm_max_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), a);
}

// The largest lane; none is a NaN, so the order of the comparisons does
// not matter.
[[gnu::always_inline]] inline float largestLane(__m128 v)
{
    const __m128 pairs = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_max_ps(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 0, 3, 2))));
}

// Takes the interpolator's values as they come: stored where they belong.
struct StoreValues
{
    [[gnu::always_inline]] void operator()(__m128 values, float* out) { _mm_storeu_ps(out, values); }
    [[gnu::always_inline]] void one(float&) {}
};
struct IgnoreInput
{
    [[gnu::always_inline]] void operator()(float) {}
};

// Folds F values a frame into each frame's peak; a NaN is passed over. A
// running largest value starts from the peak and never takes a NaN, so
// that the lanes may be compared in any order.
[[gnu::always_inline]] inline void foldInto(const float* values, int32_t factor, int32_t count, float* peaks)
{
    if (factor % 4 == 0)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            __m128 largest = _mm_set1_ps(peaks[i]);
            for (int32_t k = 0; k < factor; k += 4)
                largest = largerMagnitudes(largest, _mm_loadu_ps(values + i * factor + k));
            peaks[i] = largestLane(largest);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        for (int32_t p = 0; p < factor; ++p)
            peaks[i] = largerMagnitude(peaks[i], values[i * factor + p]);
}
} // namespace

// One channel's values of a chunk into pair.values: a factor that has
// lanes in them, any other but the published pair in the interpolator's
// plain loop (its pre-filter works in place: on a copy).
template <int32_t W>
[[gnu::always_inline]] inline void CTruePeakCeiling::oversample(Oversampler& pair, int c, const float* samples,
                                                                int32_t count)
{
    CInterpolator& interpolator = pair.interpolators[c];
    float* values = pair.values.data();
    if (CInterpolator::hasLanesFor(interpolator.factor()) && !interpolator.hasPreFilter())
    {
        StoreValues store;
        IgnoreInput nothing;
        interpolator.interpolateInLanes<W>(samples, count, values, store, nothing);
        return;
    }
    float* copy = chunkCopies[c].data();
    std::copy(samples, samples + count, copy);
    interpolator.preFilterAndProcess(copy, count, values, pair.preFilterStates[c]);
}

// The published pair of both channels: the right channel's pre-filter runs
// in the left one's loop, so that their recursions overlap, then its FIR
// on what it gave. Each channel's values are folded into the peaks.
[[gnu::always_inline]] inline void CTruePeakCeiling::publishedPairPeaks(float* const channels[2], int32_t count,
                                                                        float* peaks)
{
    struct PreFilterRight
    {
        CInterpolator::PreFilterStep step;
        float* samples;
        float state;
        [[gnu::always_inline]] void operator()(float)
        {
            *samples = step(*samples, state);
            ++samples;
        }
    };
    float* copies[2] = {chunkCopies[0].data(), chunkCopies[1].data()};
    for (int c = 0; c < 2; ++c)
        std::copy(channels[c], channels[c] + count, copies[c]);
    CInterpolator* interpolators = meterPair.interpolators;
    float* values = meterPair.values.data();
    StoreValues store;
    PreFilterRight right{interpolators[1].preFilterStep(), copies[1], meterPair.preFilterStates[1]};
    interpolators[0].preFilterAndInterpolate4(copies[0], count, values, meterPair.preFilterStates[0], store, right);
    meterPair.preFilterStates[1] = right.state;
    foldInto(values, 4, count, peaks);
    interpolators[1].interpolatePreFiltered4(copies[1], count, values, store);
    foldInto(values, 4, count, peaks);
}

template <int32_t W>
[[gnu::always_inline]] inline void CTruePeakCeiling::peaksInLanes(float* const channels[2], int32_t count,
                                                                  float* peaks)
{
    for (int32_t i = 0; i < count; ++i)
        peaks[i] = largerMagnitude(largerMagnitude(0.0f, channels[0][i]), channels[1][i]);
    for (Oversampler* pair : {&meterPair, &finePair})
    {
        if (!pair->used)
            continue;
        if (pair->interpolators[0].hasPreFilter() && pair->interpolators[0].factor() == 4)
        {
            publishedPairPeaks(channels, count, peaks);
            continue;
        }
        for (int c = 0; c < 2; ++c)
        {
            oversample<W>(*pair, c, channels[c], count);
            foldInto(pair->values.data(), pair->interpolators[c].factor(), count, peaks);
        }
    }
}

QV_TARGET_AVX512 void CTruePeakCeiling::peaksForAvx512(float* const channels[2], int32_t count, float* peaks)
{
    peaksInLanes<16>(channels, count, peaks);
}

QV_TARGET_AVX2 void CTruePeakCeiling::peaksForAvx2(float* const channels[2], int32_t count, float* peaks)
{
    peaksInLanes<8>(channels, count, peaks);
}

void CTruePeakCeiling::peaksForBaseline(float* const channels[2], int32_t count, float* peaks)
{
    peaksInLanes<8>(channels, count, peaks);
}

void CTruePeakCeiling::findPeaks(float* const channels[2], int32_t count, float* peaks)
{
    switch (build)
    {
    case InstructionSet::avx512: peaksForAvx512(channels, count, peaks); break;
    case InstructionSet::avx2: peaksForAvx2(channels, count, peaks); break;
    case InstructionSet::baseline: peaksForBaseline(channels, count, peaks); break;
    }
}

// The ceiling over each peak above it, else 1; four at a time (the
// quotients of the lanes at or under the ceiling are not used).
void CTruePeakCeiling::neededGains(const float* peaks, int32_t count, float* needed) const
{
    const __m128 ceiling = _mm_set1_ps(threshold), one = _mm_set1_ps(1.0f);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 peak = _mm_loadu_ps(peaks + i);
        const __m128 over = _mm_cmpgt_ps(peak, ceiling);
        const __m128 gain = _mm_div_ps(ceiling, peak);
        _mm_storeu_ps(needed + i, _mm_or_ps(_mm_and_ps(over, gain), _mm_andnot_ps(over, one)));
    }
    for (; i < count; ++i)
        needed[i] = peaks[i] > threshold ? threshold / peaks[i] : 1.0f;
}

// held[i]: the least needed gain of the last holdLength frames. In locals:
// the stores to the arrays could otherwise be the members' floats.
void CTruePeakCeiling::holdMinima(const float* needed, int32_t count, float* held)
{
    const auto lesser = [](float a, float b) { return b < a ? b : a; };
    float* gains = blockGains.data();
    float* minima = lastBlockMinima.data();
    const int32_t length = holdLength;
    int32_t at = blockAt;
    float minimum = blockMinimum;
    for (int32_t i = 0; i < count; ++i)
    {
        gains[at] = needed[i];
        minimum = lesser(minimum, needed[i]);
        held[i] = lesser(minima[at + 1], minimum);
        if (++at < length)
            continue;
        // The block is whole: the minima from each of its frames to its end.
        for (int32_t k = length - 1; k >= 0; --k)
            minima[k] = lesser(gains[k], minima[k + 1]);
        at = 0;
        minimum = 1.0f;
    }
    blockAt = at;
    blockMinimum = minimum;
}

// The release rises toward the held gain and never past it; the last step
// lands on it, so that a gain of 1 comes back exactly. In double: in single
// precision the small steps near 1 round away. Then the moving average.
// Both are recursions from frame to frame: the release's is what a frame
// of the ceiling costs at least, unless it rests at 1.
void CTruePeakCeiling::releaseAndAverage(const float* held, int32_t count, float* gains)
{
    if (atRest(held, count))
    {
        // Every step would give 1 and leave the sum as it is.
        std::fill(gains, gains + count, 1.0f);
        averageAt = int32_t((int64_t(averageAt) + count) % averageLength);
        return;
    }
    double gain = released;
    int64_t* ring = averageRing.data();
    int64_t sum = averageSum;
    int32_t at = averageAt, unitFrames = framesAtUnit;
    for (int32_t i = 0; i < count; ++i)
    {
        // A fall lands at once; a rise that would pass the target, or comes
        // within 1e-6 of it, lands on it (a rise past it leaves a difference
        // at or under 0: rounding keeps its sign).
        const double target = held[i];
        const double rise = gain + releaseCoefficient * (target - gain);
        gain = target < gain || target - rise <= 1e-6 ? target : rise;
        const int64_t fixed = static_cast<int64_t>(gain * double(kUnit)); // truncated: never above the gain
        sum += fixed - ring[at];
        ring[at] = fixed;
        at = at + 1 == averageLength ? 0 : at + 1;
        unitFrames = fixed == kUnit ? std::min(unitFrames + 1, averageLength) : 0;
        gains[i] = static_cast<float>(double(sum) / averageScale);
    }
    released = gain;
    averageSum = sum;
    averageAt = at;
    framesAtUnit = unitFrames;
}

// At rest: the gain is 1, the moving window holds only 1s, and every held
// gain of the chunk is 1.
bool CTruePeakCeiling::atRest(const float* held, int32_t count) const
{
    if (released != 1.0 || framesAtUnit < averageLength)
        return false;
    bool allOne = true;
    for (int32_t i = 0; i < count; ++i)
        allOne &= held[i] == 1.0f;
    return allOne;
}

void CTruePeakCeiling::process(float* left, float* right, int32_t n, bool applyGain)
{
    for (float& state : meterPair.preFilterStates)
        if (std::fabs(state) <= 1.1754944e-22f)
            state = 0.0f;
    continueBlock(left, right, n, applyGain);
}

void CTruePeakCeiling::continueBlock(float* left, float* right, int32_t n, bool applyGain)
{
    float* channels[2] = {left, right};
    float peaks[kChunk], gains[kChunk];
    for (int32_t start = 0; start < n; start += kChunk)
    {
        const int32_t count = std::min(kChunk, n - start);
        float* chunk[2] = {left + start, right + start};
        findPeaks(chunk, count, peaks);
        neededGains(peaks, count, peaks);
        holdMinima(peaks, count, peaks);
        releaseAndAverage(peaks, count, gains);
        for (int c = 0; c < 2; ++c)
        {
            float* x = channels[c] + start;
            delays[c].process(x, x, count);
            if (applyGain)
                for (int32_t i = 0; i < count; ++i)
                    x[i] *= gains[i];
        }
        if (count > 0)
            lastGain = gains[count - 1];
    }
}

void CTruePeakCeiling::resetNonFinite()
{
    for (Oversampler* pair : {&meterPair, &finePair})
        for (int c = 0; c < 2; ++c)
        {
            if (!std::isfinite(pair->preFilterStates[c]))
                pair->preFilterStates[c] = 0.0f;
            pair->interpolators[c].resetNonFinite();
        }
}
