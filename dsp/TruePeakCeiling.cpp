#include "dsp/TruePeakCeiling.h"

#include "dsp/TruePeak.h"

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
    for (int c = 0; c < 2; ++c)
    {
        interpolators[c].design(factor);
        values[c].resize(size_t(kChunk) * size_t(factor)); // within what the constructor reserved
    }
}

// The interpolator pre-filters its input in place: it gets a copy.
void CTruePeakCeiling::Oversampler::run(float* const channels[2], int32_t start, int32_t count,
                                        std::vector<float>* copies)
{
    for (int c = 0; c < 2; ++c)
    {
        float* copy = copies[c].data();
        std::copy(channels[c] + start, channels[c] + start + count, copy);
        interpolators[c].preFilterAndProcess(copy, count, values[c].data(), preFilterStates[c]);
    }
}

CTruePeakCeiling::CTruePeakCeiling(float sampleRate)
{
    for (int c = 0; c < 2; ++c)
    {
        chunkCopies[c].resize(kChunk);
        meterPair.values[c].reserve(size_t(kChunk) * CInterpolator::kMaxFactor);
        finePair.values[c].reserve(size_t(kChunk) * kFineFactor);
    }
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
    if (holdGains.size() < hold)
    {
        holdGains.resize(hold);
        holdFrames.resize(hold);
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
        meterPair.used = true;
        finePair.used = refines(factor);
    }
    // Within the sizes prepared: a window W = D - ahead + 1 and a hold
    // H = D + behind + 1 put every gain at or under the needed gains of
    // frames behind..ahead around the sample it meets (D frames late).
    const int32_t ahead = aheadOf(factor);
    delayLength = std::min(lookaheadFor(sampleRate), delays[0].capacity());
    averageLength = std::clamp(delayLength - ahead + 1, 1, static_cast<int32_t>(averageRing.size()));
    holdLength = std::min(delayLength + kBehind + 1, static_cast<int32_t>(holdGains.size()));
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
    for (Oversampler* pair : {&meterPair, &finePair})
        pair->preFilterStates[0] = pair->preFilterStates[1] = 0.0f;
    holdHead = holdCount = 0;
    frame = 0;
    released = 1.0f;
    std::fill(averageRing.begin(), averageRing.begin() + averageLength, kUnit);
    averageAt = 0;
    averageSum = averageLength * kUnit;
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
} // namespace

// The ceiling over the frame's largest magnitude, sample or oversampled; a
// NaN among them is passed over.
float CTruePeakCeiling::neededGain(int32_t i, float left, float right) const
{
    float peak = largerMagnitude(largerMagnitude(0.0f, left), right);
    for (const Oversampler* pair : {&meterPair, &finePair})
    {
        if (!pair->used)
            continue;
        const int32_t f = pair->interpolators[0].factor();
        const float* l = pair->values[0].data() + size_t(i) * size_t(f);
        const float* r = pair->values[1].data() + size_t(i) * size_t(f);
        for (int32_t p = 0; p < f; ++p)
            peak = largerMagnitude(largerMagnitude(peak, l[p]), r[p]);
    }
    return peak > threshold ? threshold / peak : 1.0f;
}

float CTruePeakCeiling::heldMinimum(float needed)
{
    const int32_t size = holdLength;
    const auto at = [&](int32_t i) { return holdHead + i < size ? holdHead + i : holdHead + i - size; };
    while (holdCount > 0 && holdFrames[size_t(holdHead)] <= frame - size)
        holdHead = at(1), --holdCount;
    while (holdCount > 0 && holdGains[size_t(at(holdCount - 1))] >= needed)
        --holdCount;
    holdFrames[size_t(at(holdCount))] = frame;
    holdGains[size_t(at(holdCount))] = needed;
    ++holdCount;
    ++frame;
    return holdGains[size_t(holdHead)];
}

float CTruePeakCeiling::averaged(double gain)
{
    const int64_t fixed = static_cast<int64_t>(gain * double(kUnit)); // truncated: never above the gain
    averageSum += fixed - averageRing[size_t(averageAt)];
    averageRing[size_t(averageAt)] = fixed;
    averageAt = averageAt + 1 == averageLength ? 0 : averageAt + 1;
    return static_cast<float>(double(averageSum) / (double(averageLength) * double(kUnit)));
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
    float gains[kChunk];
    for (int32_t start = 0; start < n; start += kChunk)
    {
        const int32_t count = std::min(kChunk, n - start);
        for (Oversampler* pair : {&meterPair, &finePair})
            if (pair->used)
                pair->run(channels, start, count, chunkCopies);
        for (int32_t i = 0; i < count; ++i)
        {
            const float held = heldMinimum(neededGain(i, left[start + i], right[start + i]));
            // The release rises toward the held gain and never past it; the
            // last step lands on it, so that a gain of 1 comes back exactly.
            // In double: in single precision the small steps near 1 round away.
            double next = held < released ? held : std::min<double>(held, released + releaseCoefficient * (held - released));
            if (held - next <= 1e-6)
                next = held;
            released = next;
            gains[i] = averaged(released);
        }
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
