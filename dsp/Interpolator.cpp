#include "dsp/Interpolator.h"

#include <algorithm>
#include <cmath>

namespace
{
const double kPi = std::acos(-1.0);

const std::vector<double> kFactor4Taps = {
    0.0082340855, 0.035580166, 0.09597338, 0.19622126, 0.32778901, 0.46414912, 0.56814194, 0.60713416,
    0.56814194,   0.46414912,  0.32778901, 0.19622126, 0.09597338, 0.035580166, 0.0082340855};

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

// sinc(t) under a Kaiser window, t in input samples, the window spanning
// tapsPerPhase input samples; scaled so that the taps sum to the factor
// (the level that the inserted zeros take away).
std::vector<double> windowedSinc(int32_t factor, int32_t tapsPerPhase, double beta)
{
    const int32_t count = factor * tapsPerPhase - 1; // the two end taps would be 0
    const double centre = (count - 1) / 2.0;
    const double halfSpan = tapsPerPhase / 2.0;
    std::vector<double> taps(count);
    double sum = 0.0;
    for (int32_t k = 0; k < count; ++k)
    {
        const double t = (k - centre) / factor;
        const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
        const double r = t / halfSpan;
        taps[k] = sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
        sum += taps[k];
    }
    for (double& tap : taps)
        tap *= factor / sum;
    return taps;
}
} // namespace

CInterpolator::CInterpolator()
    : taps(static_cast<size_t>(kMaxFactor) * kDesignedTapsPerPhase)
{
    design(4);
}

void CInterpolator::design(int32_t factor)
{
    currentFactor = factor;
    if (factor == 4)
    {
        usesPreFilter = true;
        b0 = 2.0588236f;
        b1 = -0.30882353f;
        a1 = 0.75f;
        setTaps(kFactor4Taps);
        return;
    }
    usesPreFilter = false;
    b0 = 1.0f;
    b1 = a1 = 0.0f;
    setTaps(factor == 1 ? std::vector<double>{1.0} : windowedSinc(factor, kDesignedTapsPerPhase, kKaiserBeta));
}

void CInterpolator::setTaps(const std::vector<double>& firTaps)
{
    tapCount = static_cast<int32_t>(firTaps.size());
    tapsPerPhase = (tapCount + currentFactor - 1) / currentFactor;
    std::fill(taps.begin(), taps.end(), 0.0f);
    std::copy(firTaps.begin(), firTaps.end(), taps.begin());
}

std::vector<double> CInterpolator::impulseResponse() const
{
    return std::vector<double>(taps.begin(), taps.begin() + tapCount);
}

// Output phase p sums tap k = m*F + p times the input m samples back, m
// ascending: the order of the sum over the zero-stuffed signal, whose other
// terms are exact zeros. The padding taps add exact zeros too. The history
// is worked on in a local copy: stores to `out` cannot touch it.
template <int32_t F>
void CInterpolator::run(const float* samples, int32_t n, float* out)
{
    const int32_t f = F > 0 ? F : currentFactor;
    // The specified pair has 4 input samples per phase: a fixed count there.
    const int32_t steps = F == 4 ? 4 : tapsPerPhase;
    const float* allTaps = taps.data();
    std::array<float, 2 * kHistory> recentInputs = history;
    int32_t newest = position;
    float sum[F > 0 ? F : kMaxFactor];
    for (int32_t i = 0; i < n; ++i, out += f)
    {
        newest = (newest + kHistory - 1) % kHistory;
        recentInputs[newest] = recentInputs[newest + kHistory] = samples[i];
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
}

void CInterpolator::process(const float* samples, int32_t n, float* out)
{
    if (currentFactor == 4)
        run<4>(samples, n, out); // the common case, with a fixed width
    else
        run<0>(samples, n, out);
}

void CInterpolator::resetNonFinite()
{
    for (float value : history)
        if (!std::isfinite(value))
        {
            history.fill(0.0f);
            return;
        }
}
