// qvhost as a user runs it: information, processing through the test gain,
// parameters, the meters file, the host call order, and every error.
#include "QvhostRunner.h"

#include <cstdlib>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kGain = QV_TEST_GAIN_PATH;

// A mono ramp that never repeats a sample, so a lost or doubled frame shows.
SSound monoRamp(long long frames, int rate = 48000) {
    SSound s{1, rate, {}};
    for (long long i = 0; i < frames; ++i)
        s.samples.push_back(static_cast<float>(std::sin(0.001 * i) * 0.8));
    return s;
}

class Qvhost : public ::testing::Test {
protected:
    CQvhostRunner host;
};

TEST_F(Qvhost, InfoShowsTheEffectAndItsParameters) {
    SRunResult r = host.run({kGain, "--info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"effect         QV Test Gain", "vendor         Tervane", "vendor version 1000",
                             "unique id      'QvTg' (0x51765467)", "inputs         2", "flags          0x10 CanReplacing",
                             "programs       1 (current \"Default\")", "parameters     2"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("Gain                     dB       0.000000     0.5"), std::string::npos) << r.out;
    // Options may come before the plug-in too.
    EXPECT_EQ(host.run({"--info", kGain}).out, r.out);

    SRunResult json = host.run({kGain, "--info", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"effect\": \"QV Test Gain\""), std::string::npos);
    EXPECT_NE(json.out.find("\"uniqueId\": \"QvTg\""), std::string::npos);
    EXPECT_NE(json.out.find("{\"index\": 1, \"name\": \"Peak\", \"label\": \"dB\", \"display\": \"-oo\", \"value\": 0}"),
              std::string::npos) << json.out;
}

TEST_F(Qvhost, PluginsWithOnlyTheOlderEntryNameLoad) {
    SRunResult r = host.run({QV_MAIN_ONLY_PATH, "--info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("effect         Main Only"), std::string::npos) << r.out;
}

TEST_F(Qvhost, EveryBlockSizeProcessesEveryFrameOnce) {
    const SSound in = monoRamp(70001);
    host.writeSound("in.wav", in);
    for (const char* block : {"1", "7", "512", "65536", "1048576"}) {
        SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--block", block,
                                 "--param", "0=0.25"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int format = 0;
        SSound out = host.readSound("out.wav", &format);
        EXPECT_EQ(format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_EQ(out.channels, 1);
        EXPECT_EQ(out.rate, 48000);
        ASSERT_EQ(out.frames(), in.frames()) << "block " << block;
        for (long long i = 0; i < in.frames(); ++i)
            ASSERT_EQ(out.samples[i], 0.5f * in.samples[i]) << "block " << block << " frame " << i;
    }
}

// The line of the summary that starts with caption, after the caption.
std::string summaryLine(const std::string& summary, const std::string& caption) {
    const size_t start = summary.find("\n  " + caption);
    if (start == std::string::npos)
        return "";
    const size_t text = summary.find_first_not_of(' ', start + 3 + caption.size());
    return summary.substr(text, summary.find('\n', text) - text);
}

// A mono file gives a mono file, the plug-in's left output, so that its
// loudness reads as the input's through a unity gain; --channels picks.
TEST_F(Qvhost, MonoInGivesMonoOutUnlessAskedAndTheLoudnessComparesLikeWithLike) {
    SSound mono{1, 48000, {}}, stereo{2, 48000, {}};
    for (int i = 0; i < 3 * 48000; ++i) {
        const float x = static_cast<float>(0.1 * std::sin(0.05 * i));
        mono.samples.push_back(x);
        stereo.samples.insert(stereo.samples.end(), {x, 0.5f * x});
    }
    host.writeSound("mono.wav", mono);
    host.writeSound("stereo.wav", stereo);
    const struct {
        const char* input;
        const char* channels;  // "" for the default
        int outChannels;
        const char* audio;
        const char* outPeak;
    } cases[] = {
        {"mono.wav", "", 1, "1 -> 1 channels", "-20.00 dBFS"},
        {"mono.wav", "2", 2, "1 -> 2 channels", "-20.00 dBFS, -20.00 dBFS"},
        {"stereo.wav", "", 2, "2 -> 2 channels", "-20.00 dBFS, -26.02 dBFS"},
        {"stereo.wav", "1", 1, "2 -> 1 channels", "-20.00 dBFS"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{kGain, host.path(c.input), host.path("out.wav")};
        if (*c.channels)
            args.insert(args.end(), {"--channels", c.channels});
        SRunResult r = host.run(args);
        ASSERT_EQ(r.exitCode, 0) << c.input << " " << c.channels << "\n" << r.err;
        const SSound in = host.readSound(c.input), out = host.readSound("out.wav");
        ASSERT_EQ(out.channels, c.outChannels) << c.input << " " << c.channels;
        ASSERT_EQ(out.frames(), in.frames());
        for (long long i = 0; i < out.frames(); ++i)
            for (int k = 0; k < out.channels; ++k)
                ASSERT_EQ(out.samples[i * out.channels + k], in.samples[i * in.channels + std::min(k, in.channels - 1)])
                    << c.input << " " << c.channels << ", frame " << i << ", channel " << k;
        EXPECT_NE(r.out.find(c.audio), std::string::npos) << r.out;
        EXPECT_EQ(summaryLine(r.out, "output peak"), c.outPeak) << r.out;
        EXPECT_EQ(summaryLine(r.out, "input peak"), in.channels == 1 ? "-20.00 dBFS" : "-20.00 dBFS, -26.02 dBFS")
            << r.out;
        if (in.channels == out.channels) {
            EXPECT_EQ(summaryLine(r.out, "loudness in"), summaryLine(r.out, "loudness out")) << r.out;
        }
    }
    SRunResult bad = host.run({kGain, host.path("mono.wav"), host.path("out.wav"), "--channels", "3"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("bad --channels '3' (1 or 2)"), std::string::npos) << bad.err;
}

TEST_F(Qvhost, RateOptionOverridesTheFileRate) {
    host.writeSound("in.wav", monoRamp(1000, 44100));
    for (const char* rate : {"8000", "384000"}) {
        SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--rate", rate});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(host.readSound("out.wav").rate, std::atoi(rate));
        EXPECT_NE(r.out.find(std::string("at ") + rate + " Hz"), std::string::npos) << r.out;
    }
}

TEST_F(Qvhost, OutputContainerFollowsTheExtension) {
    const SSound in = monoRamp(20000);
    host.writeSound("in.wav", in);
    const struct {
        const char* name;
        const char* bits;  // "" for the default
        int format;
        float tolerance;  // of each sample against the input
    } cases[] = {
        {"out.wav", "", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f},
        {"out.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2.0f / 32768},
        {"out.WAV", "24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2.0f / 8388608},
        {"out.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2.0f / 8388608},
        {"out.flac", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2.0f / 32768},
        {"out.aiff", "", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2.0f / 8388608},
        {"out.aif", "32", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.0f},
        {"out.ogg", "", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.02f},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{kGain, host.path("in.wav"), host.path(c.name)};
        if (*c.bits)
            args.insert(args.end(), {"--bits", c.bits});
        SRunResult r = host.run(args);
        ASSERT_EQ(r.exitCode, 0) << c.name << " " << c.bits << "\n" << r.err;
        int format = 0;
        SSound out = host.readSound(c.name, &format);
        EXPECT_EQ(format, c.format) << c.name << " " << c.bits;
        ASSERT_EQ(out.frames(), in.frames()) << c.name;
        float error = 0.0f;
        for (long long i = 0; i < in.frames(); ++i)
            error = std::max(error, std::fabs(out.samples[i] - in.samples[i]));
        EXPECT_LE(error, c.tolerance) << c.name << " " << c.bits;
    }
}

// The summary is of the file as written: its peaks and loudness are of the
// clipped samples, and one warning counts them and says what keeps them.
TEST_F(Qvhost, IntegerOutputClipsAtFullScaleAndTheSummarySaysSo) {
    host.writeSound("in.wav", SSound{1, 48000, {0.9f, -0.9f, 0.5f}});
    const SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--bits", "16", "--param", "0=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const float top = 32767 / 32768.0f;  // beyond it the samples would wrap to the other sign
    EXPECT_EQ(host.readSound("out.wav").samples, (std::vector<float>{top, -1, top}));
    EXPECT_EQ(summaryLine(r.out, "output peak"), "0.00 dBFS") << r.out;
    EXPECT_EQ(summaryLine(r.out, "clipped"), "2 samples at full scale, as the file holds them") << r.out;
    EXPECT_EQ(r.err, "qvhost: warning: 2 samples of " + host.path("out.wav") +
                         " were beyond full scale and clipped; a .wav or .aif with --bits 32 (float) keeps them\n");

    const SRunResult kept = host.run({kGain, host.path("in.wav"), host.path("float.wav"), "--param", "0=1", "--json"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.err, "");
    EXPECT_NE(kept.out.find("\"clippedSamples\": 0,"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("\"peak\": [5.10545]"), std::string::npos) << kept.out;
}

TEST_F(Qvhost, ParametersGoByNameAndByTheirUnit) {
    const SSound in = monoRamp(1000);
    host.writeSound("in.wav", in);
    const struct {
        const char* param;
        float gain;  // the test gain's factor: twice the normalised value
        const char* summary;
    } cases[] = {
        {"Gain=0.25", 0.5f, "parameter     0 Gain = 0.25 (-6.02059 dB)"},
        {" gain =0.25", 0.5f, "parameter     0 Gain = 0.25"},
        {"G=0.25", 0.5f, "parameter     0 Gain = 0.25"},
        {"Gain=0dB", 1.0f, "parameter     0 Gain = 0.5 (0.000000 dB)"},
        {"GAIN=0 db", 1.0f, "parameter     0 Gain = 0.5 (0.000000 dB)"},
        {"0=6.0206dB", 2.0f, "parameter     0 Gain = 1 (6.020599 dB)"},
        {"gain=-6.0206dB", 0.5f, "(-6.02060 dB)"},
    };
    for (const auto& c : cases) {
        SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--param", c.param});
        ASSERT_EQ(r.exitCode, 0) << c.param << "\n" << r.err;
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << c.param << "\n" << r.out;
        SSound out = host.readSound("out.wav");
        for (long long i = 0; i < in.frames(); ++i)
            ASSERT_NEAR(out.samples[i], c.gain * in.samples[i], 1e-5f) << c.param;
    }
}

// A person at a terminal sees the progress of a long run on one line that
// is erased at the end; a log or a short file gets none.
TEST_F(Qvhost, ProgressShowsOnlyOnATerminalAndForLongFiles) {
    host.writeSound("long.wav", monoRamp(11 * 8000, 8000));
    host.writeSound("short.wav", monoRamp(9 * 8000, 8000));
    SRunResult r = host.runOnTerminal({kGain, host.path("long.wav"), host.path("out.wav"), "--block", "64"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("\rqvhost:   0%, ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("x real time\033[K"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K") << r.err;
    EXPECT_EQ(r.err.find('\n'), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("qvhost: "), std::string::npos);

    EXPECT_EQ(host.runOnTerminal({kGain, host.path("short.wav"), host.path("out.wav")}).err, "");
    EXPECT_EQ(host.run({kGain, host.path("long.wav"), host.path("out.wav")}).err, "");
}

TEST_F(Qvhost, AutomateRampsAParameterFromTheHostsSideBeforeEachBlock) {
    const SSound in = monoRamp(1000);
    host.writeSound("in.wav", in);
    for (const char* lane : {"0=0.5:0", "Gain=0.5:0", "ga=0.5:0"}) { // by index, by name, by a start of it
        SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--block", "100", "--automate", lane});
        ASSERT_EQ(r.exitCode, 0) << lane << ": " << r.err;
        EXPECT_NE(r.out.find("automated     0 Gain from 0.5 to 0"), std::string::npos) << r.out;
        SSound out = host.readSound("out.wav");
        ASSERT_EQ(out.frames(), in.frames());
        for (long long i = 0; i < in.frames(); ++i) {
            // The lane's value at the block's first frame: unity gain down to silence.
            const float value = static_cast<float>(0.5 - 0.5 * (i / 100 * 100) / 1000.0);
            ASSERT_EQ(out.samples[i], 2.0f * value * in.samples[i]) << lane << ", frame " << i;
        }
    }
}

// A stereo DC signal stepping down: the meter (the peak of each half block)
// is known for every block, and so is its display text.
class QvhostMeters : public Qvhost {
protected:
    void SetUp() override {
        SSound in{2, 48000, {}};
        for (int i = 0; i < 250; ++i)
            in.samples.insert(in.samples.end(), 2, i < 200 ? 0.5f : 0.25f);
        host.writeSound("in.wav", in);
    }
};

TEST_F(QvhostMeters, CsvHoldsTheLastValueOfEachBlockWithItsDisplay) {
    SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--block", "100", "--meters",
                             host.path("m.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(host.readText("m.csv"),
              "block,frame,index,value,display\n"
              "0,0,1,0.5,-6.02059\n"
              "1,100,1,0.5,-6.02059\n"
              "2,200,1,0.25,-12.0411\n");
    EXPECT_NE(r.out.find("automation    6 calls"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 Peak: 6 calls, last 0.25 (-12.0411 dB), min 0.25 (-12.0411 dB), max 0.5 (-6.02059 dB)"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("output peak   -6.02 dBFS, -6.02 dBFS"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("processing    CPU time in processReplacing "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wall time     whole run "), std::string::npos) << r.out;
}

TEST_F(QvhostMeters, ReenteringTheEffectFromTheCallbackChangesNothing) {
    SRunResult plain = host.run({kGain, host.path("in.wav"), host.path("plain.wav"), "--block", "100"});
    SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--block", "100", "--reenter"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("reentered     6 times"), std::string::npos) << r.out;
    EXPECT_EQ(host.readSound("out.wav").samples, host.readSound("plain.wav").samples);
    EXPECT_NE(r.out.find("1 Peak: 6 calls, last 0.25"), std::string::npos) << r.out;
}

TEST_F(Qvhost, CallsArriveInTheOrderRealHostsUse) {
    host.writeSound("in.wav", monoRamp(600));
    SRunResult r = host.run({QV_ORDER_PROBE_PATH, host.path("in.wav"), host.path("out.wav"), "--block", "256",
                             "--param", "1=0.25", "--param", "0=0.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("calls: open rate=48000 block=256 mains=1 start param1=0.250000 param0=0.500000 "
                         "process256 process88 stop mains=0 close\n"),
              std::string::npos) << r.err;
}

TEST_F(Qvhost, DemoSignalIsStereoAt48kHz) {
    SRunResult r = host.run({"--demo", "1.5", host.path("demo.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SSound demo = host.readSound("demo.wav");
    EXPECT_EQ(demo.channels, 2);
    EXPECT_EQ(demo.rate, 48000);
    EXPECT_EQ(demo.frames(), 72000);
    float firstPeak = 0, secondPeak = 0;
    for (long long i = 0; i < demo.frames(); ++i)
        (i < 48000 ? firstPeak : secondPeak) = std::max(i < 48000 ? firstPeak : secondPeak, demo.samples[2 * i]);
    EXPECT_NEAR(20 * std::log10(firstPeak), -40.0, 0.01);
    EXPECT_NEAR(20 * std::log10(secondPeak), -30.0, 0.01);
}

struct SAnswerCase {
    std::vector<std::string> args;
    std::vector<const char*> out;  // fragments of standard output
};

TEST_F(Qvhost, HelpAndVersionAnswerOnStandardOutput) {
    const SAnswerCase cases[] = {
        {{"--help"}, {"usage: qvhost PLUGIN.so --info", "  --param P=VALUE ", "  --version "}},
        {{"-h"}, {"usage: qvhost", "  -h, --help "}},
        {{kGain, "in.wav", "--help", "--block", "0"}, {"usage: qvhost"}},
        {{"--version"}, {"qvhost " QV_VERSION "\n"}},
        {{kGain, "--info", "--version"}, {"qvhost " QV_VERSION "\n"}},
    };
    for (const SAnswerCase& c : cases) {
        SRunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.args[0];
        for (const char* fragment : c.out)
            EXPECT_NE(r.out.find(fragment), std::string::npos) << fragment << "\n" << r.out;
    }
    // Every option of the help has a line of its own, and only one.
    const std::string help = host.run({"--help"}).out;
    for (const char* option : {"--info", "--json", "--rate", "--block", "--param", "--automate", "--bits", "--meters", "--plot", "--reenter",
                               "--vary", "--editor", "--scale", "--screenshot", "--for", "--demo", "-h, --help", "--version"})
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    EXPECT_EQ(help.find("\n      ", help.find("options:")), std::string::npos) << help;
}

struct SErrorCase {
    const char* what;
    std::vector<std::string> args;  // $D is the scratch folder, $G the gain plug-in
    int exitCode;
    const char* message;
};

TEST_F(Qvhost, BadInputGivesOneClearLineAndAnErrorExit) {
    host.writeSound("in.wav", monoRamp(100));
    SSound threeChannels{3, 48000, std::vector<float>(300, 0.1f)};
    host.writeSound("three.wav", threeChannels);
    host.writeText("text.wav", "this is not a sound file\n");
    host.writeText("text.so", "this is not a library\n");
    host.writeText("empty.wav", "");
    std::string wav = host.readText("in.wav");
    host.writeText("cut.wav", wav.substr(0, 20));
    mkdir(host.path("folder.so").c_str(), 0755);
    mkdir(host.path("folder.wav").c_str(), 0755);
    ASSERT_EQ(std::system(("cp '" QV_QUORVALA_CLAP_PATH "' '" + host.path("clap-module.so") + "'").c_str()), 0);

    const SErrorCase cases[] = {
        {"missing plug-in", {"$D/none.so", "--info"}, 1, "cannot open plug-in $D/none.so: No such file"},
        {"plug-in is a folder", {"$D/folder.so", "--info"}, 1, "plug-in $D/folder.so is a folder (a VST 3 or LV2 bundle?)"},
        {"a CLAP module not named .clap", {"$D/clap-module.so", "$D/in.wav", "$D/out.wav"}, 1,
         "$D/clap-module.so is a CLAP plug-in; qvhost runs one as CLAP when its file name ends in .clap"},
        {"not a library", {"$D/text.so", "--info"}, 1, "cannot load plug-in $D/text.so"},
        {"no entry symbol", {QV_NO_ENTRY_PATH, "--info"}, 1, "has no entry point (VSTPluginMain or main)"},
        {"wrong magic", {QV_WRONG_MAGIC_PATH, "--info"}, 1, "wrong magic"},
        {"entry returns null", {QV_NULL_ENTRY_PATH, "--info"}, 1, "the entry point returned null"},
        {"missing input", {"$G", "$D/none.wav", "$D/out.wav"}, 1, "cannot read $D/none.wav: no such file\n"},
        {"input is a folder", {"$G", "$D/folder.so", "$D/out.wav"}, 1,
         "cannot read $D/folder.so: it is a directory, not a sound file\n"},
        {"empty input", {"$G", "$D/empty.wav", "$D/out.wav"}, 1, "cannot read $D/empty.wav: the file is empty\n"},
        {"full disk", {"$G", "$D/in.wav", "/dev/full"}, 1, "cannot write /dev/full: the disk is full\n"},
        {"output is a folder", {"$G", "$D/in.wav", "$D/folder.wav"}, 1, "cannot write $D/folder.wav: it is a directory\n"},
        {"meters file is a folder", {"$G", "$D/in.wav", "$D/out.wav", "--meters", "$D/folder.wav"}, 1,
         "cannot write $D/folder.wav: it is a directory\n"},
        {"input not audio", {"$G", "$D/text.wav", "$D/out.wav"}, 1, "cannot read $D/text.wav"},
        {"input cut short", {"$G", "$D/cut.wav", "$D/out.wav"}, 1, "cannot read $D/cut.wav"},
        {"three channels", {"$G", "$D/three.wav", "$D/out.wav"}, 1, "has 3 channels"},
        {"output folder missing", {"$G", "$D/in.wav", "$D/no/out.wav"}, 1, "cannot write $D/no/out.wav"},
        {"output is the input", {"$G", "$D/in.wav", "$D/in.wav"}, 1, "is the input file"},
        {"parameter beyond the plug-in", {"$G", "$D/in.wav", "$D/out.wav", "--param", "2=0.5"}, 1,
         "--param 2=0.5: the plug-in has 2 parameters"},
        {"no such parameter name", {"$G", "$D/in.wav", "$D/out.wav", "--param", "Volume=0.5"}, 1,
         "--param Volume=0.5: the plug-in has no parameter called 'Volume'"},
        {"value beyond the display", {"$G", "$D/in.wav", "$D/out.wav", "--param", "Gain=7dB"}, 1,
         "--param Gain=7dB: parameter 0 (Gain) reaches -oo to 6.020599 dB"},
        {"unit of another parameter", {"$G", "$D/in.wav", "$D/out.wav", "--param", "0=5ms"}, 1,
         "parameter 0 (Gain) is in dB, not ms"},
        {"bare number above 1", {"$G", "$D/in.wav", "$D/out.wav", "--param", "Gain=3"}, 1,
         "--param Gain=3: a number without a unit is a normalised value, 0 to 1; did you mean 3dB?\n"},
        {"bare number below 0", {"$G", "$D/in.wav", "$D/out.wav", "--param", "0=-1.5"}, 1,
         "--param 0=-1.5: a number without a unit is a normalised value, 0 to 1; did you mean -1.5dB?\n"},
        {"bare number the unit cannot reach", {"$G", "$D/in.wav", "$D/out.wav", "--param", "0=12"}, 1,
         "--param 0=12: a number without a unit is a normalised value, 0 to 1 (in dB, parameter 0 (Gain) reaches -oo "
         "to 6.020599 dB)\n"},
        {"param without a name", {"$G", "$D/in.wav", "$D/out.wav", "--param", "=0.5"}, 2, "bad --param '=0.5'"},
        {"param value no number", {"$G", "$D/in.wav", "$D/out.wav", "--param", "Gain=dB"}, 2, "bad --param"},
        {"no arguments", {}, 2, "usage: qvhost"},
        {"no plug-in", {"--info"}, 2, "give the plug-in (PLUGIN.so) to load"},
        {"no output", {"$G", "$D/in.wav"}, 2, "give IN.wav and OUT.wav"},
        {"block 0", {"$G", "$D/in.wav", "$D/out.wav", "--block", "0"}, 2, "bad --block '0'"},
        {"block not a number", {"$G", "$D/in.wav", "$D/out.wav", "--block", "12x"}, 2, "bad --block"},
        {"block missing", {"$G", "$D/in.wav", "$D/out.wav", "--block"}, 2, "incomplete option '--block'"},
        {"rate too low", {"$G", "$D/in.wav", "$D/out.wav", "--rate", "7999"}, 2, "bad --rate '7999'"},
        {"param without value", {"$G", "$D/in.wav", "$D/out.wav", "--param", "0"}, 2, "bad --param '0'"},
        {"param not finite", {"$G", "$D/in.wav", "$D/out.wav", "--param", "0=nan"}, 2, "bad --param"},
        {"negative param index", {"$G", "$D/in.wav", "$D/out.wav", "--param", "-1=0.5"}, 2, "bad --param"},
        {"automate without a range", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=0.5"}, 2,
         "bad --automate '0=0.5' (INDEX=FROM:TO or NAME=FROM:TO, each a normalised value, 0 to 1, or one with its unit)"},
        {"automate beyond 0..1", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=0:1.5"}, 2, "bad --automate"},
        {"automate not a number", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=x:1"}, 2, "bad --automate"},
        {"automate in another unit", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=0ms:1dB"}, 1,
         "--automate 0=0ms:1dB: parameter 0 (Gain) is in dB, not ms\n"},
        {"automate beyond the unit's range", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "Gain=0dB:12dB"}, 1,
         "--automate Gain=0dB:12dB: parameter 0 (Gain) reaches"},
        {"output a folder", {"$G", "$D/in.wav", "$D"}, 2, "$D is a folder; give the output file's name, e.g. $D/out.wav"},
        {"plug-in and input swapped", {"$D/in.wav", "$G", "$D/out.wav"}, 1,
         "not a sound file (the order is qvhost PLUGIN.so IN.wav OUT.wav)"},
        {"automate twice", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "1=0:1", "--automate", "1=1:0"}, 2,
         "--automate 1 is given twice"},
        {"automate beyond the plug-in", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "2=0:1"}, 1,
         "--automate 2: the plug-in has 2 parameters"},
        {"automate an unknown name", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "Volume=0:1"}, 1,
         "--automate Volume: the plug-in has no parameter called 'Volume'"},
        {"automate one parameter by name and index",
         {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=0:1", "--automate", "gain=1:0"}, 1,
         "--automate gain and 0 both ramp parameter 0"},
        {"automate without a parameter", {"$G", "$D/in.wav", "$D/out.wav", "--automate", " =0:1"}, 2, "bad --automate"},
        {"automate with info", {"$G", "--info", "--automate", "0=0:1"}, 2, "--info takes no"},
        {"automate at a window of no length", {"$G", "--editor", "--automate", "0=0:1"}, 2,
         "--automate with --editor needs --for or IN.wav"},
        {"unknown option", {"$G", "$D/in.wav", "$D/out.wav", "--fast"}, 2, "unknown or incomplete option '--fast'"},
        {"json with the editor", {"$G", "--editor", "--json"}, 2, "--json goes with --info or a run over files"},
        {"demo of no length", {"--demo", "0", "$D/demo.wav"}, 2, "bad --demo length"},
        {"unknown container", {"$G", "$D/in.wav", "$D/out.mp3"}, 2, "cannot tell the format of $D/out.mp3"},
        {"no extension", {"$G", "$D/in.wav", "$D/out"}, 2, "cannot tell the format of $D/out"},
        {"demo of unknown container", {"--demo", "1", "$D/demo.au"}, 2, "cannot tell the format"},
        {"float FLAC", {"$G", "$D/in.wav", "$D/out.flac", "--bits", "32"}, 2, "FLAC takes --bits 16 or 24"},
        {"bits for Vorbis", {"$G", "$D/in.wav", "$D/out.ogg", "--bits", "16"}, 2, "Ogg Vorbis takes no --bits"},
        {"8 bits", {"$G", "$D/in.wav", "$D/out.wav", "--bits", "8"}, 2, "bad --bits '8' (16, 24 or 32)"},
        {"bits without output", {"$G", "--info", "--bits", "16"}, 2, "--bits goes with an output file"},
        {"channels without output", {"$G", "--editor", "--channels", "1"}, 2, "--channels goes with an output file"},
        {"meters folder missing", {"$G", "$D/in.wav", "$D/out.wav", "--meters", "$D/no/m.csv"}, 1,
         "cannot write $D/no/m.csv"},
        {"plot folder missing", {"$G", "$D/in.wav", "$D/out.wav", "--plot", "$D/no/p.png"}, 1, "cannot write $D/no/p.png"},
    };
    auto expand = [&](std::string s) {
        for (size_t at; (at = s.find("$D")) != std::string::npos;)
            s.replace(at, 2, host.folder());
        for (size_t at; (at = s.find("$G")) != std::string::npos;)
            s.replace(at, 2, kGain);
        return s;
    };
    const std::vector<std::string> before = host.files();
    for (const SErrorCase& c : cases) {
        std::vector<std::string> args;
        for (const auto& a : c.args)
            args.push_back(expand(a));
        SRunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(expand(c.message)), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("qvhost: ", 0), 0u) << c.what << "\n" << r.err;
        if (c.exitCode == 2) {
            EXPECT_NE(r.err.find("usage: qvhost"), std::string::npos) << c.what;
        }
        // No output, not even a partial or temporary one, is left behind.
        EXPECT_EQ(host.files(), before) << c.what;
    }
}

// Ctrl-C in the middle of a run or of a demo signal: the shell's exit code
// for it, nothing left behind.
TEST_F(Qvhost, AnInterruptedRunExitsAsTheShellExpectsAndLeavesNoFiles) {
    host.writeSound("in.wav", monoRamp(600 * 8000, 8000));
    const std::vector<std::string> before = host.files();
    const std::string in = host.path("in.wav"), err = host.path("stderr.txt");
    const struct {
        std::vector<std::string> args;
        const char* output;
        int signal, exitCode;
    } cases[] = {
        {{kGain, in, host.path("out.wav"), "--block", "1"}, "out.wav", SIGINT, 130},
        {{kGain, in, host.path("out.wav"), "--block", "1"}, "out.wav", SIGTERM, 143},
        {{"--demo", "3600", host.path("demo.wav")}, "demo.wav", SIGINT, 130},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{QVHOST_PATH};
        for (const std::string& a : c.args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (!freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
                _exit(126);
            execv(QVHOST_PATH, const_cast<char**>(argv.data()));
            _exit(127);
        }
        // Once the temporary output holds some audio, the run is in its block loop.
        int status = 0;
        const std::string temporary = std::string(".") + c.output + ".qvhost-";
        for (bool inLoop = false; !inLoop; usleep(10000)) {
            ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "qvhost ended before the interrupt";
            for (const std::string& name : host.files()) {
                struct stat s;
                inLoop = inLoop || (name.rfind(temporary, 0) == 0 && stat(host.path(name).c_str(), &s) == 0 &&
                                    s.st_size > 100000);
            }
        }
        kill(child, c.signal);
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << c.output;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.output << ", signal " << c.signal;
        EXPECT_EQ(host.readText("stderr.txt"), "qvhost: interrupted; " + host.path(c.output) + " was not written\n");
        EXPECT_EQ(host.files(), before) << c.output;
    }
}

TEST_F(Qvhost, AFailedRunLeavesAnEarlierOutputAsItWas) {
    host.writeSound("in.wav", monoRamp(100));
    host.writeText("out.wav", "the earlier result");
    SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--plot", host.path("no/p.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(host.readText("out.wav"), "the earlier result");
}

// Whatever a file, a plug-in or the command line holds reaches the terminal
// with its control bytes escaped: no title set, no screen cleared.
TEST_F(Qvhost, TextFromElsewhereReachesTheTerminalEscaped) {
    host.writeSound("in.wav", monoRamp(100));
    host.writeText("hostile.txt", "\x1b]0;owned\x07\x1b[2J\r\n");
    const std::string hostile = QV_HOSTILE_TEXT_PATH, in = host.path("in.wav"), out = host.path("out.wav");
    const std::string shown = "Evil\\x1b]0;owned\\x07\\x1b[2J\\x0d";
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool onError;  // where the text shows: standard error, else standard output
        std::string expected;
    } cases[] = {
        {"a plug-in's texts in --info", {hostile, "--info"}, false, "effect         " + shown},
        {"a plug-in's parameter in a run's summary", {hostile, in, out, "--param", "0=0.5"}, false,
         "parameter     0 " + shown + " = 0.5 (" + shown + " " + shown + ")"},
        {"a path", {kGain, in, host.path("out\x1b[2J.mp3")}, true,
         "cannot tell the format of " + host.path("out\\x1b[2J.mp3")},
        {"an option", {kGain, "--\x1b[2J"}, true, "unknown or incomplete option '--\\x1b[2J'"},
        {"a parameter's name", {kGain, in, out, "--param", "\x1b[2J=0.5"}, true,
         "no parameter called '\\x1b[2J'"},
        {"a curve list", {kGain, in, out, "--curve", "\x1b[2J:0,0:0"}, true, "bad --curve '\\x1b[2J:0,0:0': point 1"},
        {"a curve document's first line", {QV_QUORVALA_PATH, in, out, "--curve", host.path("hostile.txt")}, true,
         "it begins \"\\x1b]0;owned\\x07\\x1b[2J\")"},
    };
    for (const auto& c : cases) {
        const SRunResult r = host.run(c.args);
        const std::string& text = c.onError ? r.err : r.out;
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << "\n" << text;
        for (const std::string& stream : {r.out, r.err})
            for (unsigned char b : stream)
                EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7f))
                    << c.what << ": byte " << int(b) << " in\n" << stream;
    }
}

// --curve X:Y,... that is no list of finite decimal levels is told what is
// wrong with it in one line, whatever else it looks like; a document saved
// behind a UTF-8 byte-order mark loads.
TEST_F(Qvhost, CurveListsSayWhatIsWrongInOneLineAndDocumentsMayStartWithAByteOrderMark) {
    host.writeSound("in.wav", monoRamp(4800));
    const std::string document = "quorvala-editor-state 1\ndetector rms\nbypass off\nstart -60 -60\nline 0 -6\n";
    host.writeText("bom.txt", "\xef\xbb\xbf" + document);
    host.writeText("plain.txt", document);
    const struct {
        std::string curve;
        int exitCode;
        std::string message;  // the whole of standard error
    } cases[] = {
        {"nan:0,0:0", 1, "bad --curve 'nan:0,0:0': point 1 \"nan:0\": \"nan\" is no finite level in dB"},
        {"-60:-60,0:inf", 1, "bad --curve '-60:-60,0:inf': point 2 \"0:inf\": \"inf\" is no finite level in dB"},
        {"0x10:0,0:0", 1, "bad --curve '0x10:0,0:0': point 1 \"0x10:0\": \"0x10\" is no decimal number in dB"},
        {"-60:-60", 1, "bad --curve '-60:-60': a curve needs at least two points, X:Y,X:Y,... in dB"},
        {"-60:-60,,0:0", 1, "bad --curve '-60:-60,,0:0': point 2 is empty"},
        {"-60:-60,0", 1, "bad --curve '-60:-60,0': point 2 \"0\" is no X:Y pair"},
        {"-60", 1, "bad --curve '-60': no such file, nor X:Y,X:Y,... points in dB"},
        {"missing.txt", 1, "cannot read missing.txt: No such file or directory"},
        {host.path("bom.txt"), 0, ""},
    };
    for (const auto& c : cases) {
        const SRunResult r = host.run({QV_QUORVALA_PATH, host.path("in.wav"), host.path("out.wav"), "--curve", c.curve,
                                       "--save-curve", host.path("saved.txt")});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.curve << "\n" << r.err;
        EXPECT_EQ(r.err, c.message.empty() ? "" : "qvhost: " + c.message + "\n") << c.curve;
    }
    // The mark is no part of the curve: the document saves as it would without it.
    EXPECT_EQ(host.readText("saved.txt"), document);
}

TEST_F(Qvhost, PresetsAreListedWithOrWithoutThePlugIn) {
    const std::string names = "Identita\nKomprese 2:1 od -20 dB\nKomprese 4:1 od -20 dB\nLimiter -1 dB\n"
                              "Expander 1:2 pod -40 dB\nBrana -45 dB\n";
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;  // err: a part of standard error
    } cases[] = {
        {{"--list-presets"}, 0, names, ""},
        {{QV_QUORVALA_PATH, "--list-presets"}, 0, names, ""},
        {{"--list-presets", QV_QUORVALA_PATH}, 0, names, ""},
        {{kGain, "--list-presets"}, 1, "", "keeps no editor state (Tervane's extension): --list-presets needs it\n"},
        {{host.path("none.so"), "--list-presets"}, 1, "", "cannot open plug-in " + host.path("none.so")},
        {{QV_QUORVALA_PATH, "--list-presets", "--json"}, 2, "", "--list-presets takes nothing else but the plug-in\n"},
    };
    for (const auto& c : cases) {
        const SRunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace

// A plug-in without Tervane's editor-state extension takes no curve, preset
// or saved curve: a clear error before anything is written.
TEST_F(Qvhost, CurveOptionsNeedTheEditorStateExtension) {
    host.writeSound("in.wav", monoRamp(4800));
    for (std::vector<std::string> option : {std::vector<std::string>{"--preset", "Brana"},
                                            {"--curve", "-60:-60,0:0"},
                                            {"--save-curve", host.path("curve.txt")}}) {
        std::vector<std::string> args{kGain, host.path("in.wav"), host.path("out.wav")};
        args.insert(args.end(), option.begin(), option.end());
        SRunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, 1) << option[0];
        EXPECT_NE(r.err.find("keeps no editor state (Tervane's extension)"), std::string::npos) << r.err;
        EXPECT_EQ(host.files(), std::vector<std::string>{"in.wav"}) << option[0];
    }
}
