// The VST 3 bundle in Ardour 7, headless: its scanner reads the class, and a
// session made by Ardour's Lua tool plays a tone through the plug-in as a VST
// 3, saves, opens again and exports the same audio. Skipped where Ardour is
// not installed (scripts/setup.sh installs it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/host/QvhostRunner.h"

namespace {

const std::string kArdour = "/usr/lib/ardour7";
const std::string kPreset = "7c0e3b52-9d41-4f6a-8b2e-1a9f0c3d5e77"; // check-float.preset

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The left channel's level in dB over the second second, when the
// smoother and the tone's own ramp have settled.
double settledLevel(const SSound& sound)
{
    double sum = 0.0;
    long long n = 0;
    for (long long f = sound.frames() / 2; f < sound.frames(); ++f, ++n)
        sum += double(sound.samples[size_t(2 * f)]) * sound.samples[size_t(2 * f)];
    return n ? 10.0 * std::log10(sum / double(n)) : -INFINITY;
}

class Vst3Ardour : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system(("test -x " + kArdour + "/luasession -a -x " + kArdour + "/ardour-vst3-scanner").c_str()) != 0)
            GTEST_SKIP() << "Ardour 7 is not installed (scripts/setup.sh installs it)";
        // The copy of the bundle is made old: Ardour takes a scan made in the
        // same second as the bundle for out of date.
        // A home of its own: Ardour's plug-in cache and configuration (new, so
        // that Ardour indexes the plug-ins it finds), the one folder it looks
        // in for VST 3 bundles, and our export preset beside its own data.
        const std::string dir = qvhost.folder();
        env = "HOME=" + quoted(dir) + " XDG_CACHE_HOME=" + quoted(dir + "/cache") +
              " XDG_CONFIG_HOME=" + quoted(dir + "/config") + " VST3_PATH=" + quoted(dir + "/vst3") +
              " LD_LIBRARY_PATH=" + kArdour + " ARDOUR_DATA_PATH=" + quoted(dir + "/data") + ":/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7" +
              " ARDOUR_DLL_PATH=" + kArdour + " QV_SESSION=" + quoted(dir + "/session") +
              " QV_EXPORTS=" + quoted(dir + "/exports") + " QV_PRESET=" + kPreset;
        const std::string setup = "mkdir -p " + quoted(dir + "/vst3") + " " + quoted(dir + "/data/export") +
                                  " " + quoted(dir + "/exports") + " && cp -r " + quoted(QV_VST3_BUNDLE) + " " +
                                  quoted(dir + "/vst3/") + " && find " + quoted(dir + "/vst3") +
                                  " -exec touch -d 2020-01-01 {} + && cp " + quoted(QV_ARDOUR_SCRIPTS "/check-float.format") +
                                  " " + quoted(QV_ARDOUR_SCRIPTS "/check-float.preset") + " " +
                                  quoted(dir + "/data/export/");
        ASSERT_EQ(std::system(setup.c_str()), 0);
    }

    // Runs a command of Ardour's in that home; its output is in log.
    int ardour(const std::string& command, const std::string& moreEnv = "")
    {
        const std::string logPath = qvhost.path("ardour.log");
        const int status = std::system(("cd " + quoted(qvhost.folder()) + " && env " + env + " " + moreEnv + " timeout 300 " +
                                        command + " >" + quoted(logPath) + " 2>&1")
                                           .c_str());
        log = readFile(logPath);
        return status;
    }
    int lua(const std::string& script, const std::string& extra = "")
    {
        return ardour(kArdour + "/luasession " + quoted(std::string(QV_ARDOUR_SCRIPTS) + "/" + script), extra);
    }
    SSound exported(const std::string& name) { return qvhost.readSound("exports/" + name + "/export.wav"); }

    CQvhostRunner qvhost;
    std::string env, log;
};

TEST_F(Vst3Ardour, itsScannerReportsTheClassVendorCategoryAndBuses)
{
    ASSERT_EQ(ardour(kArdour + "/ardour-vst3-scanner -f -v " + quoted(qvhost.path("vst3/quorvala.vst3"))), 0) << log;
    for (const char* expected : {"name=\"Quorvala\"", "vendor=\"Tervane\"", "category=\"Fx|Dynamics\"",
                                 "version=\"1.0.0\"", "n_inputs=\"2\"", "n_outputs=\"2\"", "n_aux_inputs=\"0\"",
                                 "n_midi_inputs=\"0\""})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " in\n" << log;
}

// A tone through Ardour's VST 3 host, at the plug-in's defaults, is the same
// as through the VST face (qvhost) and the input itself (the identity
// curve); a gain set in the session plays again after the session reopens.
TEST_F(Vst3Ardour, aSessionPlaysTheToneAsTheVstFaceAndKeepsItsSettings)
{
    ASSERT_EQ(ardour(kArdour + "/ardour-vst3-scanner -q " + quoted(qvhost.path("vst3/quorvala.vst3"))), 0) << log;
    ASSERT_EQ(lua("make-session.lua"), 0) << log;
    ASSERT_NE(log.find("made and saved"), std::string::npos) << log;
    const char* exports[] = {
        "QV_EXPORT_NAME=defaults",
        "QV_EXPORT_NAME=tone QV_BYPASS=1",
        "QV_EXPORT_NAME=gain QV_GAIN=6 QV_SAVE=1",
        "QV_EXPORT_NAME=reopened QV_SAVE=1",
        "QV_EXPORT_NAME=reopened-twice",
    };
    for (const char* e : exports) {
        ASSERT_EQ(lua("export-session.lua", e), 0) << e << "\n" << log;
        ASSERT_NE(log.find("exported"), std::string::npos) << e << "\n" << log;
    }

    const SSound tone = exported("tone"), defaults = exported("defaults");
    ASSERT_EQ(tone.frames(), 96000);
    ASSERT_EQ(defaults.frames(), 96000);
    const SRunResult vst = qvhost.run({QUORVALA_PATH, qvhost.path("exports/tone/export.wav"), qvhost.path("vst.wav")});
    ASSERT_EQ(vst.exitCode, 0) << vst.err;
    const double level = settledLevel(defaults);
    EXPECT_NEAR(level, -21.03, 0.1) << "Ardour's tone, -18 dB peak";
    EXPECT_NEAR(level, settledLevel(qvhost.readSound("vst.wav")), 0.01) << "the VST face";
    EXPECT_NEAR(level, settledLevel(tone), 0.01) << "the identity curve";

    const double gained = settledLevel(exported("gain"));
    EXPECT_NEAR(gained - level, 6.0, 0.01);
    EXPECT_NEAR(settledLevel(exported("reopened")), gained, 0.01) << "the gain comes back with the session";
    EXPECT_NEAR(settledLevel(exported("reopened-twice")), gained, 0.01) << "and after a second save";
}

} // namespace
