// The VST 3 bundle in Ardour 7, headless: its scanner reads the class, and a
// session made by Ardour's Lua tool plays a tone through the plug-in as a VST
// 3, saves, opens again and exports the same audio. Then in Ardour's window
// (Vst3ArdourGui, a test of its own for the X pointer): the editor as the VST
// shows it, a point dragged in it kept with the session, automation moving
// its fader. Skipped where Ardour is not installed (scripts/setup.sh --test
// installs it).
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None) would break its declarations.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/EditorHeight.h"
#include "tests/host/ChildProcess.h"
#include "tests/host/QvhostRunner.h"
#include "tests/host/RealHostRun.h"
#include "tests/platform/lv2/WindowPixels.h"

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
            GTEST_SKIP() << "Ardour 7 is not installed (scripts/setup.sh --test installs it)";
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
    // A script of Ardour's Lua session tool: the job is complete once the
    // script has said its last word (after the session is closed), and run
    // again when Ardour then ends in a known fault of its own.
    int lua(const std::string& script, const std::string& extra = "")
    {
        const std::string lastWord = script == "make-session.lua" ? "made and saved\n" : "exported\n";
        SHostJob job;
        job.what = "Ardour's " + script + " " + extra;
        job.command = "cd " + quoted(qvhost.folder()) + " && exec env " + env + " " + extra + " " + kArdour +
                      "/luasession " + quoted(std::string(QV_ARDOUR_SCRIPTS) + "/" + script);
        job.logPath = qvhost.path("ardour.log");
        job.complete = [&](const std::string& out) { return out.find(lastWord) != std::string::npos; };
        job.stuckInKnownFault = [](pid_t pid, std::string& out) {
            return ardourStuckStartingExport(pid, {"quorvala", QV_SOURCE_DIR}, out);
        };
        const SHostRun run = runRealHost(job);
        log = run.log;
        return run.exitCode;
    }
    SSound exported(const std::string& name) { return qvhost.readSound("exports/" + name + "/export.wav"); }

    CQvhostRunner qvhost;
    std::string env, log;
};

