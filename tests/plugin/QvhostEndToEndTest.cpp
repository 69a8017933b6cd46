// quorvala.so as a user meets it: loaded by qvhost, asked for its
// parameters, and run over sound files with parameters and a meters file.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <sstream>

#include <ebur128.h>
#include <gtest/gtest.h>

#include "tests/host/QvhostRunner.h"

namespace {

const std::string kPlugin = QUORVALA_PATH;

// Two channels interleaved from two signals of the same length.
SSound stereo(const std::vector<float>& left, const std::vector<float>& right, int rate = 48000)
{
    SSound s{2, rate, {}};
    for (size_t i = 0; i < left.size(); ++i) {
        s.samples.push_back(left[i]);
        s.samples.push_back(right[i]);
    }
    return s;
}

std::vector<float> tone(double frequency, double amplitude, size_t frames, int rate = 48000)
{
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return s;
}

std::vector<float> channel(const SSound& s, int c)
{
    std::vector<float> out;
    for (size_t i = size_t(c); i < s.samples.size(); i += size_t(s.channels))
        out.push_back(s.samples[i]);
    return out;
}

struct MeterRow {
    long block;
    int index;
    float value;
    std::string display;
};

std::vector<MeterRow> readMeters(const std::string& csv)
{
    std::vector<MeterRow> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string block, frame, index, value, display;
        std::getline(fields, block, ',');
        std::getline(fields, frame, ',');
        std::getline(fields, index, ',');
        std::getline(fields, value, ',');
        std::getline(fields, display);
        rows.push_back({std::stol(block), std::stoi(index), std::stof(value), display});
    }
    return rows;
}

// The last row of each parameter.
std::map<int, MeterRow> lastRows(const std::vector<MeterRow>& rows)
{
    std::map<int, MeterRow> last;
    for (const MeterRow& r : rows)
        last[r.index] = r;
    return last;
}

// "N calls" of one parameter in the processing summary.
long automationCalls(const std::string& summary, int index)
{
    const std::string key = "    " + std::to_string(index) + " ";
    const size_t at = summary.find(key);
    if (at == std::string::npos)
        return 0;
    const size_t colon = summary.find(": ", at);
    return std::stol(summary.substr(colon + 2));
}

