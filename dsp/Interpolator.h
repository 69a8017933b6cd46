#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <vector>

// W floats in one vector (a size that depends on a template parameter
// needs a type of its own for each).
template <int32_t W>
struct LanesOf;
template <>
struct LanesOf<8>
{
    using type = float __attribute__((vector_size(8 * sizeof(float))));
};
template <>
struct LanesOf<16>
{
    using type = float __attribute__((vector_size(16 * sizeof(float))));
};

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

    // The factors but 4 that run in lanes (interpolateInLanes): those of
    // the rates from 16 kHz up. Slower rates take the plain loop.
    static constexpr bool hasLanesFor(int32_t factor)
    {
        return factor == 1 || factor == 2 || factor == 3 || factor == 6 || factor == 8 || factor == 12;
    }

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
    [[gnu::always_inline]] void preFilterAndInterpolate4(float* samples, int32_t n, float* out, float& state,
                                                         OnValues& onValues, OnInput& onInput)
    {
        fourPhases<true>(samples, n, out, state, onValues, onInput);
    }
    // The same for samples already pre-filtered (with preFilterStep(), by a
    // loop that overlaps this one's recursion with another's): the FIR only.
    template <class OnValues>
    [[gnu::always_inline]] void interpolatePreFiltered4(float* samples, int32_t n, float* out, OnValues& onValues)
    {
        float unused = 0.0f;
        struct
        {
            void operator()(float) {}
        } nothing;
        fourPhases<false>(samples, n, out, unused, onValues, nothing);
    }

    // The factors without a pre-filter that have lanes: as process, each
    // sample first handed to onInput(x), and the values handed on in order
    // to onValues, four at a time as onValues(values, out) and the last of a
    // block one at a time as onValues.one(value) (both store at out). False,
    // with nothing done, for a factor without lanes.
    //
    // W (8 or 16) consecutive values of the zero-stuffed signal are worked
    // on at once, whatever their phases: lane l sums the taps of its own
    // phase times the inputs m samples back, m ascending, each product
    // rounded and added in the plain loop's order, so every lane gets that
    // loop's sum (up to the sign of a zero, which the consumer's magnitudes
    // drop). The inputs are read from a line of them, each written F times,
    // so that the inputs of W lanes are one load wherever the lanes fall.
    // Always inlined: the caller's build is the lanes' build.
    template <int32_t W, class OnValues, class OnInput>
    bool interpolateInLanes(const float* samples, int32_t n, float* out, OnValues& onValues, OnInput& onInput);

    // Tap k of the filter over the zero-stuffed signal (k from the newest
    // value), with the padding zeros: tapsPerPhase * factor of them.
    float tap(int32_t k) const { return taps[size_t(k)]; }
    int32_t tapCount() const { return tapsPerPhase * currentFactor; }

    void resetNonFinite();
    // Forgets the inputs: the next ones follow silence.
    void clearHistory() { history.fill(0.0f); }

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

    template <bool PreFilters, class OnValues, class OnInput>
    void fourPhases(float* samples, int32_t n, float* out, float& state, OnValues& onValues, OnInput& onInput);

    template <int32_t F, int32_t W, class OnValues, class OnInput>
    void inLanes(const float* samples, int32_t n, float* out, OnValues& onValues, OnInput& onInput);

    // The lanes' sizes for a factor F and W lanes (8 or 16): the fewest
    // vectors whose values are those of whole inputs (a pattern of phases
    // that repeats), a group of inputs that fills at least three such
    // vectors (sums that are worked on side by side: each is a chain of
    // additions), and a chunk of inputs at a time in the line.
    static constexpr int32_t kChunk = 64; // inputs, a multiple of every group
    static constexpr int32_t tapsPerPhaseOf(int32_t factor) { return factor == 1 ? 1 : kDesignedTapsPerPhase; }
    static constexpr int32_t vectorsOf(int32_t factor, int32_t w) { return std::lcm(w, factor) / w; }
    static constexpr int32_t groupVectorsOf(int32_t factor, int32_t w)
    {
        return vectorsOf(factor, w) == 1 ? 4 : vectorsOf(factor, w);
    }
    // The taps of both widths, eight lanes first; at most three vectors'
    // pattern (hasLanesFor's factors), and lines of at most factor 12.
    static constexpr int32_t kLaneTaps8 = 3 * kDesignedTapsPerPhase * 8;
    static constexpr int32_t kLaneTaps = kLaneTaps8 + 3 * kDesignedTapsPerPhase * 16;
    static constexpr int32_t kLine = (kDesignedTapsPerPhase - 1 + kChunk) * 12 + 16;
    void designLanes();

    static constexpr int32_t kHistory = 32; // >= taps per phase
    int32_t currentFactor = 0;
    bool usesPreFilter = false;
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    int32_t tapsPerPhase = 0;
    std::vector<float> taps; // the FIR, padded with zeros to tapsPerPhase * F
    // For lanes: tap m of each lane of vector v of a group, at (v * taps
    // per phase + m) * W + lane from the start of width W's.
    std::vector<float> laneTaps;
    // For lanes: the T - 1 inputs before a chunk and the chunk's inputs,
    // each written F times in a row, oldest first.
    std::vector<float> line;
    // The last kHistory inputs, newest at [position], each stored twice so
    // that they are always contiguous from there.
    std::array<float, 2 * kHistory> history{};
    int32_t position = 0;
};

