#include "dsp/SingleChannelLKFS.h"

#include <cmath>
#include <initializer_list>

namespace
{
// The analogue prototypes of BS.1770's K-weighting, as the widely used
// open-source meters state them, turned into biquads by the bilinear
// transform with frequency prewarping.
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfBandGainExponent = 0.4996667741545416;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;
const double kPi = std::acos(-1.0);

void setCoefficients(CSingleChannelLKFS::Biquad& stage, double b0, double b1, double b2, double a1, double a2)
{
    stage.b0 = static_cast<float>(b0);
    stage.b1 = static_cast<float>(b1);
    stage.b2 = static_cast<float>(b2);
    stage.a0 = 1.0f;
    stage.a1 = static_cast<float>(a1);
    stage.a2 = static_cast<float>(a2);
}

void designShelf(CSingleChannelLKFS::Biquad& stage, double rate)
{
    const double k = std::tan(kPi * kShelfFrequency / rate);
    const double vh = std::pow(10.0, kShelfGainDb / 20.0);
    const double vb = std::pow(vh, kShelfBandGainExponent);
    const double a0 = 1.0 + k / kShelfQ + k * k;
    setCoefficients(stage, (vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                    (vh - vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kShelfQ + k * k) / a0);
}

void designHighPass(CSingleChannelLKFS::Biquad& stage, double rate)
{
    // The numerator stays 1, -2, 1 as in the published coefficients.
    const double k = std::tan(kPi * kHighPassFrequency / rate);
    const double a0 = 1.0 + k / kHighPassQ + k * k;
    setCoefficients(stage, 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0);
}
} // namespace

CSingleChannelLKFS::CSingleChannelLKFS(uint32_t length, float sampleRate) : windowLength(length)
{
    setSampleRate(sampleRate);
}

void CSingleChannelLKFS::setSampleRate(float rate)
{
    // At 48 kHz (and for rates that cannot be designed for: not finite, or
    // with the shelf at or above Nyquist) the published coefficients hold,
    // so the filter there behaves bit for bit by design.
    if (rate == 48000.0f || !std::isfinite(rate) || rate <= 2.0 * kShelfFrequency)
    {
        setCoefficients(shelf, 1.5351249, -2.6916962, 1.1983929, -1.6906593, 0.73248076);
        setCoefficients(highPass, 1.0, -2.0, 1.0, -1.9900475, 0.99007225);
        return;
    }
    designShelf(shelf, rate);
    designHighPass(highPass, rate);
}

void CSingleChannelLKFS::apply(Biquad& stage, int32_t n, float* samples)
{
    Biquad s = stage; // a local copy keeps the state in registers
    const double c1 = c1Of(s), c2 = c2Of(s);
    for (int32_t i = 0; i < n; ++i)
        samples[i] = step(s, c1, c2, samples[i]);
    stage = s;
}

void CSingleChannelLKFS::applyShelfStage(int32_t n, float* samples) { apply(shelf, n, samples); }

void CSingleChannelLKFS::applyHighPassStage(int32_t n, float* samples) { apply(highPass, n, samples); }

template <bool WithPartner>
CSingleChannelLKFS::Steps<WithPartner> CSingleChannelLKFS::stepsFor(float* weighted, float* sums,
                                                                 const float* partner) const
{
    const auto lanes = [this](auto of) { return _mm_setr_pd(of(highPass), of(shelf)); };
    Steps<WithPartner> steps;
    steps.a1 = lanes([](const Biquad& s) { return double(s.a1); });
    steps.a2 = lanes([](const Biquad& s) { return double(s.a2); });
    steps.b0 = lanes([](const Biquad& s) { return double(s.b0); });
    steps.c1 = lanes(c1Of);
    steps.c2 = lanes(c2Of);
    steps.w1 = lanes([](const Biquad& s) { return double(s.w1); });
    steps.w2 = lanes([](const Biquad& s) { return double(s.w2); });
    steps.last = _mm_setzero_pd();
    steps.weighted = weighted, steps.sums = sums, steps.partner = partner;
    return steps;
}

template <bool WithPartner>
void CSingleChannelLKFS::keep(const Steps<WithPartner>& steps)
{
    const auto lane = [](__m128d v, int i) { return static_cast<float>(i == 0 ? _mm_cvtsd_f64(v) : _mm_cvtsd_f64(_mm_unpackhi_pd(v, v))); };
    highPass.w1 = lane(steps.w1, 0), highPass.w2 = lane(steps.w2, 0);
    shelf.w1 = lane(steps.w1, 1), shelf.w2 = lane(steps.w2, 1);
}

template CSingleChannelLKFS::Steps<false> CSingleChannelLKFS::stepsFor(float*, float*, const float*) const;
template CSingleChannelLKFS::Steps<true> CSingleChannelLKFS::stepsFor(float*, float*, const float*) const;
template void CSingleChannelLKFS::keep(const Steps<false>&);
template void CSingleChannelLKFS::keep(const Steps<true>&);

float CSingleChannelLKFS::sumOfSquares(int32_t n, const float* samples, float start)
{
    float sum = start;
    for (int32_t i = 0; i < n; ++i)
        sum = addSquare(sum, samples[i]);
    return sum;
}

void CSingleChannelLKFS::resetNonFinite()
{
    for (Biquad* stage : {&shelf, &highPass})
        if (!std::isfinite(stage->w1) || !std::isfinite(stage->w2))
            stage->w1 = stage->w2 = 0.0f;
}