TEST_F(Vst3Ardour, itsScannerReportsTheClassVendorCategoryAndBuses)
{
    ASSERT_EQ(ardour(kArdour + "/ardour-vst3-scanner -f -v " + quoted(qvhost.path("vst3/quorvala.vst3"))), 0) << log;
    for (const char* expected : {"name=\"Quorvala\"", "vendor=\"Tervane\"", "category=\"Fx|Dynamics\"",
                                 "version=\"" QV_VERSION "\"", "n_inputs=\"2\"", "n_outputs=\"2\"", "n_aux_inputs=\"0\"",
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

// Ardour's preset menu lists the factory presets by name (from the program
// parameter), and one chosen there shapes the sound as its curve says: a
// -45 dB RMS tone through "Expander 1:2 pod -40 dB" comes out at -50 dB.
TEST_F(Vst3Ardour, itsPresetMenuListsAndLoadsTheFactoryPresets)
{
    ASSERT_EQ(ardour(kArdour + "/ardour-vst3-scanner -q " + quoted(qvhost.path("vst3/quorvala.vst3"))), 0) << log;
    ASSERT_EQ(lua("make-session.lua"), 0) << log;
    ASSERT_EQ(lua("export-session.lua", "QV_EXPORT_NAME=plain QV_TONE_DB=-42"), 0) << log;
    const char* const names[] = {"Identita", "Komprese 2:1 od -20 dB", "Komprese 4:1 od -20 dB", "Limiter -1 dB",
                                 "Expander 1:2 pod -40 dB", "Brana -45 dB"};
    std::string list;
    for (const char* name : names)
        list += std::string(list.empty() ? "" : "|") + name;
    ASSERT_EQ(lua("export-session.lua", "QV_EXPORT_NAME=expander QV_TONE_DB=-42 QV_PRESET_NAMES='" + list + "'" +
                                            " QV_FACTORY_PRESET='Expander 1:2 pod -40 dB'"), 0) << log;
    for (const char* name : names)
        EXPECT_NE(log.find(std::string("preset: ") + name + "\n"), std::string::npos) << name << " in\n" << log;
    EXPECT_NEAR(settledLevel(exported("plain")), -45.03, 0.1);
    EXPECT_NEAR(settledLevel(exported("expander")), -50.0, 0.1);
}

// Ardour's window under the test's X server, on a JACK dummy server of the
// test's own, in the same home as above. Its configuration is prepared: JACK
// as the engine that starts at once, the first-run wizard done.
class Vst3ArdourGui : public Vst3Ardour {
protected:
    void SetUp() override
    {
        Vst3Ardour::SetUp();
        if (IsSkipped())
            return;
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        for (const char* tool : {"xdotool", "jackd", "jack_wait", "ardour"})
            if (std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) != 0)
                GTEST_SKIP() << tool << " is missing (scripts/setup.sh --test installs it)";
        // One name a check, not one a process: JACK keeps a server's place in its
        // registry of eight until a server of the same name starts again, so a
        // server that a killed run left behind gives its place back next time.
        const std::string server = "qv_vst3_test";
        env += " JACK_DEFAULT_SERVER=" + server + " JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1";
        jack.reset(new CChild({"sh", "-c", "exec env " + env + " jackd --no-realtime -n " + server +
                                               " -d dummy -r 48000 -p 256"},
                              qvhost.path("jackd.log")));
        ASSERT_EQ(ardour("sh -c 'jack_wait -w -t 10 >/dev/null 2>&1; jack_wait -c 2>/dev/null'"), 0) << log;
        ASSERT_EQ(log, "running\n") << qvhost.readText("jackd.log");
        ASSERT_EQ(std::system(("mkdir -p " + quoted(qvhost.path("config/ardour7"))).c_str()), 0);
        qvhost.writeText("config/ardour7/.a7", "");
        qvhost.writeText("config/ardour7/config", kConfig);
        qvhost.writeText("config/ardour7/instant.xml", kInstant);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        // Stopped in its own time: a killed server keeps its place in JACK's
        // registry, and the next servers find no room.
        if (jack)
            jack->stop(SIGTERM);
        if (display)
            XCloseDisplay(display);
    }

    static bool xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }
    // The session's window ("*" before its name while it has unsaved changes).
    static constexpr const char* kSession = "search --onlyvisible --name '^[*]?check - Ardour$'";
    static bool keysToSession(const std::string& keys)
    {
        return xdotool(std::string(kSession) + " windowfocus --sync key " + keys);
    }
    // Polls the condition every 100 ms for at most the seconds given.
    template <class F> static bool within(double seconds, F done)
    {
        for (int i = 0; i < int(seconds * 10); ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
            if (done())
                return true;
        return done();
    }

    // Ardour on the session, its mixer shown, the plug-in's window opened from
    // the processor box (or by Ardour, when the session reopens with it);
    // editor is the taller face's view inside it.
    void openEditor(bool reopens)
    {
        window.reset(new CChild({"sh", "-c", "exec env " + env + " ardour " + quoted(qvhost.path("session/check.ardour"))},
                                qvhost.path("ardour-window.log")));
        // A session last saved on another engine shows a notice first: OK it.
        const bool shown = within(90, [&] {
            if (xdotool(kSession))
                return true;
            xdotool("search --onlyvisible --name '^$' windowfocus --sync key Return");
            return false;
        });
        ASSERT_TRUE(shown) << "Ardour shows no session window\n" << qvhost.readText("ardour-window.log");
        // A session saved with the window open opens it again by itself, in
        // its own time: a double click then would close it again.
        const auto found = [&] { return (editor = findEditor(display, DefaultRootWindow(display), kTitle, false, 500, editorHeightIn(kFaceVst3))) != 0; };
        if (!within(reopens ? 20 : 2, found)) {
            ASSERT_TRUE(keysToSession("alt+m"));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            // Quorvala's place in the bus's processor box, the mixer's first strip.
            ASSERT_TRUE(xdotool("mousemove 324 264 click --repeat 2 --delay 80 1"));
        }
        ASSERT_TRUE(within(20, found)) << "no 500 x " << editorHeightIn(kFaceVst3) << " editor in \"" << kTitle << "\"\n" << qvhost.readText("ardour-window.log");
    }
    // The editor's pixels become the PNG's (the meters settle, the host idles it).
    bool editorShows(const std::string& png, SArea area = {0, 0, 500, kFirstLaterRowTop})
    {
        return within(10, [&] { return differingPixels(display, editor, png, area) == 0; });
    }
    // Drags the pointer with the button held, in steps (the editor follows
    // motion, not jumps), in the editor's coordinates.
    void drag(int x, int fromY, int toY)
    {
        int left = 0, top = 0;
        Window child;
        XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        const auto at = [&](int y) { return std::to_string(left + x) + " " + std::to_string(top + y); };
        ASSERT_TRUE(xdotool("mousemove " + at(fromY) + " mousedown 1"));
        for (int y = fromY; y != toY; y += toY > fromY ? 10 : -10)
            ASSERT_TRUE(xdotool("mousemove " + at(y)));
        ASSERT_TRUE(xdotool("mousemove " + at(toY) + " mouseup 1"));
    }
    // Ctrl+S in the session's window: the session file is written again.
    void save()
    {
        const std::string session = quoted(qvhost.path("session/check.ardour"));
        ASSERT_EQ(std::system(("touch -d 2020-01-01 " + session).c_str()), 0);
        ASSERT_TRUE(keysToSession("ctrl+s"));
        ASSERT_TRUE(within(20, [&] {
            return std::system(("test " + session + " -nt " + quoted(qvhost.path("jackd.log"))).c_str()) == 0;
        })) << "Ardour did not save the session";
    }
    void quit()
    {
        window->stop(SIGTERM, std::chrono::seconds(20));
        window.reset();
    }

    static constexpr const char* kTitle = "tone: Quorvala (by Tervane) [VST3]";
    static constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="256" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)";
    static constexpr const char* kInstant = R"(<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <Main x="0" y="0" w="1280" h="1000"/>
</instant>
)";
    std::unique_ptr<CChild> jack, window;
    Display* display = nullptr;
    Window editor = 0;
};

