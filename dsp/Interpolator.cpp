#include "dsp/Interpolator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const double kPi = std::acos(-1.0);

const float kFactor4Taps[] = {0.0082340855f, 0.035580166f, 0.09597338f, 0.19622126f, 0.32778901f,
                              0.46414912f,   0.56814194f,  0.60713416f, 0.56814194f, 0.46414912f,
                              0.32778901f,   0.19622126f,  0.09597338f, 0.035580166f, 0.0082340855f};

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1e-17 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Tap k of `count`: sinc(t) under a Kaiser window, t in input samples from
// the centre, the window spanning tapsPerPhase input samples.
double windowedSinc(int32_t k, int32_t count, int32_t factor, int32_t tapsPerPhase, double beta)
{
    const double t = (k - (count - 1) / 2.0) / factor;
    const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
    const double r = t / (tapsPerPhase / 2.0);
    return sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
}
} // namespace

CInterpolator::CInterpolator()
    : taps(static_cast<size_t>(kMaxFactor) * kDesignedTapsPerPhase), laneTaps(kLaneTaps), line(kLine)
{
    design(4);
}

void CInterpolator::design(int32_t factor)
{
    // Runs on the audio thread when the rate changes: it writes into the
    // storage sized at construction and allocates nothing.
    currentFactor = factor;
    usesPreFilter = factor == 4;
    b0 = usesPreFilter ? 2.0588236f : 1.0f;
    b1 = usesPreFilter ? -0.30882353f : 0.0f;
    a1 = usesPreFilter ? 0.75f : 0.0f;
    std::fill(taps.begin(), taps.end(), 0.0f);
    int32_t tapCount = 0;
    if (factor == 4)
    {
        tapCount = 15;
        std::copy(std::begin(kFactor4Taps), std::end(kFactor4Taps), taps.begin());
    }
    else if (factor == 1)
    {
        tapCount = 1;
        taps[0] = 1.0f;
    }
    else
    {
        // The two end taps of factor * tapsPerPhase would be 0. Scaled so
        // that the taps sum to the factor: the level the zeros take away.
        tapCount = factor * kDesignedTapsPerPhase - 1;
        double sum = 0.0;
        for (int32_t k = 0; k < tapCount; ++k)
            sum += windowedSinc(k, tapCount, factor, kDesignedTapsPerPhase, kKaiserBeta);
        for (int32_t k = 0; k < tapCount; ++k)
            taps[k] = static_cast<float>(windowedSinc(k, tapCount, factor, kDesignedTapsPerPhase, kKaiserBeta) *
                                         factor / sum);
    }
    tapsPerPhase = (tapCount + factor - 1) / factor;
    designLanes();
}

// Lane l of vector v of a group of W lanes holds the group's value v*W + l,
// of phase (v*W + l) % F: its tap m is that phase's, m inputs back.
void CInterpolator::designLanes()
{
    if (usesPreFilter || !hasLanesFor(currentFactor))
        return;
    const int32_t f = currentFactor;
    for (const int32_t w : {8, 16})
    {
        float* lanesTaps = laneTaps.data() + (w == 8 ? 0 : kLaneTaps8);
        for (int32_t v = 0; v < vectorsOf(f, w); ++v)
            for (int32_t m = 0; m < tapsPerPhase; ++m)
                for (int32_t l = 0; l < w; ++l)
                    lanesTaps[(v * tapsPerPhase + m) * w + l] = taps[size_t(m * f + (v * w + l) % f)];
    }
}

// Output phase p sums tap k = m*F + p times the input m samples back, m
// ascending: the order of the sum over the zero-stuffed signal, whose other
// terms are exact zeros. The padding taps add exact zeros too (for finite
// input; a non-finite one spoils the block either way). The history
// is worked on in a local copy: stores to `out` cannot touch it.
template <int32_t F>
void CInterpolator::run(const float* samples, int32_t n, float* out, float* filtered, float& preFilterState)
{
    const PreFilterStep preFilter = preFilterStep();
    float state = preFilterState; // a local: `filtered` may alias it
    const int32_t f = F > 0 ? F : currentFactor;
    // The published pair has 4 input samples per phase: a fixed count there.
    const int32_t steps = F == 4 ? 4 : tapsPerPhase;
    const float* allTaps = taps.data();
    std::array<float, 2 * kHistory> recentInputs = history;
    int32_t newest = position;
    float sum[F > 0 ? F : kMaxFactor];
    for (int32_t i = 0; i < n; ++i, out += f)
    {
        float x = samples[i];
        if (filtered)
            filtered[i] = x = preFilter(x, state);
        newest = (newest + kHistory - 1) % kHistory;
        recentInputs[newest] = recentInputs[newest + kHistory] = x;
        const float* recent = &recentInputs[newest]; // recent[m] is the input m samples back
        for (int32_t p = 0; p < f; ++p)
            sum[p] = 0.0f;
        for (int32_t m = 0; m < steps; ++m)
        {
            const float* phaseTaps = allTaps + m * f;
            const float input = recent[m];
            for (int32_t p = 0; p < f; ++p)
                sum[p] += phaseTaps[p] * input;
        }
        for (int32_t p = 0; p < f; ++p)
            out[p] = sum[p];
    }
    history = recentInputs;
    position = newest;
    preFilterState = state;
}

void CInterpolator::process(const float* samples, int32_t n, float* out)
{
    float unused = 0.0f;
    if (currentFactor == 4)
        run<4>(samples, n, out, nullptr, unused); // the common case, with a fixed width
    else
        run<0>(samples, n, out, nullptr, unused);
}

void CInterpolator::preFilterAndProcess(float* samples, int32_t n, float* out, float& state)
{
    if (!usesPreFilter)
        process(samples, n, out);
    else if (currentFactor == 4)
        run<4>(samples, n, out, samples, state);
    else
        run<0>(samples, n, out, samples, state);
}

void CInterpolator::resetNonFinite()
{
    // One copy of the inputs tells for both; without an early exit the
    // compiler checks them in SIMD lanes.
    bool finite = true;
    for (int32_t i = 0; i < kHistory; ++i)
        finite &= std::fabs(history[size_t(i)]) <= std::numeric_limits<float>::max();
    if (!finite)
        history.fill(0.0f);
}
