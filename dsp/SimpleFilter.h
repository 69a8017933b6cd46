#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

class CSimplePeak;
class CSimpleRMS;
class CSimpleSmooth;

// Both detectors over the same n samples, peakOut[i] and rmsOut[i] their
// process(in[i]), and in the same loop the smoother over m gains in place
// (its processBlock): the three recursions overlap. The audio pass smooths
// one chunk's gains while it detects the next chunk's levels.
void detectLevelsAndSmooth(CSimplePeak& peak, CSimpleRMS& rms, const float* in, int32_t n, float* peakOut, float* rmsOut,
                           CSimpleSmooth& smooth, float* gains, int32_t m);

// One-in-one-out level filters run once per sample by the audio pass: the
// peak and RMS detectors that follow the left input and the smoother that
// smooths the curve gain. The base holds an attack and a release coefficient
// derived from times in seconds and a sample rate, and the output memory.
//
// The filter keeps its two times in seconds, so that a new host rate
// redesigns both coefficients for the same times.
//
// The coefficients, the times and the rate are written by whatever thread
// sets the attack and release parameters or the rate while the audio thread
// reads them: each is one 32-bit atomic, read and written relaxed, so a new
// time or rate applies from some sample on without a torn value. The rate
// is stored after the coefficients it was designed with (a release store),
// so that a reader who sees a new rate also sees its coefficients.
class CSimpleFilter
{
public:
    CSimpleFilter(float attackTime, float releaseTime, float sampleRate, float initialState);
    // Virtual so that the owner may delete a detector through this base.
    virtual ~CSimpleFilter() = default;

    // Advances the filter by one sample and returns its output.
    virtual float process(float x) = 0;

    // Resets state that became NaN or infinite; the audio pass calls it once
    // at the end of every block so that one bad sample cannot stick forever.
    virtual void resetNonFinite();

    void setAttack(float time, float sampleRate);
    void setRelease(float time, float sampleRate);
    // Recomputes both coefficients from the current times for a new rate.
    void setSampleRate(float sampleRate);

    float getAttackCoefficient() const { return attackCoefficient.load(std::memory_order_relaxed); }
    float getReleaseCoefficient() const { return releaseCoefficient.load(std::memory_order_relaxed); }
    float getSampleRate() const { return sampleRate.load(std::memory_order_acquire); }
    float getAttackTime() const { return attackTime.load(std::memory_order_relaxed); }
    float getReleaseTime() const { return releaseTime.load(std::memory_order_relaxed); }
    float getState() const { return state; }

    // 1 - exp(-2.2 / (time * rate)): the quotient and the exponential each
    // rounded to single precision, then 1 minus it.
    static float coefficientFor(float time, float rate);

    // The coefficients as a step reads them: at every sample, so that a new
    // time applies from the next sample on, in a block as well.
    struct Coefficients {
        const std::atomic<float>* attack;
        const std::atomic<float>* release;
        float attackNow() const { return attack->load(std::memory_order_relaxed); }
        float releaseNow() const { return release->load(std::memory_order_relaxed); }
    };
    Coefficients coefficients() const { return {&attackCoefficient, &releaseCoefficient}; }

protected:
    std::atomic<float> attackCoefficient;
    std::atomic<float> releaseCoefficient;
    float state;
    std::atomic<float> sampleRate;
    std::atomic<float> attackTime;
    std::atomic<float> releaseTime;
};

// Attack/release smoothing of the curve gain: the attack coefficient applies
// while the input rises, the release coefficient while it falls. While the
// input holds, the coefficient chosen by its last change stays in use, also
// after a new attack or release time; a new rate replaces it with the same
// side's coefficient for that rate from the next sample on, so that a
// release under way keeps its duration in seconds.
class CSimpleSmooth final : public CSimpleFilter
{
public:
    CSimpleSmooth(float attackTime, float releaseTime, float sampleRate, float initialState);
    float process(float x) override;
    // process for each of n samples in order (out may be in), with the
    // state held in registers meanwhile.
    void processBlock(const float* in, int32_t n, float* out);
    void resetNonFinite() override;

    float getCoefficient() const { return coefficient; }

    // process with the state in a copy, for a loop that runs other filters
    // beside it: steps() (audio thread, before its samples), the copy called
    // on each sample in order, keep().
    struct Steps {
        Coefficients read;
        float threshold, state, lastInput, coefficient;
        bool rising;
        float operator()(float x);
    };
    Steps steps()
    {
        followRate();
        return {coefficients(), threshold, state, lastInput, coefficient, rising};
    }
    void keep(const Steps& s)
    {
        state = s.state, lastInput = s.lastInput, coefficient = s.coefficient, rising = s.rising;
    }

private:
    // The chosen side's coefficient for a rate that changed since the
    // coefficient in use was taken.
    void followRate();

    float lastInput = 0.0f;
    float threshold = 0.0f;
    float coefficient; // the one chosen by the last change of the input
    bool rising = true; // which side chose it: attack (true) or release
    float coefficientRate; // the rate the coefficient in use was designed for
};

// Peak level detector: pulled toward peakGain * |x| while the magnitude is at
// or above the state, otherwise decaying with the release coefficient.
class CSimplePeak final : public CSimpleFilter
{
public:
    using CSimpleFilter::CSimpleFilter;
    float process(float x) override;

    // process with the state in a copy, as CSimpleSmooth::Steps.
    struct Steps {
        Coefficients read;
        float peakGain, state;
        float operator()(float x);
    };
    Steps steps() const { return {coefficients(), peakGain, state}; }
    void keep(const Steps& s) { state = s.state; }

private:
    float peakGain = 2.0f;
};

