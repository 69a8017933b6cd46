#include "dsp/FloatingWindow.h"
#include "dsp/SingleChannelLKFS.h"
#include "dsp/StereoLoudness.h"
#include "dsp/TruePeak.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

// Our loudness and true-peak meters against libebur128 on the same mono
// signals: it catches the mistakes that our code and our own tests share.
namespace
{
const double kPi = std::acos(-1.0);
constexpr size_t kBlock = 512;

struct Signal
{
    std::string name;
    std::function<std::vector<float>(double rate)> make;
};

std::vector<float> sine(double rate, double frequency, double amplitude)
{
    std::vector<float> x(static_cast<size_t>(3 * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * i / rate + 0.4));
    return x;
}

std::vector<float> noise(double rate, double amplitude)
{
    std::mt19937 random(1770); // seeded: the same noise every run
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(3 * rate));
    for (float& s : x)
        s = static_cast<float>(amplitude * sample(random));
    return x;
}

// Seeded white noise low-passed below `cutoff` (a Blackman-windowed sinc in
// double precision), scaled to a peak sample of `amplitude`.
std::vector<float> bandLimitedNoise(double rate, double cutoff, double amplitude)
{
    const std::vector<float> white = noise(rate, 1.0);
    const int half = 127;
    std::vector<double> taps(2 * half + 1);
    for (int k = -half; k <= half; ++k)
    {
        const double t = 2.0 * cutoff / rate;
        const double sinc = k == 0 ? t : std::sin(kPi * t * k) / (kPi * k);
        const double w = 0.42 + 0.5 * std::cos(kPi * k / half) + 0.08 * std::cos(2.0 * kPi * k / half);
        taps[k + half] = sinc * w;
    }
    std::vector<double> y(white.size(), 0.0);
    double largest = 0.0;
    for (size_t i = 0; i < white.size(); ++i)
    {
        for (int k = 0; k < static_cast<int>(taps.size()) && k <= static_cast<int>(i); ++k)
            y[i] += taps[k] * white[i - k];
        largest = std::fmax(largest, std::fabs(y[i]));
    }
    std::vector<float> x(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        x[i] = static_cast<float>(amplitude * y[i] / largest);
    return x;
}

std::vector<float> burst(double rate)
{
    std::vector<float> x = sine(rate, 997, 0.5);
    for (size_t i = 0; i < x.size(); ++i)
        if ((i * 4 / static_cast<size_t>(rate)) % 2 == 1) // 250 ms on, 250 ms off
            x[i] = 0.0f;
    return x;
}

struct Ebur128
{
    ebur128_state* state;
    Ebur128(double rate, int mode, unsigned channels = 1)
        : state(ebur128_init(channels, static_cast<unsigned long>(rate), mode))
    {
    }
    ~Ebur128() { ebur128_destroy(&state); }
};

// Momentary loudness of every 400 ms window with 75 % overlap: ours through
// the K-weighting and the window, in blocks of 512, and libebur128's after
// each 100 ms, aligned on the window's end.
std::pair<std::vector<double>, std::vector<double>> loudness(const std::vector<float>& x, float rate)
{
    const uint32_t length = static_cast<uint32_t>(0.4 * rate);
    CSingleChannelLKFS filter(0, rate);
    CFloatingWindow window(length, 0.75f);
    std::vector<float> block, out;
    for (size_t at = 0; at < x.size(); at += kBlock)
    {
        block.assign(x.begin() + at, x.begin() + std::min(x.size(), at + kBlock));
        const int32_t n = static_cast<int32_t>(block.size());
        filter.applyShelfStage(n, block.data());
        filter.applyHighPassStage(n, block.data());
        window.feed(block.data(), n, length, out);
    }
    std::vector<double> ours;
    for (float q : out)
        ours.push_back(10.0 * std::log10(q) - 0.691);

    Ebur128 reference(rate, EBUR128_MODE_M);
    const size_t hop = window.getHop();
    std::vector<double> theirs;
    for (size_t at = 0; at + hop <= x.size(); at += hop)
    {
        ebur128_add_frames_float(reference.state, x.data() + at, hop);
        double lufs = 0.0;
        if (at + hop >= length && ebur128_loudness_momentary(reference.state, &lufs) == EBUR128_SUCCESS)
            theirs.push_back(lufs);
    }
    return {ours, theirs};
}

// The same over two channels: ours K-weights each, combines their power
// and windows it; libebur128 sums the channels' mean squares.
std::pair<std::vector<double>, std::vector<double>> stereoLoudness(const std::vector<float>& left,
                                                                   const std::vector<float>& right, float rate)
{
    const uint32_t length = static_cast<uint32_t>(0.4 * rate);
    CSingleChannelLKFS filters[2] = {CSingleChannelLKFS(0, rate), CSingleChannelLKFS(0, rate)};
    CFloatingWindow window(length, 0.75f);
    std::vector<float> blocks[2], combined, out;
    for (size_t at = 0; at < left.size(); at += kBlock)
    {
        const size_t end = std::min(left.size(), at + kBlock);
        blocks[0].assign(left.begin() + at, left.begin() + end);
        blocks[1].assign(right.begin() + at, right.begin() + end);
        const int32_t n = static_cast<int32_t>(end - at);
        for (int c = 0; c < 2; ++c)
        {
            filters[c].applyShelfStage(n, blocks[c].data());
            filters[c].applyHighPassStage(n, blocks[c].data());
        }
        combined.resize(size_t(n));
        combinePower(blocks[0].data(), blocks[1].data(), n, combined.data());
        window.feed(combined.data(), n, length, out);
    }
    std::vector<double> ours;
    for (float q : out)
        ours.push_back(10.0 * std::log10(q) - 0.691);

    Ebur128 reference(rate, EBUR128_MODE_M, 2);
    std::vector<float> frames;
    for (size_t i = 0; i < left.size(); ++i)
        frames.insert(frames.end(), {left[i], right[i]});
    const size_t hop = window.getHop();
    std::vector<double> theirs;
    for (size_t at = 0; at + hop <= left.size(); at += hop)
    {
        ebur128_add_frames_float(reference.state, frames.data() + 2 * at, hop);
        double lufs = 0.0;
        if (at + hop >= length && ebur128_loudness_momentary(reference.state, &lufs) == EBUR128_SUCCESS)
            theirs.push_back(lufs);
    }
    return {ours, theirs};
}

// True peak in dB after the first 400 ms (an abrupt start rings): ours is
// the largest oversampled magnitude, libebur128's the peak of the rest.
std::pair<double, double> truePeakDb(const std::vector<float>& x, float rate)
{
    const size_t skip = (static_cast<size_t>(0.4 * rate) + kBlock - 1) / kBlock * kBlock;
    CTruePeak peak(rate);
    std::vector<float> block, oversampled;
    std::vector<int32_t> positions;
    float ours = 0.0f;
    for (size_t at = 0; at < x.size(); at += kBlock)
    {
        block.assign(x.begin() + at, x.begin() + std::min(x.size(), at + kBlock));
        positions.clear();
        peak.processBlock(block.data(), static_cast<int32_t>(block.size()), rate, oversampled, positions);
        if (at >= skip)
            for (size_t k = 1; k < oversampled.size(); ++k)
                ours = std::fmax(ours, oversampled[k]);
    }
    Ebur128 reference(rate, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(reference.state, x.data(), skip);
    ebur128_add_frames_float(reference.state, x.data() + skip, x.size() - skip);
    double theirs = 0.0;
    ebur128_prev_true_peak(reference.state, 0, &theirs);
    return {20.0 * std::log10(ours), 20.0 * std::log10(theirs)};
}
} // namespace

TEST(Ebur128Reference, MomentaryLoudnessWithin002LU)
{
    for (float rate : {48000.0f, 44100.0f, 96000.0f})
    {
        const std::vector<Signal> signals = {
            {"100 Hz -6 dB", [](double r) { return sine(r, 100, 0.5); }},
            {"997 Hz -20 dB", [](double r) { return sine(r, 997, 0.1); }},
            {"5 kHz -6 dB", [](double r) { return sine(r, 5000, 0.5); }},
            {"10 kHz -12 dB", [](double r) { return sine(r, 10000, 0.25); }},
            {"20 kHz -12 dB", [](double r) { return r > 44100 ? sine(r, 20000, 0.25) : sine(r, 15000, 0.25); }},
            {"noise", [](double r) { return noise(r, 0.5); }},
            {"tone bursts", [](double r) { return burst(r); }},
            {"silence", [](double r) { return std::vector<float>(static_cast<size_t>(3 * r), 0.0f); }},
        };
        double worst = 0.0;
        for (const Signal& signal : signals)
        {
            const auto [ours, theirs] = loudness(signal.make(rate), rate);
            ASSERT_EQ(ours.size(), theirs.size()) << signal.name << " at " << rate;
            ASSERT_GT(ours.size(), 20u);
            for (size_t k = 0; k < ours.size(); ++k)
            {
                if (std::isinf(theirs[k]))
                {
                    EXPECT_EQ(ours[k], theirs[k]) << signal.name << " window " << k << " at " << rate;
                    continue;
                }
                const double deviation = ours[k] - theirs[k];
                worst = std::fmax(worst, std::fabs(deviation));
                EXPECT_NEAR(deviation, 0.0, 0.02) << signal.name << " window " << k << " at " << rate;
            }
        }
        std::cout << "worst loudness deviation at " << rate << " Hz: " << worst << " LU\n";
    }
}

TEST(Ebur128Reference, TruePeakWithinTolerancePerRate)
{
    struct Rate
    {
        float rate;
        double low, high; // allowed ours - theirs, dB
    };
    // The published factor-4 pair reads a little high as frequency rises;
    // the designed pairs at other factors are held to +-0.5 dB.
    const Rate rates[] = {{44100, -0.05, 0.35}, {48000, -0.05, 0.35}, {32000, -0.5, 0.5}, {22050, -0.5, 0.5},
                          {88200, -0.5, 0.5},   {96000, -0.5, 0.5},   {192000, -0.5, 0.5}, {8000, -0.5, 0.5}};
    for (const Rate& r : rates)
    {
        // Sines and noise up to 10 kHz, and up to a little under a quarter of
        // the rate where that is lower: near Nyquist the two meters'
        // interpolators differ by design (the published pair reads much
        // higher above about 15 kHz), so full-band white noise is no fair
        // comparison.
        const double top = std::min(10000.0, 0.23 * r.rate);
        std::vector<Signal> signals = {
            {"noise", [top](double rate) { return bandLimitedNoise(rate, top, 0.5); }}};
        for (double f : {100.0, 997.0, 3000.0, 5000.0, 7500.0, 10000.0})
            if (f <= 0.23 * r.rate)
                signals.push_back({std::to_string(int(f)) + " Hz", [f](double rate) { return sine(rate, f, 0.5); }});
        double worst = 0.0;
        for (const Signal& signal : signals)
        {
            const auto [ours, theirs] = truePeakDb(signal.make(r.rate), r.rate);
            const double deviation = ours - theirs;
            worst = std::fabs(deviation) > std::fabs(worst) ? deviation : worst;
            EXPECT_GE(deviation, r.low) << signal.name << " at " << r.rate;
            EXPECT_LE(deviation, r.high) << signal.name << " at " << r.rate;
        }
        std::cout << "worst true-peak deviation at " << r.rate << " Hz: " << worst << " dB\n";
    }
}

// Tech 3341 case 1: a 1 kHz sine at -23 dBFS in both channels reads -23.0
// LUFS over both, -26.0 over the left alone; and both channels of the
// reference signals, paired with others, agree with libebur128's momentary
// loudness within 0.01 LU.
TEST(Ebur128Reference, StereoLoudnessSumsBothChannelsWithin001LU)
{
    for (float rate : {48000.0f, 44100.0f, 96000.0f})
    {
        const std::vector<float> case1 = sine(rate, 1000, std::pow(10.0, -23.0 / 20.0));
        const auto [stereo, unused] = stereoLoudness(case1, case1, rate);
        const auto [left, unusedToo] = loudness(case1, rate);
        EXPECT_NEAR(stereo.back(), -23.0, 0.05) << rate;
        EXPECT_NEAR(left.back(), -26.0, 0.05) << rate;
        EXPECT_NEAR(stereo.back() - left.back(), 10.0 * std::log10(2.0), 1e-4) << rate;

        const std::vector<std::pair<std::string, std::function<std::vector<float>(double)>>> pairs[] = {
            {{"997 Hz -20 dB", [](double r) { return sine(r, 997, 0.1); }}, {"noise", [](double r) { return noise(r, 0.5); }}},
            {{"5 kHz -6 dB", [](double r) { return sine(r, 5000, 0.5); }}, {"100 Hz -6 dB", [](double r) { return sine(r, 100, 0.5); }}},
            {{"tone bursts", [](double r) { return burst(r); }}, {"silence", [](double r) { return std::vector<float>(size_t(3 * r), 0.0f); }}},
            {{"10 kHz -12 dB", [](double r) { return sine(r, 10000, 0.25); }}, {"tone bursts", [](double r) { return burst(r); }}},
        };
        double worst = 0.0;
        for (const auto& pair : pairs)
        {
            const auto [ours, theirs] = stereoLoudness(pair[0].second(rate), pair[1].second(rate), rate);
            ASSERT_EQ(ours.size(), theirs.size()) << pair[0].first << " with " << pair[1].first << " at " << rate;
            for (size_t k = 0; k < ours.size(); ++k)
            {
                if (std::isinf(theirs[k]))
                {
                    EXPECT_EQ(ours[k], theirs[k]) << pair[0].first << " window " << k << " at " << rate;
                    continue;
                }
                worst = std::fmax(worst, std::fabs(ours[k] - theirs[k]));
                EXPECT_NEAR(ours[k], theirs[k], 0.01) << pair[0].first << " with " << pair[1].first << " window " << k
                                                       << " at " << rate;
            }
        }
        std::cout << "worst stereo loudness deviation at " << rate << " Hz: " << worst << " LU\n";
    }
}