// The bus is silent in the window (the generator is off there; the exports
// turn it on), so the meters settle where qvhost's do over silence.
TEST_F(Vst3ArdourGui, theEditorKeepsADraggedPointWithTheSessionAndFollowsAutomation)
{
    ASSERT_EQ(ardour(kArdour + "/ardour-vst3-scanner -q " + quoted(qvhost.path("vst3/quorvala.vst3"))), 0) << log;
    ASSERT_EQ(lua("make-session.lua", "QV_QUIET=1 QV_AUTOMATE=12"), 0) << log;
    ASSERT_EQ(lua("export-session.lua", "QV_EXPORT_NAME=before"), 0) << log;
    qvhost.writeSound("silence.wav", SSound{2, 48000, std::vector<float>(2 * 48000)});
    for (const char* gain : {"0dB", "12dB"})
        ASSERT_EQ(qvhost.run({QUORVALA_PATH, "--editor", "--screenshot", qvhost.path(std::string("vst-") + gain + ".png"),
                              "--param", std::string("2=") + gain, qvhost.path("silence.wav")})
                      .exitCode,
                  0);

    openEditor(false);
    ASSERT_NE(editor, 0u);
    EXPECT_TRUE(editorShows(qvhost.path("vst-0dB.png"))) << "the VST editor at the plug-in's defaults";
    drag(250, 220, 320); // the joint at -30 dB, down to -50 dB
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(savePixels(display, editor, 500, editorHeightIn(kFaceVst3), qvhost.path("dragged.png")));
    EXPECT_GT(differingPixels(display, editor, qvhost.path("vst-0dB.png"), 500, kFirstLaterRowTop), 0) << "the drag moved nothing";
    save();
    quit();
    ASSERT_EQ(lua("export-session.lua", "QV_EXPORT_NAME=dragged"), 0) << log;

    openEditor(true);
    ASSERT_NE(editor, 0u);
    EXPECT_TRUE(editorShows(qvhost.path("dragged.png"))) << "the dragged curve comes back with the session";
    save(); // the reopened session writes the curve back
    // Playing the session plays the gain's automation into the open window.
    const SArea gainRow{0, 455, 500, 22};
    EXPECT_TRUE(editorShows(qvhost.path("vst-0dB.png"), gainRow));
    ASSERT_TRUE(keysToSession("space"));
    EXPECT_TRUE(editorShows(qvhost.path("vst-12dB.png"), gainRow)) << "the fader did not follow the automation";
    ASSERT_TRUE(keysToSession("space"));
    quit();

    ASSERT_EQ(lua("export-session.lua", "QV_EXPORT_NAME=reopened"), 0) << log;
    // The generator's phase differs from one opening to the next: levels, not samples.
    const double before = settledLevel(exported("before")), dragged = settledLevel(exported("dragged"));
    EXPECT_NEAR(settledLevel(exported("reopened")), dragged, 0.01) << "the audio after the second save";
    EXPECT_GT(std::fabs(dragged - before), 1.0) << "the dragged point is not in the saved session's audio";
}

} // namespace
