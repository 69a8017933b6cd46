// qvhost as a user runs it: information, processing through the test gain,
// parameters, the meters file, the host call order, and every error.
#include "QvhostRunner.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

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
        ASSERT_EQ(out.channels, 2);
        EXPECT_EQ(out.rate, 48000);
        ASSERT_EQ(out.frames(), in.frames()) << "block " << block;
        for (long long i = 0; i < in.frames(); ++i) {
            ASSERT_EQ(out.samples[2 * i], 0.5f * in.samples[i]) << "block " << block << " frame " << i;
            ASSERT_EQ(out.samples[2 * i + 1], 0.5f * in.samples[i]);
        }
    }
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

TEST_F(Qvhost, AutomateRampsAParameterFromTheHostsSideBeforeEachBlock) {
    const SSound in = monoRamp(1000);
    host.writeSound("in.wav", in);
    SRunResult r = host.run({kGain, host.path("in.wav"), host.path("out.wav"), "--block", "100", "--automate", "0=0.5:0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("automated     0 Gain from 0.5 to 0"), std::string::npos) << r.out;
    SSound out = host.readSound("out.wav");
    ASSERT_EQ(out.frames(), in.frames());
    for (long long i = 0; i < in.frames(); ++i) {
        // The lane's value at the block's first frame: unity gain down to silence.
        const float value = static_cast<float>(0.5 - 0.5 * (i / 100 * 100) / 1000.0);
        ASSERT_EQ(out.samples[2 * i], 2.0f * value * in.samples[i]) << "frame " << i;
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
    EXPECT_NE(r.out.find("CPU in processReplacing"), std::string::npos);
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
    std::string wav = host.readText("in.wav");
    host.writeText("cut.wav", wav.substr(0, 20));
    mkdir(host.path("folder.so").c_str(), 0755);

    const SErrorCase cases[] = {
        {"missing plug-in", {"$D/none.so", "--info"}, 1, "cannot open plug-in $D/none.so: No such file"},
        {"plug-in is a folder", {"$D/folder.so", "--info"}, 1, "cannot load plug-in $D/folder.so"},
        {"not a library", {"$D/text.so", "--info"}, 1, "cannot load plug-in $D/text.so"},
        {"no entry symbol", {QV_NO_ENTRY_PATH, "--info"}, 1, "has no entry point (VSTPluginMain or main)"},
        {"wrong magic", {QV_WRONG_MAGIC_PATH, "--info"}, 1, "wrong magic"},
        {"entry returns null", {QV_NULL_ENTRY_PATH, "--info"}, 1, "the entry point returned null"},
        {"missing input", {"$G", "$D/none.wav", "$D/out.wav"}, 1, "cannot read $D/none.wav"},
        {"input not audio", {"$G", "$D/text.wav", "$D/out.wav"}, 1, "cannot read $D/text.wav"},
        {"input cut short", {"$G", "$D/cut.wav", "$D/out.wav"}, 1, "cannot read $D/cut.wav"},
        {"three channels", {"$G", "$D/three.wav", "$D/out.wav"}, 1, "has 3 channels"},
        {"output folder missing", {"$G", "$D/in.wav", "$D/no/out.wav"}, 1, "cannot write $D/no/out.wav"},
        {"output is the input", {"$G", "$D/in.wav", "$D/in.wav"}, 1, "is the input file"},
        {"parameter beyond the plug-in", {"$G", "$D/in.wav", "$D/out.wav", "--param", "2=0.5"}, 1,
         "the plug-in has 2 parameters"},
        {"no arguments", {}, 2, "usage: qvhost"},
        {"option first", {"--info"}, 2, "the first argument must be the plug-in"},
        {"no output", {"$G", "$D/in.wav"}, 2, "give IN.wav and OUT.wav"},
        {"block 0", {"$G", "$D/in.wav", "$D/out.wav", "--block", "0"}, 2, "bad --block '0'"},
        {"block not a number", {"$G", "$D/in.wav", "$D/out.wav", "--block", "12x"}, 2, "bad --block"},
        {"block missing", {"$G", "$D/in.wav", "$D/out.wav", "--block"}, 2, "incomplete option '--block'"},
        {"rate too low", {"$G", "$D/in.wav", "$D/out.wav", "--rate", "7999"}, 2, "bad --rate '7999'"},
        {"param without value", {"$G", "$D/in.wav", "$D/out.wav", "--param", "0"}, 2, "bad --param '0'"},
        {"param not finite", {"$G", "$D/in.wav", "$D/out.wav", "--param", "0=nan"}, 2, "bad --param"},
        {"negative param index", {"$G", "$D/in.wav", "$D/out.wav", "--param", "-1=0.5"}, 2, "bad --param"},
        {"automate without a range", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=0.5"}, 2,
         "bad --automate '0=0.5' (INDEX=FROM:TO, normalised values 0 to 1)"},
        {"automate beyond 0..1", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=0:1.5"}, 2, "bad --automate"},
        {"automate not a number", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "0=x:1"}, 2, "bad --automate"},
        {"automate twice", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "1=0:1", "--automate", "1=1:0"}, 2,
         "--automate 1 is given twice"},
        {"automate beyond the plug-in", {"$G", "$D/in.wav", "$D/out.wav", "--automate", "2=0:1"}, 1,
         "--automate 2: the plug-in has 2 parameters"},
        {"automate with info", {"$G", "--info", "--automate", "0=0:1"}, 2, "--info takes no"},
        {"automate at a window of no length", {"$G", "--editor", "--automate", "0=0:1"}, 2,
         "--automate with --editor needs --for or IN.wav"},
        {"unknown option", {"$G", "$D/in.wav", "$D/out.wav", "--fast"}, 2, "unknown or incomplete option '--fast'"},
        {"json without info", {"$G", "$D/in.wav", "$D/out.wav", "--json"}, 2, "--json goes with --info"},
        {"demo of no length", {"--demo", "0", "$D/demo.wav"}, 2, "bad --demo length"},
    };
    auto expand = [&](std::string s) {
        for (size_t at; (at = s.find("$D")) != std::string::npos;)
            s.replace(at, 2, host.folder());
        for (size_t at; (at = s.find("$G")) != std::string::npos;)
            s.replace(at, 2, kGain);
        return s;
    };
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
    }
}

}  // namespace
