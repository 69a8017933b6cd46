// qvhost's loudness figures against the published expectations of EBU Tech
// 3341 (loudness meters) and 3342 (loudness range), on the test signals those
// documents describe, run through the test gain at unity: the input and the
// output must both read as the documents say.
#include "QvhostRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

struct SSegment {
    double dBFS, seconds;
};

// A stereo sine, the same on both channels, through segments of levels.
SSound sineSegments(const std::vector<SSegment>& segments, double frequency = 1000.0, double phase = 0.0) {
    const int rate = 48000;
    SSound s{2, rate, {}};
    long long n = 0;
    for (const SSegment& segment : segments) {
        const double amplitude = std::pow(10.0, segment.dBFS / 20.0);
        for (long long end = n + std::llround(segment.seconds * rate); n < end; ++n) {
            const float x = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * n / rate + phase));
            s.samples.insert(s.samples.end(), {x, x});
        }
    }
    return s;
}

struct SLoudnessLine {
    double integrated = NAN, range = NAN, momentary = NAN, shortTerm = NAN, truePeak = NAN;
};

SLoudnessLine loudnessLine(const std::string& summary, const std::string& caption) {
    SLoudnessLine l;
    const size_t at = summary.find("  " + caption + " ");
    if (at != std::string::npos)
        std::sscanf(summary.c_str() + at + 2 + caption.size(),
                    " %lf LUFS integrated (the file, all channels, gated), LRA %lf LU, max momentary %lf LUFS, max short-term %lf LUFS, true peak %lf dBTP",
                    &l.integrated, &l.range, &l.momentary, &l.shortTerm, &l.truePeak);
    return l;
}

TEST(QvhostLoudness, FiguresMeetTheEbuTestSignals) {
    const struct {
        const char* what;
        SSound signal;
        double integrated, range, momentary, shortTerm;  // NaN: not stated for this signal
        double tolerance;
    } cases[] = {
        {"3341 case 1: -23 dBFS", sineSegments({{-23, 20}}), -23.0, NAN, -23.0, -23.0, 0.1},
        {"3341 case 2: -33 dBFS", sineSegments({{-33, 20}}), -33.0, NAN, -33.0, -33.0, 0.1},
        {"3341 case 3: relative gate", sineSegments({{-36, 10}, {-23, 60}, {-36, 10}}), -23.0, NAN, NAN, NAN, 0.1},
        {"3341 case 4: both gates", sineSegments({{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}), -23.0, NAN,
         NAN, NAN, 0.1},
        {"3342 case 1: 10 LU", sineSegments({{-20, 20}, {-30, 20}}), NAN, 10.0, NAN, NAN, 1.0},
        {"3342 case 2: 5 LU", sineSegments({{-20, 20}, {-15, 20}}), NAN, 5.0, NAN, NAN, 1.0},
        {"3342 case 3: 20 LU", sineSegments({{-40, 20}, {-20, 20}}), NAN, 20.0, NAN, NAN, 1.0},
    };
    CQvhostRunner host;
    for (const auto& c : cases) {
        host.writeSound("in.wav", c.signal);
        SRunResult r = host.run({QV_TEST_GAIN_PATH, host.path("in.wav"), "/dev/null"});
        ASSERT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
        for (const char* caption : {"loudness in", "loudness out"}) {
            const SLoudnessLine l = loudnessLine(r.out, caption);
            const struct { double measured, expected; } figures[] = {
                {l.integrated, c.integrated}, {l.range, c.range}, {l.momentary, c.momentary}, {l.shortTerm, c.shortTerm}};
            for (const auto& f : figures) {
                if (!std::isnan(f.expected)) {
                    EXPECT_NEAR(f.measured, f.expected, c.tolerance) << c.what << ", " << caption << "\n" << r.out;
                }
            }
        }
    }
}

// Tech 3341's true-peak signals: sines whose samples miss their crest,
// each peaking at -6 dBFS between samples; the meter must read -6.0 dBTP,
// +0.2 / -0.4 dB. They fade in and out over 20 ms: a sine that starts at
// full swing rings in any band-limited interpolator and truly peaks higher.
TEST(QvhostLoudness, TruePeakFindsTheCrestBetweenSamples) {
    const struct {
        double frequency, phaseDegrees;
    } cases[] = {{12000, 0}, {12000, 45}, {8000, 60}, {6000, 67.5}};
    CQvhostRunner host;
    for (const auto& c : cases) {
        SSound sine = sineSegments({{-6.0206, 1}}, c.frequency, c.phaseDegrees * M_PI / 180);
        const long long fade = 960;
        for (long long i = 0; i < fade; ++i) {
            const float w = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / fade));
            for (long long frame : {i, sine.frames() - 1 - i})
                for (int c = 0; c < 2; ++c)
                    sine.samples[2 * frame + c] *= w;
        }
        host.writeSound("in.wav", sine);
        SRunResult r = host.run({QV_TEST_GAIN_PATH, host.path("in.wav"), "/dev/null"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const char* caption : {"loudness in", "loudness out"}) {
            const double truePeak = loudnessLine(r.out, caption).truePeak;
            EXPECT_GE(truePeak, -6.4) << c.frequency << " Hz at " << c.phaseDegrees << " degrees\n" << r.out;
            EXPECT_LE(truePeak, -5.8) << c.frequency << " Hz at " << c.phaseDegrees << " degrees\n" << r.out;
        }
    }
}

TEST(QvhostLoudness, SilenceAndTheJsonSummary) {
    CQvhostRunner host;
    host.writeSound("in.wav", SSound{1, 48000, std::vector<float>(48000, 0.0f)});
    SRunResult r = host.run({QV_TEST_GAIN_PATH, host.path("in.wav"), host.path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  loudness in   -inf LUFS integrated (the file, all channels, gated), LRA 0.00 LU, "
                         "max momentary -inf LUFS, max short-term -inf LUFS, true peak -inf dBTP\n"),
              std::string::npos) << r.out;

    host.writeSound("in.wav", sineSegments({{-23, 5}}));
    SRunResult json = host.run({QV_TEST_GAIN_PATH, host.path("in.wav"), host.path("out.wav"), "--json", "--param", "Gain=0dB"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\n", 0), 0u) << json.out;
    for (const char* fragment : {"\"effect\": \"QV Test Gain\"", "\"channels\": 2, \"peak\": [-23, -23], \"integrated\": -22.99",
                                 "\"rate\": 48000", "\"parameters\": [{\"index\": 0, \"name\": \"Gain\", \"value\": 0.5, \"display\": \"0.000000 dB\"}]",
                                 "{\"index\": 1, \"name\": \"Peak\", \"calls\": ", "\"truePeak\": -2", "\"wallSeconds\": ",
                                 "\"wallRealTime\": "})
        EXPECT_NE(json.out.find(fragment), std::string::npos) << fragment << "\n" << json.out;
}

}  // namespace
