#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The pre-filter/interpolator pair of the true-peak meter for one
// oversampling factor F, and the interpolator's history of input samples.
//
// Factor 4 is the published pair: the emphasis pre-filter and the 15-tap FIR
// over the zero-stuffed signal, summed tap by tap from the newest value in
// single precision. Inserted zeros add exact zeros to that sum, so the
// filter runs polyphase over the input samples alone and gives identical
// values. Factor 1 is plain sample values. Every other factor gets a
// Kaiser-windowed sinc of 24 input samples' span, cut off at the input
// Nyquist frequency with unity gain, and no pre-filter: it is flat enough on
// its own that no emphasis is needed.
class CInterpolator
{
public:
    static constexpr int32_t kMaxFactor = 192; // rates down to 1000 Hz
    static constexpr int32_t kDesignedTapsPerPhase = 24;
    static constexpr double kKaiserBeta = 8.0;

    CInterpolator();

    // Designs the pair for a factor in 1..kMaxFactor. The history is kept:
    // after a change its older samples are read as if they had come at the
    // new factor, a transient of a few samples.
    void design(int32_t factor);

    int32_t factor() const { return currentFactor; }
    bool hasPreFilter() const { return usesPreFilter; }
    float preB0() const { return b0; }
    float preB1() const { return b1; }
    float preA1() const { return a1; }

    // One step of the pre-filter w = x - a1*state, y = b0*x + (b1 - a1*b0)*state
    // with its constants in double precision; returns y, state becomes w.
    struct PreFilterStep
    {
        double b0, a1, c1;
        float operator()(float x, float& state) const
        {
            const float w = static_cast<float>(x - a1 * state);
            const float y = static_cast<float>(b0 * x + c1 * state);
            state = w;
            return y;
        }
    };
    PreFilterStep preFilterStep() const { return {b0, a1, b1 - double(a1) * double(b0)}; }

    // Writes F values per input sample to `out`.
    void process(const float* samples, int32_t n, float* out);
    // Pre-filters the samples in place (carrying `state`), then process: in
    // one loop, so that the pre-filter's recursion overlaps the FIR's work.
    // The values are those of the two steps one after the other.
    void preFilterAndProcess(float* samples, int32_t n, float* out, float& state);

    // Factor 4 with its pre-filter, the common case: as preFilterAndProcess,
    // with the four phases in SIMD lanes (the same sums, lane by lane, up to
    // the sign of a zero), and each sample's four values handed to
    // onValues(values, out) instead of stored: the consumer stores them at
    // out. Each sample also goes to onInput(x) before it is pre-filtered. In
    // one loop, so that the pre-filter's recursion, the FIR and the callers'
    // work overlap; both are worked on in local copies, kept in registers.
    template <class OnValues, class OnInput>
    void preFilterAndInterpolate4(float* samples, int32_t n, float* out, float& state, OnValues& onValues,
                                  OnInput& onInput);

    void resetNonFinite();

private:
    // With a `filtered` buffer (which may be `samples`), pre-filters each
    // sample on the way in, carrying `preFilterState`, and stores it there.
    template <int32_t F>
    void run(const float* samples, int32_t n, float* out, float* filtered, float& preFilterState);

    void remember(float input)
    {
        position = (position + kHistory - 1) % kHistory;
        history[position] = history[position + kHistory] = input;
    }

    static constexpr int32_t kHistory = 32; // >= taps per phase
    int32_t currentFactor = 0;
    bool usesPreFilter = false;
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    int32_t tapsPerPhase = 0;
    std::vector<float> taps; // the FIR, padded with zeros to tapsPerPhase * F
    // The last kHistory inputs, newest at [position], each stored twice so
    // that they are always contiguous from there.
    std::array<float, 2 * kHistory> history{};
    int32_t position = 0;
};

// Always inlined, so that each instruction-set build of its caller has its own copy.
template <class OnValues, class OnInput>
[[gnu::always_inline]] inline void CInterpolator::preFilterAndInterpolate4(float* samples, int32_t n, float* out, float& state, OnValues& onValues,
                                             OnInput& onInput)
{
    const PreFilterStep preFilter = preFilterStep();
    float s = state;
    const float* t = taps.data(); // tap m*4 + p for phase p, m inputs back
    const __m128 taps0 = _mm_loadu_ps(t), taps1 = _mm_loadu_ps(t + 4), taps2 = _mm_loadu_ps(t + 8),
                 taps3 = _mm_loadu_ps(t + 12);
    const float* recent = &history[position]; // recent[m] is the input m samples back
    __m128 back0 = _mm_set1_ps(recent[0]), back1 = _mm_set1_ps(recent[1]), back2 = _mm_set1_ps(recent[2]), back3;
    OnValues consumer = onValues;
    OnInput input = onInput;
    for (int32_t i = 0; i < n; ++i, out += 4)
    {
        const float sample = samples[i]; // read once: onInput may store
        input(sample);
        const float x = preFilter(sample, s);
        samples[i] = x;
        back3 = back2, back2 = back1, back1 = back0, back0 = _mm_set1_ps(x);
        // From the newest product itself rather than 0 plus it: the two
        // differ only in the sign of a zero, which the consumer's
        // magnitudes drop.
        __m128 sum = _mm_mul_ps(taps0, back0);
        sum = _mm_add_ps(sum, _mm_mul_ps(taps1, back1));
        sum = _mm_add_ps(sum, _mm_mul_ps(taps2, back2));
        sum = _mm_add_ps(sum, _mm_mul_ps(taps3, back3));
        consumer(sum, out);
    }
    onValues = consumer;
    onInput = input;
    state = s;
    for (int32_t i = std::max(n - kHistory, 0); i < n; ++i)
        remember(samples[i]);
}
