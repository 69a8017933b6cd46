// qvhost against a plug-in nobody here wrote: LSP's Delay Compensator
// (Debian's lsp-plugins-vst). At its defaults it passes audio unchanged;
// its "samp" parameter (index 3, 0..10000 samples) delays both channels
// by a whole number of samples. Both are exact, so any fault in our binary
// interface (record layout, calling convention, channel pointers, block
// handling) shows as a wrong sample.
#include "QvhostRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::string kDelay = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";

// The plug-in leaves allocations behind when it is unloaded; in the ASan
// build leak checking is turned off for its runs only (memory errors still halt).
std::string noLeakCheck() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS='" + std::string(options ? options : "") + ":detect_leaks=0'";
}

// Different content on each channel, so a swapped or doubled channel shows.
SSound stereoTest(long long frames) {
    SSound s{2, 48000, {}};
    for (long long i = 0; i < frames; ++i) {
        s.samples.push_back(static_cast<float>((i % 97) / 97.0 - 0.5));
        s.samples.push_back(static_cast<float>((i % 31) / -62.0));
    }
    return s;
}

class LspDelayCompensator : public ::testing::Test {
protected:
    SSound process(const std::vector<std::string>& options) {
        std::vector<std::string> args{kDelay, host.path("in.wav"), host.path("out.wav")};
        args.insert(args.end(), options.begin(), options.end());
        SRunResult r = host.run(args, noLeakCheck());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return host.readSound("out.wav");
    }
    CQvhostRunner host;
    const SSound in = stereoTest(5000);
};

TEST_F(LspDelayCompensator, InfoShowsItsNamesAndParameters) {
    SRunResult r = host.run({kDelay, "--info"}, noLeakCheck());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"effect         Delay Compensator Stereo", "vendor         LSP VST",
                             "product        LSP Delay Compensator Stereo [VST]", "inputs         2",
                             "outputs        2", "CanReplacing"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("      3  samp                     samp     0 "), std::string::npos) << r.out;

    SRunResult json = host.run({kDelay, "--info", "--json"}, noLeakCheck());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"effect\": \"Delay Compensator Stereo\""), std::string::npos) << json.out;
    // Its labels are UTF-8 and stay so.
    EXPECT_NE(json.out.find("\"name\": \"t\", \"label\": \"\u00b0C\""), std::string::npos) << json.out;
}

TEST_F(LspDelayCompensator, PassesAudioUnchangedAtItsDefaults) {
    host.writeSound("in.wav", in);
    SSound out = process({"--block", "333"});
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.samples, in.samples);
}

// By index and normalised value, and by its name and unit: the display
// search of --param has to land on exactly 100 samples too.
TEST_F(LspDelayCompensator, DelaysBothChannelsByTheSamplesAsked) {
    host.writeSound("in.wav", in);
    for (const char* param : {"3=0.01", "samp=100samp", "SA=100 samp"}) {
        SSound out = process({"--param", param, "--block", "256"});
        ASSERT_EQ(out.frames(), in.frames());
        for (long long i = 0; i < out.frames(); ++i)
            for (int c = 0; c < 2; ++c) {
                float expected = i < 100 ? 0.0f : in.samples[2 * (i - 100) + c];
                ASSERT_EQ(out.samples[2 * i + c], expected) << param << " frame " << i << " channel " << c;
            }
    }
}

TEST_F(LspDelayCompensator, ParametersByNameFindItsOwnUnits) {
    host.writeSound("in.wav", in);
    const struct { const char* param; int exitCode; const char* said; } cases[] = {
        {"t=30°C", 0, "parameter     6 t = "},  // exact name before the prefix of "time"
        {"ti=5ms", 0, "parameter     7 time = 0.00499500055 (5.00 ms)"},
        {"dry=-6dB", 0, "(-6.00 dB)"},
        {"samp=20000samp", 1, "parameter 3 (samp) reaches 0 to 10000 samp"},
        {"bypass=1dB", 1, "parameter 0 (bypass) has no unit; give a normalised value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{kDelay, host.path("in.wav"), host.path("out.wav"), "--param", c.param};
        SRunResult r = host.run(args, noLeakCheck());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.param << "\n" << r.err;
        EXPECT_NE((c.exitCode ? r.err : r.out).find(c.said), std::string::npos) << c.param << "\n" << r.out << r.err;
    }
}

}  // namespace