double truePeakOf(const std::vector<float>& signal, int rate)
{
    ebur128_state* st = ebur128_init(1, unsigned(rate), EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(st, signal.data(), signal.size());
    double peak = 0.0;
    ebur128_true_peak(st, 0, &peak);
    ebur128_destroy(&st);
    return peak;
}

class QuorvalaInQvhost : public ::testing::Test {
protected:
    SRunResult process(const SSound& in, std::vector<std::string> extra = {})
    {
        host.writeSound("in.wav", in);
        std::vector<std::string> args = {kPlugin, host.path("in.wav"), host.path("out.wav"), "--meters",
                                         host.path("meters.csv")};
        args.insert(args.end(), extra.begin(), extra.end());
        return host.run(args);
    }

    CQvhostRunner host;
};

TEST_F(QuorvalaInQvhost, infoShowsAFreshInstance)
{
    const SRunResult r = host.run({kPlugin, "--info", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected : {
             R"("effect": "Quorvala")", R"("vendor": "Tervane")", R"("product": "Quorvala")",
             R"("vendorVersion": 1000)", R"("uniqueId": "Qvla")", R"("inputs": 2)", R"("outputs": 2)",
             R"("programs": 1)", R"("program": "Default")",
             R"({"index": 0, "name": "Doba nabehu", "label": "ms", "display": "5.000000", "value": 0.0490490459})",
             R"({"index": 1, "name": "Doba poklesu", "label": "ms", "display": "15.00000", "value": 0.00505050505})",
             R"({"index": 2, "name": "Zesileni", "label": "dB", "display": "0.000000", "value": 0})",
             R"({"index": 3, "name": "Ridici signal", "label": "dB", "display": "-oo", "value": 0})",
             R"({"index": 4, "name": "Presnost aprox.", "label": "-", "display": "0.000000", "value": 0})",
             R"({"index": 5, "name": "Efektiv. hodnota", "label": "dB", "display": "-oo", "value": 0})",
             R"({"index": 6, "name": "Spickova hodnota", "label": "dB", "display": "-oo", "value": 0})",
             R"({"index": 7, "name": "Delka okna", "label": "ms", "display": "334.2857", "value": 0.333333343})",
             R"({"index": 8, "name": "Prekryti oken", "label": "%", "display": "0.000000", "value": 0})",
             R"({"index": 9, "name": "Uroven hlasitosti", "label": "LUFS", "display": "-oo", "value": 0})",
             R"({"index": 10, "name": "Spickova hodnota", "label": "dBTP", "display": "-oo", "value": 0})",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST_F(QuorvalaInQvhost, identityCurvePassesTheFileAndTheMetersShowIt)
{
    const auto left = tone(997.0, 0.1, 96000);
    const auto right = tone(440.0, 0.2, 96000);
    const SRunResult r = process(stereo(left, right));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const SSound out = host.readSound("out.wav");
    const auto outLeft = channel(out, 0), outRight = channel(out, 1);
    for (size_t i = 24000; i < left.size(); ++i) {
        ASSERT_NEAR(outLeft[i], left[i], 1e-6f) << i;
        ASSERT_NEAR(outRight[i], right[i], 2e-6f) << i;
    }

    const auto rows = readMeters(host.readText("meters.csv"));
    auto last = lastRows(rows);
    for (int meter : {3, 5, 9, 10})
        EXPECT_TRUE(last.count(meter)) << meter;
    EXPECT_FALSE(last.count(6)); // RMS mode: the peak level is not written
    EXPECT_EQ(last[3].display, "-0.00002");
    EXPECT_NEAR(std::stod(last[5].display), -23.01, 0.1);
    EXPECT_NEAR(std::stod(last[9].display), -23.01, 0.02);
    // One loudness value per window: the default third of a second, 16042
    // samples at this rate.
    EXPECT_EQ(automationCalls(r.out, 9), 96000 / 16042);
    // The true peak of the left channel, against libebur128's.
    const double reference = 20.0 * std::log10(truePeakOf(outLeft, 48000));
    EXPECT_NEAR(std::stod(last[10].display), reference, 0.05);
}

TEST_F(QuorvalaInQvhost, signalsBelowTheCurveComeOutFortyDecibelsQuieter)
{
    const auto left = tone(997.0, 1e-4, 48000);
    ASSERT_EQ(process(stereo(left, left)).exitCode, 0);
    const auto outLeft = channel(host.readSound("out.wav"), 0);
    for (size_t i = 24000; i < left.size(); ++i)
        ASSERT_NEAR(outLeft[i], 0.01f * left[i], 1e-9f) << i;
}

TEST_F(QuorvalaInQvhost, aSignalOnTheRightOnlyLeavesTheMetersSilent)
{
    const std::vector<float> silence(48000, 0.0f);
    ASSERT_EQ(process(stereo(silence, tone(440.0, 0.5, 48000))).exitCode, 0);
    // A meter that never leaves "-oo" is never reported again.
    auto last = lastRows(readMeters(host.readText("meters.csv")));
    for (int meter : {5, 9, 10})
        EXPECT_TRUE(!last.count(meter) || last[meter].display == "-oo") << meter << " " << last[meter].display;
}

TEST_F(QuorvalaInQvhost, fullGainAddsTwentyDecibels)
{
    const auto left = tone(997.0, 0.05, 48000);
    ASSERT_EQ(process(stereo(left, left), {"--param", "2=1.0"}).exitCode, 0);
    const auto outLeft = channel(host.readSound("out.wav"), 0);
    for (size_t i = 24000; i < left.size(); ++i)
        ASSERT_NEAR(outLeft[i], 10.0f * left[i], 1e-5f) << i;
}

TEST_F(QuorvalaInQvhost, parametersByNameAndUnitSetWhatTheirDisplaysSay)
{
    const auto left = tone(997.0, 0.05, 4800);
    const struct { const char* param; int exitCode; const char* said; } cases[] = {
        {"Zesileni=6dB", 0, "parameter     2 Zesileni = 0.110584699 (6.000000 dB)"},
        {"zesileni=20 dB", 0, "parameter     2 Zesileni = 0.999999881 (20.00000 dB)"},
        {"Doba nabehu=10 ms", 0, "parameter     0 Doba nabehu = 0.0990990996 (10.00000 ms)"},
        {"Doba poklesu=1000ms", 0, "parameter     1 Doba poklesu = 1 (1000.000 ms)"},
        {"7=400ms", 0, "parameter     7 Delka okna = 0.39919892 (400.0000 ms)"},
        {"Prekryti=50%", 0, "parameter     8 Prekryti oken = 0.666666687 (50.00000 %)"},
        {"Zesileni=21dB", 1, "--param Zesileni=21dB: parameter 2 (Zesileni) reaches 0.000000 to 20.00000 dB"},
        {"Doba=1", 1, "'Doba' could be parameter 0 (Doba nabehu) or parameter 1 (Doba poklesu); give more of the name"},
        {"Spickova hodnota=-6dB", 1, "could be parameter 6 (Spickova hodnota) or parameter 10 (Spickova hodnota); give the index"},
        {"Doba nabehu=0.01s", 1, "parameter 0 (Doba nabehu) is in ms, not s"},
    };
    for (const auto& c : cases) {
        const SRunResult r = process(stereo(left, left), {"--param", c.param});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.param << "\n" << r.err;
        EXPECT_NE((c.exitCode ? r.err : r.out).find(c.said), std::string::npos) << c.param << "\n" << r.out << r.err;
    }
}

TEST_F(QuorvalaInQvhost, automatedGainRisesFromZeroToTwentyDecibelsAcrossTheFile)
{
    const auto left = tone(997.0, 0.05, 96000);
    ASSERT_EQ(process(stereo(left, left), {"--automate", "2=0:1"}).exitCode, 0);
    const auto outLeft = channel(host.readSound("out.wav"), 0);
    // Blocks of 512: a block's make-up gain is 9 v + 1 for the lane's value v
    // at its first frame, v = frame / 96000.
    struct Point { size_t frame; double decibels; } points[] = {
        {2048, 1.53}, {24064, 10.25}, {48128, 14.83}, {72192, 17.81}, {95744, 19.98}}; // the last block has 256 frames
    for (const Point& p : points) {
        double peakIn = 0.0, peakOut = 0.0;
        for (size_t i = p.frame; i < std::min(p.frame + 512, left.size()); ++i) {
            peakIn = std::max(peakIn, double(std::fabs(left[i])));
            peakOut = std::max(peakOut, double(std::fabs(outLeft[i])));
        }
        EXPECT_NEAR(20.0 * std::log10(peakOut / peakIn), p.decibels, 0.01) << p.frame;
    }
}

TEST_F(QuorvalaInQvhost, windowLengthAndOverlapSetTheNumberOfLoudnessValues)
{
    // 96000 frames at 48 kHz: windows of L samples starting every hop
    // samples, each reported in the block where it ends. Blocks of 16
    // frames, the shortest hop, give every window a block of its own, and a
    // rising level keeps any two windows from reading the same.
    struct Case { const char* length; const char* overlap; long reports; } cases[] = {
        {"7=0.33333334", "8=0", 5},      // 16042 samples, hop 16042
        {"7=0.33333334", "8=1", 20},     // hop 4011: starts 0 .. 19 * 4011
        {"7=0", "8=0", 1500},            // 64 samples, hop 64
        {"7=0", "8=1", 5997},            // hop 16
        {"7=1", "8=0.6666667", 3},       // 48000 samples, hop 24000
    };
    auto left = tone(997.0, 0.1, 96000);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] *= float(1.0 + double(i) / 96000.0);
    for (const Case& c : cases) {
        const SRunResult r =
            process(stereo(left, left), {"--block", "16", "--param", c.length, "--param", c.overlap});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(automationCalls(r.out, 9), c.reports) << c.length << " " << c.overlap << "\n" << r.out;
    }
}

TEST_F(QuorvalaInQvhost, aReenteringHostGetsTheSameResult)
{
    const SSound in = stereo(tone(997.0, 0.3, 48000), tone(300.0, 0.3, 48000));
    ASSERT_EQ(process(in, {"--param", "8=1"}).exitCode, 0);
    const SSound plain = host.readSound("out.wav");
    const std::string plainMeters = host.readText("meters.csv");
    const SRunResult r = process(in, {"--param", "8=1", "--reenter"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("reentered"), std::string::npos) << r.out;
    EXPECT_EQ(host.readSound("out.wav").samples, plain.samples);
    EXPECT_EQ(host.readText("meters.csv"), plainMeters);
}

TEST_F(QuorvalaInQvhost, oddBlockSizesAndRatesRunToTheEnd)
{
    const auto left = tone(997.0, 0.1, 96000);
    const SSound in = stereo(left, left);
    for (const char* block : {"1", "4097", "65536"}) {
        for (const char* rate : {"8000", "44100", "384000"}) {
            const SRunResult r = process(in, {"--block", block, "--rate", rate});
            ASSERT_EQ(r.exitCode, 0) << block << " " << rate << ": " << r.err;
            const SSound out = host.readSound("out.wav");
            EXPECT_EQ(out.frames(), 96000);
            for (float x : out.samples)
                ASSERT_TRUE(std::isfinite(x)) << block << " " << rate;
        }
    }
}

TEST_F(QuorvalaInQvhost, nonFiniteSamplesInAFileHeal)
{
    auto left = tone(997.0, 0.1, 96000);
    left[100] = NAN;
    left[30000] = INFINITY;
    const SRunResult r = process(stereo(left, left));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto outLeft = channel(host.readSound("out.wav"), 0);
    for (size_t i = 30720; i < outLeft.size(); ++i) // from the block after the last bad sample
        ASSERT_TRUE(std::isfinite(outLeft[i])) << i;
    auto last = lastRows(readMeters(host.readText("meters.csv")));
    EXPECT_NEAR(std::stod(last[9].display), -23.01, 0.02);
    EXPECT_NEAR(std::stod(last[10].display), -20.0, 0.1);
}

} // namespace

namespace {

double rmsDb(const std::vector<float>& s, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return 10.0 * std::log10(sum / double(s.size() - from));
}

double rmsDb(const SSound& s, int c, size_t from) { return rmsDb(channel(s, c), from); }

} // namespace

// A 1 kHz sine at -10 dB RMS (peak -6.99 dBFS) through the 4:1 curve above
// -20 dB: the RMS detector reads -10 dB, the curve gives -17.5 dB. Measured
// over the last second, long after the 100 ms release has settled; the RMS
// detector's ripple at twice the tone's frequency modulates the gain a
// little, which the tolerance holds.
TEST_F(QuorvalaInQvhost, theFourToOneCurveTakesMinusTenDecibelsToMinusSeventeenAndAHalf)
{
    const auto sine = tone(1000.0, std::sqrt(2.0) * std::pow(10.0, -10.0 / 20.0), 96000);
    ASSERT_NEAR(rmsDb(sine, 0), -10.0, 0.01);
    for (const std::vector<std::string>& curve :
         {std::vector<std::string>{"--preset", "Komprese 4:1 od -20 dB"},
          std::vector<std::string>{"--curve", "-60:-60,-20:-20,0:-15"}}) {
        const SRunResult r = process(stereo(sine, sine), curve);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const SSound out = host.readSound("out.wav");
        EXPECT_NEAR(rmsDb(out, 0, 48000), -17.5, 0.1) << curve[0];
        EXPECT_NEAR(rmsDb(out, 1, 48000), -17.5, 0.1) << curve[0];
    }
}

// Every factory preset and a curve with polyline and Bezier segments: the
// saved document loads into a new run and saves byte for byte; the curve's
// audio (no parameters besides it) is the same after the load, bit for bit.
TEST_F(QuorvalaInQvhost, aSavedCurveLoadsAsTheSameDocumentAndTheSameAudio)
{
    const auto left = tone(300.0, 0.6, 48000), right = tone(500.0, 0.3, 48000);
    host.writeText("mixed.txt", "quorvala-editor-state 1\ndetector peak\nbypass off\nstart -60 -52.5\n"
                                "polyline -50 -45 -42 -40 -35 -33\nbezier -30 -28 -20 -20 -12 -16 precision 3.5\n"
                                "line 0 -8.25\n");
    std::vector<std::vector<std::string>> sources = {{"--curve", host.path("mixed.txt")}};
    for (const char* preset : {"Identita", "Komprese 2:1", "Komprese 4:1", "Limiter", "Expander", "Brana"})
        sources.push_back({"--preset", preset});
    for (const auto& source : sources) {
        std::vector<std::string> first = source;
        first.insert(first.end(), {"--save-curve", host.path("saved.txt")});
        const SRunResult r1 = process(stereo(left, right), first);
        ASSERT_EQ(r1.exitCode, 0) << r1.err;
        const SSound before = host.readSound("out.wav");
        const std::string saved = host.readText("saved.txt");
        const SRunResult r2 = process(stereo(left, right), {"--curve", host.path("saved.txt"), "--save-curve",
                                                            host.path("again.txt")});
        ASSERT_EQ(r2.exitCode, 0) << r2.err;
        EXPECT_EQ(host.readText("again.txt"), saved) << source[1];
        if (source[0] != "--curve")
            continue; // a preset also sets attack and release, which the host keeps, not the document
        const SSound after = host.readSound("out.wav");
        ASSERT_EQ(after.samples.size(), before.samples.size());
        EXPECT_EQ(std::memcmp(after.samples.data(), before.samples.data(), before.samples.size() * sizeof(float)), 0);
    }
}

TEST_F(QuorvalaInQvhost, aBadCurveOrPresetFailsClearlyAndWritesNothing)
{
    host.writeText("newer.txt", "quorvala-editor-state 7\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--curve", "-60:-60,-20:-10,0:-15"}, "bad --curve '-60:-60,-20:-10,0:-15': point 3: the output level falls"},
        {{"--curve", "-60:-60"}, "bad --curve '-60:-60'"},
        {{"--curve", host.path("missing.txt")}, "cannot read " + host.path("missing.txt")},
        {{"--curve", host.path("newer.txt")}, host.path("newer.txt") + ": version 7 is newer"},
        {{"--preset", "Komprese"}, "could be \"Komprese 2:1 od -20 dB\" or \"Komprese 4:1 od -20 dB\""},
        {{"--preset", "Saturace"}, "no preset 'Saturace'"},
        {{"--preset", "Brana", "--curve", "-60:-60,0:0"}, "give --curve or --preset, not both"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--save-curve", host.path("saved.txt")});
        const SRunResult r = process(stereo(tone(1000.0, 0.1, 4800), tone(1000.0, 0.1, 4800)), args);
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        for (const std::string& name : host.files())
            EXPECT_TRUE(name == "in.wav" || name == "newer.txt") << name << " after " << c.message;
    }
}

// The summary says which preset or curve ran and lists the saved curve with
// the files written; a preset's name matches without its diacritics.
TEST_F(QuorvalaInQvhost, theSummaryNamesThePresetOrCurveThatRanAndTheSavedCurve)
{
    const SSound in = stereo(tone(1000.0, 0.1, 4800), tone(1000.0, 0.1, 4800));
    const struct {
        std::vector<std::string> args;
        std::string line, json;
    } cases[] = {
        {{"--preset", "Brána -45 dB"}, "  preset        Brana -45 dB\n", "\"preset\": \"Brana -45 dB\""},
        {{"--preset", "EXPANDÉR"}, "  preset        Expander 1:2 pod -40 dB\n", "\"preset\": \"Expander 1:2 pod -40 dB\""},
        {{"--curve", "-60:-60,-20:-20,0:-15"}, "  curve         -60:-60,-20:-20,0:-15\n",
         "\"curve\": \"-60:-60,-20:-20,0:-15\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--save-curve", host.path("saved.txt")});
        const SRunResult text = process(in, args);
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find(c.line), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("  saved curve   " + host.path("saved.txt") + "\n"), std::string::npos) << text.out;
        args.push_back("--json");
        const SRunResult json = process(in, args);
        ASSERT_EQ(json.exitCode, 0) << json.err;
        EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("\"savedCurve\": \"" + host.path("saved.txt") + "\""), std::string::npos) << json.out;
    }
}