// Always inlined, so that each instruction-set build of its caller has its own copy.
template <bool PreFilters, class OnValues, class OnInput>
[[gnu::always_inline]] inline void CInterpolator::fourPhases(float* samples, int32_t n, float* out, float& state,
                                                             OnValues& onValues, OnInput& onInput)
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
        float x = sample;
        if constexpr (PreFilters)
            samples[i] = x = preFilter(sample, s);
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

template <int32_t W, class OnValues, class OnInput>
[[gnu::always_inline]] inline bool CInterpolator::interpolateInLanes(const float* samples, int32_t n, float* out,
                                                                     OnValues& onValues, OnInput& onInput)
{
    if (usesPreFilter || !hasLanesFor(currentFactor))
        return false;
    switch (currentFactor)
    {
    case 1: inLanes<1, W>(samples, n, out, onValues, onInput); break;
    case 2: inLanes<2, W>(samples, n, out, onValues, onInput); break;
    case 3: inLanes<3, W>(samples, n, out, onValues, onInput); break;
    case 6: inLanes<6, W>(samples, n, out, onValues, onInput); break;
    case 8: inLanes<8, W>(samples, n, out, onValues, onInput); break;
    case 12: inLanes<12, W>(samples, n, out, onValues, onInput); break;
    }
    return true;
}

