#pragma once

#include <cstdint>
#include <vector>

// A delay of whole samples for one channel, up to a capacity sized off the
// audio thread (reserve); setting and running it allocate nothing. A new
// delay starts from silence: the samples held are of the old alignment.
class CDelayLine
{
public:
    // Room for delays up to `samples` (kept if already larger), and silence:
    // processing starts (or resumes) afresh.
    void reserve(int32_t samples);
    int32_t capacity() const { return static_cast<int32_t>(ring.size()); }

    // Clamped to 0..capacity(); a change clears the line.
    void setDelay(int32_t samples);
    int32_t delay() const { return length; }

    // out[i] = the input `delay` samples before in[i]; out is in or apart from it.
    void process(const float* in, float* out, int32_t n);

    // Zeros what it holds. A non-finite sample needs no reset: it leaves
    // after `delay` samples, as it would have left at once without one.
    void clear();

private:
    std::vector<float> ring;
    int32_t length = 0;
    int32_t position = 0; // where the oldest held sample is, and the next one goes
};
