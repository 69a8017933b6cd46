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
    // In runs up to the ring's end: each run trades the held samples for
    // the new ones, a plain exchange when out is in.
    float* held = ring.data();
    int32_t at = position;
    for (int32_t done = 0; done < n;)
    {
        const int32_t run = std::min(n - done, length - at);
        if (out == in)
            std::swap_ranges(out + done, out + done + run, held + at);
        else
        {
            std::copy(held + at, held + at + run, out + done);
            std::copy(in + done, in + done + run, held + at);
        }
        done += run;
        at = at + run == length ? 0 : at + run;
    }
    position = at;
}