// --automate takes values in units as --param does.
TEST_F(QuorvalaInQvhost, automationLanesTakeValuesInTheParametersUnits)
{
    const SRunResult r = process(stereo(tone(1000.0, 0.1, 4800), tone(1000.0, 0.1, 4800)),
                                 {"--automate", "Zesileni=6dB:20dB"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  automated     2 Zesileni from 0.110585 to 1\n"), std::string::npos) << r.out;
}

// The smoother starts at gain 0 (by design), so every run fades in over the
// attack time, even through the identity: half way after 2 ms at the default
// 5 ms, within 0.02 dB after 20 ms, the input itself from 50 ms on.
TEST_F(QuorvalaInQvhost, theFirstMillisecondsAreFadedInEvenThroughTheIdentity)
{
    const SRunResult r = process(SSound{1, 48000, std::vector<float>(4800, 0.5f)}, {"--preset", "Identita"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const SSound out = host.readSound("out.wav");
    ASSERT_EQ(out.frames(), 4800);
    EXPECT_LT(out.samples[0], 0.05f * 0.5f);
    EXPECT_NEAR(out.samples[96] / 0.5f, 0.5f, 0.05f);
    EXPECT_GT(20.0 * std::log10(out.samples[960] / 0.5f), -0.02);
    EXPECT_NEAR(out.samples[2400] / 0.5f, 1.0f, 1e-4f);
}

TEST_F(QuorvalaInQvhost, theFactoryPresetsAreListed)
{
    const SRunResult r = host.run({"--list-presets"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Identita\nKomprese 2:1 od -20 dB\nKomprese 4:1 od -20 dB\nLimiter -1 dB\n"
                     "Expander 1:2 pod -40 dB\nBrana -45 dB\n");
}
