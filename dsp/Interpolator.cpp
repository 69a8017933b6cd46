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
    : phaseTaps(static_cast<size_t>(kMaxFactor) * kDesignedTapsPerPhase), phaseLengths(kMaxFactor)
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
    // Output phase p of input sample i sums the taps k = p + F*m, which meet
    // input sample i - m; m ascending keeps the specified order of the sum.
    const int32_t count = static_cast<int32_t>(firTaps.size());
    tapsPerPhase = (count + currentFactor - 1) / currentFactor;
    for (int32_t p = 0; p < currentFactor; ++p)
    {
        int32_t m = 0;
        for (int32_t k = p; k < count; k += currentFactor, ++m)
            phaseTaps[p * tapsPerPhase + m] = static_cast<float>(firTaps[k]);
        phaseLengths[p] = m;
    }
}

std::vector<double> CInterpolator::impulseResponse() const
{
    std::vector<double> taps;
    for (int32_t m = 0; m < tapsPerPhase; ++m)
        for (int32_t p = 0; p < currentFactor; ++p)
            if (m < phaseLengths[p])
                taps.push_back(phaseTaps[p * tapsPerPhase + m]);
    return taps;
}

void CInterpolator::push(float x)
{
    position = (position + kHistory - 1) % kHistory;
    history[position] = x;
    history[position + kHistory] = x;
}

void CInterpolator::process(const float* samples, int32_t n, float* out)
{
    for (int32_t i = 0; i < n; ++i)
    {
        push(samples[i]);
        const float* recent = &history[position]; // recent[m] is input i - m
        for (int32_t p = 0; p < currentFactor; ++p)
        {
            const float* taps = &phaseTaps[p * tapsPerPhase];
            float y = 0.0f;
            for (int32_t m = 0; m < phaseLengths[p]; ++m)
                y += taps[m] * recent[m];
            *out++ = y;
        }
    }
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
