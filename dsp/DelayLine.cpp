#include "dsp/DelayLine.h"

#include <algorithm>

void CDelayLine::reserve(int32_t samples)
{
    if (samples > capacity())
        ring.resize(static_cast<size_t>(samples));
    length = std::min(length, capacity());
    clear();
}

void CDelayLine::setDelay(int32_t samples)
{
    samples = std::clamp(samples, 0, capacity());
    if (samples == length)
        return;
    length = samples;
    clear();
}

void CDelayLine::clear()
{
    std::fill(ring.begin(), ring.end(), 0.0f);
    position = 0;
}

void CDelayLine::process(const float* in, float* out, int32_t n)
{
    if (length == 0)
    {
        if (out != in)
            std::copy(in, in + n, out);
        return;
    }
    float* held = ring.data();
    int32_t at = position;
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = in[i]; // read before out[i], which may be the same sample, is written
        out[i] = held[at];
        held[at] = x;
        at = at + 1 == length ? 0 : at + 1;
    }
    position = at;
}
