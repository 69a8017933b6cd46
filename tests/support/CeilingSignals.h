#pragma once
// The true-peak ceiling's test signals, stereo, at any rate: EBU Tech 3341's
// true-peak sines, 0 dBFS sines whose crests fall between samples, pink
// noise 12 dB hot and dense transients up to +6 dBFS; and libebur128's true
// peak of a stereo signal, the reference nobody here wrote.
#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ceiling_signals {

inline const double kPi = std::acos(-1.0);

struct Stereo
{
    std::vector<float> left, right;
};

// Fades in and out over 20 ms: a tone that starts at full swing rings in
// every band-limited interpolator and truly peaks higher than its crest.
inline void fade(std::vector<float>& x, double rate)
{
    const size_t n = std::min(x.size() / 2, size_t(0.02 * rate));
    for (size_t i = 0; i < n; ++i)
    {
        const float w = static_cast<float>(0.5 - 0.5 * std::cos(kPi * double(i) / double(n)));
        x[i] *= w;
        x[x.size() - 1 - i] *= w;
    }
}

inline Stereo sine(double rate, double frequency, double db, double phaseDegrees)
{
    Stereo s;
    s.left.resize(size_t(rate)); // a second
    const double amplitude = std::pow(10.0, db / 20.0);
    for (size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = float(amplitude * std::sin(2.0 * kPi * frequency * double(i) / rate + phaseDegrees * kPi / 180.0));
    fade(s.left, rate);
    s.right = s.left;
    return s;
}

// Paul Kellet's refined pink filter over seeded white noise, at an RMS
// level in dB; the right channel is other noise.
inline Stereo pinkNoise(double rate, double db)
{
    Stereo s;
    for (uint32_t seed : {1u, 2u})
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> white(-1.0, 1.0);
        std::vector<double> y(size_t(2 * rate));
        double b[7] = {};
        double power = 0.0;
        for (double& v : y)
        {
            const double w = white(random);
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            v = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
            b[6] = w * 0.115926;
            power += v * v;
        }
        const double scale = std::pow(10.0, db / 20.0) / std::sqrt(power / double(y.size()));
        std::vector<float>& out = seed == 1 ? s.left : s.right;
        for (double v : y)
            out.push_back(float(v * scale));
    }
    return s;
}

// Clicks, drum-like decaying bursts and their overlaps, up to +6 dBFS.
inline Stereo transients(double rate)
{
    Stereo s;
    s.left.assign(size_t(2 * rate), 0.0f);
    s.right = s.left;
    std::mt19937 random(3341);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (size_t start = 0; start < s.left.size(); start += size_t(rate * (0.005 + 0.03 * unit(random))))
    {
        const double frequency = 200.0 + 8000.0 * unit(random), amplitude = 2.0 * unit(random);
        const double decay = 0.0005 + 0.01 * unit(random), pan = unit(random);
        for (size_t i = start; i < s.left.size() && i < start + size_t(0.1 * rate); ++i)
        {
            const double t = double(i - start) / rate;
            const double v = amplitude * std::exp(-t / decay) * std::sin(2.0 * kPi * frequency * t + 1.0);
            s.left[i] += float(v * pan);
            s.right[i] += float(v * (1.0 - pan));
        }
    }
    return s;
}

inline double truePeakDb(const Stereo& s, double rate)
{
    ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames;
    for (size_t i = 0; i < s.left.size(); ++i)
        frames.insert(frames.end(), {s.left[i], s.right[i]});
    ebur128_add_frames_float(state, frames.data(), s.left.size());
    double peak = 0.0;
    for (unsigned c = 0; c < 2; ++c)
    {
        double p = 0.0;
        ebur128_true_peak(state, c, &p);
        peak = std::fmax(peak, p);
    }
    ebur128_destroy(&state);
    return 20.0 * std::log10(peak);
}


struct Signal
{
    std::string name;
    std::function<Stereo(double rate)> make;
};

inline std::vector<Signal> signals()
{
    std::vector<Signal> all;
    const struct
    {
        double frequency, phase;
    } tech3341[] = {{12000, 0}, {12000, 45}, {8000, 60}, {6000, 67.5}};
    for (const auto& t : tech3341)
        all.push_back({"Tech 3341 " + std::to_string(int(t.frequency)) + " Hz at " + std::to_string(t.phase) + " degrees",
                       [t](double r) { return sine(r, t.frequency, -6.0206, t.phase); }});
    for (double f : {1000.0, 5000.0, 10000.0, 19000.0})
        all.push_back({"0 dBFS sine at " + std::to_string(int(f)) + " Hz", [f](double r) { return sine(r, f, 0.0, 30.0); }});
    all.push_back({"pink noise at +12 dB", [](double r) { return pinkNoise(r, 12.0); }});
    all.push_back({"dense transients", [](double r) { return transients(r); }});
    return all;
}

} // namespace ceiling_signals
