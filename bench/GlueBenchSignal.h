#pragma once
// What the faces' glue benchmarks share: the noise they run and the thread's
// CPU clock they time it by.
#include <ctime>
#include <random>
#include <vector>

namespace glue_bench {

constexpr double kRate = 48000.0;
constexpr int kFrames = 2 * 48000; // two seconds a run

inline double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A run of noise and room for one more block of up to 4096 frames.
inline std::vector<float> noise(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> v(kFrames + 4096);
    for (float& x : v)
        x = uniform(random);
    return v;
}

} // namespace glue_bench