// RMS level detector: a one-pole average of x^2 with the attack coefficient;
// returns its square root. The release coefficient plays no part.
class CSimpleRMS final : public CSimpleFilter
{
public:
    using CSimpleFilter::CSimpleFilter;
    float process(float x) override;

    // process with the state in a copy, as CSimpleSmooth::Steps, returning
    // the mean square: the root is the caller's, so that roots of several
    // samples may overlap.
    struct Steps {
        Coefficients read;
        float state;
        float operator()(float x);
    };
    Steps steps() const { return {coefficients(), state}; }
    void keep(const Steps& s) { state = s.state; }
};

// difference >= 0 ? ifTrue : ifFalse by a bit mask (ifFalse for a NaN
// difference). The compiler turns a plain choice between two computed
// floats into a branch, which the random data of a level detector
// mispredicts. The comparison and the mask stay in SIMD registers, where
// the values are: through general registers they would lengthen the
// detector's recursion by two moves and a flag.
inline float chooseWhereNotNegative(float difference, float ifTrue, float ifFalse)
{
    // Only the low lane matters: the others are left undefined, so that no
    // instruction clears them.
    const auto lowLane = [](float v) { return _mm_move_ss(_mm_undefined_ps(), _mm_set_ss(v)); };
    const __m128 mask = _mm_cmpge_ps(lowLane(difference), _mm_setzero_ps());
    return _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(mask, lowLane(ifTrue)), _mm_andnot_ps(mask, lowLane(ifFalse))));
}

// The per-sample steps are defined here so that the audio pass, which holds
// each filter by its final type, gets them inlined into its loops: always,
// whatever the size the loops have grown to.

[[gnu::always_inline]] inline float CSimpleSmooth::Steps::operator()(float x)
{
    // Selections rather than branches: whether a gain rises or falls is
    // random from sample to sample, and a missed branch costs more than the
    // loads.
    const float d = x - lastInput;
    const float up = read.attackNow();
    const float down = read.releaseNow();
    coefficient = d > threshold ? up : coefficient;
    rising = d > threshold ? true : rising;
    coefficient = d < -threshold ? down : coefficient;
    rising = d < -threshold ? false : rising;
    lastInput = x;
    const double c = coefficient;
    state = static_cast<float>((1.0 - c) * state + c * x);
    return state;
}

inline void CSimpleSmooth::followRate()
{
    // Compared bit for bit: a NaN rate that stays is no change either.
    const float rate = sampleRate.load(std::memory_order_acquire);
    if (std::memcmp(&rate, &coefficientRate, sizeof rate) == 0)
        return;
    coefficientRate = rate;
    coefficient = (rising ? attackCoefficient : releaseCoefficient).load(std::memory_order_relaxed);
}

inline float CSimpleSmooth::process(float x)
{
    Steps s = steps();
    const float y = s(x);
    keep(s);
    return y;
}

inline void CSimpleSmooth::processBlock(const float* in, int32_t n, float* out)
{
    Steps s = steps();
    for (int32_t i = 0; i < n; ++i)
        out[i] = s(in[i]);
    keep(s);
}

[[gnu::always_inline]] inline float CSimplePeak::Steps::operator()(float x)
{
    const float a = std::fabs(x);
    const double attack = read.attackNow();
    const double release = read.releaseNow();
    // Both updates computed and one chosen without a branch.
    const float pulled = static_cast<float>(state * (1.0 - attack - release) + a * (attack * peakGain));
    const float decayed = static_cast<float>(state * (1.0 - release));
    state = chooseWhereNotNegative(a - state, pulled, decayed);
    return state;
}

inline float CSimplePeak::process(float x)
{
    Steps s = steps();
    const float y = s(x);
    keep(s);
    return y;
}

[[gnu::always_inline]] inline float CSimpleRMS::Steps::operator()(float x)
{
    const double attack = read.attackNow();
    state = static_cast<float>(x * (x * attack) + (1.0 - attack) * state);
    return state;
}

inline float CSimpleRMS::process(float x)
{
    Steps s = steps();
    s(x);
    keep(s);
    return std::sqrt(state);
}

// Always inlined, so that each instruction-set build of its caller has its own copy.
[[gnu::always_inline]] inline void detectLevelsAndSmooth(CSimplePeak& peak, CSimpleRMS& rms, const float* in, int32_t n,
                                                         float* peakOut, float* rmsOut, CSimpleSmooth& smooth,
                                                         float* gains, int32_t m)
{
    CSimplePeak::Steps p = peak.steps();
    CSimpleRMS::Steps r = rms.steps();
    CSimpleSmooth::Steps s = smooth.steps();
    const int32_t both = std::min(n, m);
    for (int32_t i = 0; i < both; ++i) {
        peakOut[i] = p(in[i]);
        rmsOut[i] = r(in[i]);
        gains[i] = s(gains[i]);
    }
    for (int32_t i = both; i < n; ++i) {
        peakOut[i] = p(in[i]);
        rmsOut[i] = r(in[i]);
    }
    for (int32_t i = both; i < m; ++i)
        gains[i] = s(gains[i]);
    // Apart, so that the roots overlap, four at a time (the same correctly
    // rounded root in each lane).
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(rmsOut + i, _mm_sqrt_ps(_mm_loadu_ps(rmsOut + i)));
    for (; i < n; ++i)
        rmsOut[i] = std::sqrt(rmsOut[i]);
    peak.keep(p);
    rms.keep(r);
    smooth.keep(s);
}
