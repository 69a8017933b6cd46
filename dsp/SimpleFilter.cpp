#include "dsp/SimpleFilter.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

CSimpleFilter::CSimpleFilter(float attack, float release, float rate, float initialState)
    : attackCoefficient(coefficientFor(attack, rate)),
      releaseCoefficient(coefficientFor(release, rate)),
      state(initialState),
      sampleRate(rate),
      attackTime(attack),
      releaseTime(release)
{
}

float CSimpleFilter::coefficientFor(float time, float rate)
{
    const long double product = static_cast<long double>(time) * rate;
    // A time of 0 means "follow the input at once". A negative or NaN time
    // or rate (host values out of range) is treated the same way: the
    // formula would give a coefficient outside 0..1 and an unstable filter.
    if (!(product > 0.0L))
        return 1.0f;
    const float quotient = static_cast<float>(-2.2f / product);
    const float e = std::exp(quotient);
    return 1.0f - e;
}

void CSimpleFilter::setAttack(float time, float rate)
{
    attackTime.store(time, relaxed);
    attackCoefficient.store(coefficientFor(time, rate), relaxed);
    sampleRate.store(rate, std::memory_order_release);
}

void CSimpleFilter::setRelease(float time, float rate)
{
    releaseTime.store(time, relaxed);
    releaseCoefficient.store(coefficientFor(time, rate), relaxed);
    sampleRate.store(rate, std::memory_order_release);
}

// Both coefficients before the rate: the smoother takes its coefficient for
// a new rate once, when it sees the rate change.
void CSimpleFilter::setSampleRate(float rate)
{
    attackCoefficient.store(coefficientFor(getAttackTime(), rate), relaxed);
    releaseCoefficient.store(coefficientFor(getReleaseTime(), rate), relaxed);
    sampleRate.store(rate, std::memory_order_release);
}

void CSimpleFilter::resetNonFinite()
{
    if (!std::isfinite(state))
        state = 0.0f;
}

CSimpleSmooth::CSimpleSmooth(float attackTime, float releaseTime, float rate, float initialState)
    : CSimpleFilter(attackTime, releaseTime, rate, initialState),
      coefficient(getAttackCoefficient()),
      coefficientRate(rate)
{
}

void CSimpleSmooth::resetNonFinite()
{
    CSimpleFilter::resetNonFinite();
    if (!std::isfinite(lastInput))
        lastInput = 0.0f;
}