// W lanes of the caller's build (a build without them splits each
// operation, lane by lane the same).
template <int32_t F, int32_t W, class OnValues, class OnInput>
[[gnu::always_inline]] inline void CInterpolator::inLanes(const float* samples, int32_t n, float* out,
                                                          OnValues& onValues, OnInput& onInput)
{
    static_assert(hasLanesFor(F) && (W == 8 || W == 16) && vectorsOf(F, W) <= 3, "lanes for F");
    using Lanes = typename LanesOf<W>::type;
    constexpr int32_t T = tapsPerPhaseOf(F), pattern = vectorsOf(F, W), vectors = groupVectorsOf(F, W);
    constexpr int32_t groupInputs = vectors * W / F;
    constexpr int32_t past = (T - 1) * F; // the line's values before the chunk's
    static_assert(kChunk % groupInputs == 0 && past + kChunk * F + W <= kLine, "a chunk of whole groups fits");
    float* const chunkLine = line.data() + past;

    // An input's F places in the line, in whole vectors: the lanes past
    // them are overwritten by the next input's, or lie past the chunk.
    const auto write = [](float* at, float x) __attribute__((always_inline)) {
        const Lanes copies = Lanes{} + x;
        for (int32_t r = 0; r < F; r += W)
            std::memcpy(at + r, &copies, sizeof copies);
    };
    const float* recent = &history[position]; // recent[m] is the input m + 1 samples before the block
    for (int32_t m = T - 2; m >= 0; --m)      // oldest first
        write(chunkLine - (m + 1) * F, recent[m]);

    // The sums of Count vectors of a group from its vector `first`, the
    // group's values starting at `group` in the line: lane l the value of
    // its phase, from the newest product itself rather than 0 plus it. The
    // loops unrolled, so that the sums stay in registers.
    const float* lanesTaps = laneTaps.data() + (W == 8 ? 0 : kLaneTaps8);
    const auto sumsAt = [lanesTaps](const float* group, int32_t first, auto count, Lanes* sums)
                            __attribute__((always_inline)) {
        constexpr int32_t Count = decltype(count)::value;
        Lanes x, t;
#pragma GCC unroll 4
        for (int32_t v = 0; v < Count; ++v)
        {
            std::memcpy(&x, group + (first + v) * W, sizeof x);
            std::memcpy(&t, lanesTaps + ((first + v) % pattern) * T * W, sizeof t);
            sums[v] = t * x;
        }
#pragma GCC unroll 24
        for (int32_t m = 1; m < T; ++m)
#pragma GCC unroll 4
            for (int32_t v = 0; v < Count; ++v)
            {
                std::memcpy(&x, group + (first + v) * W - m * F, sizeof x);
                std::memcpy(&t, lanesTaps + (((first + v) % pattern) * T + m) * W, sizeof t);
                sums[v] = sums[v] + t * x;
            }
    };
    OnValues consumer = onValues;
    OnInput input = onInput;
    for (int32_t done = 0; done < n; done += kChunk)
    {
        if (done > 0) // the inputs before this chunk
            std::memmove(line.data(), line.data() + kChunk * F, sizeof(float) * past);
        const int32_t count = std::min(kChunk, n - done);
        int32_t g = 0;
        for (; g + groupInputs <= count; g += groupInputs)
        {
            for (int32_t i = 0; i < groupInputs; ++i)
            {
                const float x = samples[done + g + i];
                input(x);
                write(chunkLine + (g + i) * F, x);
            }
            float* values = out + (done + g) * F;
            Lanes sums[vectors];
            sumsAt(chunkLine + g * F, 0, std::integral_constant<int32_t, vectors>{}, sums);
            for (int32_t v = 0; v < vectors; ++v)
                for (int32_t k = 0; k < W; k += 4)
                {
                    __m128 four;
                    std::memcpy(&four, reinterpret_cast<const float*>(&sums[v]) + k, sizeof four);
                    consumer(four, values + v * W + k);
                }
        }
        if (g == count)
            continue;
        // The block's last inputs, fewer than a group: their vectors
        // whole (the lanes past them read what the line held before), and
        // only their values kept.
        for (int32_t i = g; i < count; ++i)
        {
            const float x = samples[done + i];
            input(x);
            write(chunkLine + i * F, x);
        }
        float* values = out + (done + g) * F;
        const int32_t valueCount = (count - g) * F;
        for (int32_t v = 0; v * W < valueCount; ++v)
        {
            Lanes sum;
            sumsAt(chunkLine + g * F, v, std::integral_constant<int32_t, 1>{}, &sum);
            std::memcpy(values + v * W, &sum, sizeof(float) * size_t(std::min(W, valueCount - v * W)));
        }
        int32_t k = 0;
        for (; k + 4 <= valueCount; k += 4)
            consumer(_mm_loadu_ps(values + k), values + k);
        for (; k < valueCount; ++k)
            consumer.one(values[k]);
    }
    onValues = consumer;
    onInput = input;
    for (int32_t i = std::max(n - kHistory, 0); i < n; ++i)
        remember(samples[i]);
}
