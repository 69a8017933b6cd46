// quorvala.clap in Qtractor 0.9.31, a real CLAP host: under an X server of
// the test's own, with a JACK server of its own on the dummy driver and the ALSA
// sequencer's stand-in preloaded (Qtractor starts its engine only once it
// has opened the sequencer). From a session file naming the plug-in on a
// track that plays a tone: the tone comes out unchanged at the defaults,
// the editor opens from the track's plug-in list and shows what the VST
// editor shows, a point dragged in it changes the sound and makes the
// session modified, and the session saved with File/Save and reopened keeps
// the curve and the sound.
// Qtractor has no window manager there: it is driven with the pointer at the
// places its default layout puts its controls on a 1280 x 1024 screen.
// gtest first: Xlib's macros (None) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/EditorHeight.h"
#include "tests/host/QvhostRunner.h"
#include "tests/platform/clap/VstFace.h"
#include "tests/platform/lv2/WindowPixels.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPlotRows = 395; // the editor's plot and heading, above the faders and their meters
constexpr std::pair<int, int> kControlSignalRow{478, 498}; // the rows of its fader and value

std::string shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pipe)
        pclose(pipe);
    return out;
}

bool haveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null").c_str()) == 0; }

#define REQUIRE_TOOL(name, package) \
    if (!haveTool(name)) GTEST_SKIP() << name " is missing (Debian package " package ", scripts/setup.sh --test installs it)"

template <class Condition>
bool waitFor(Condition condition, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Whether the process has ended but not been reaped: the shell's background
// children are orphans, and an init that reaps none keeps them as zombies.
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return !stat.good() || paren == std::string::npos || line.compare(paren, 3, ") Z") == 0;
}

// A process started in the background through the shell, stopped by its id.
// A JACK server killed before it has unregistered keeps its place in JACK's
// registry of eight for good: it is given the time it takes (some seconds
// after a client was killed).
class CBackground {
public:
    CBackground(const std::string& command, const std::string& log)
    {
        pid = std::atoi(shell(command + " >'" + log + "' 2>&1 & echo $!").c_str());
    }
    ~CBackground() { stop(); }
    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        if (!waitFor([&] { return ended(pid); }, 20))
            kill(pid, SIGKILL);
        pid = -1;
    }

private:
    pid_t pid = -1;
};

// A top-level window whose name holds the text.
Window topLevelNamed(Display* display, const std::string& text)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name && std::string(name).find(text) != std::string::npos)
                found = children[i];
            if (name)
                XFree(name);
        }
    if (children)
        XFree(children);
    return found;
}

// The first viewable window of the size anywhere below from.
Window findWindow(Display* display, Window from, int width, int height)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, from, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.width == width && a.height == height &&
            a.map_state == IsViewable && from != DefaultRootWindow(display))
            found = children[i];
        else
            found = findWindow(display, children[i], width, height);
    }
    if (children)
        XFree(children);
    return found;
}

void saveWindow(Display* display, Window window, const std::string& png)
{
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    cairo_surface_t* surface = cairo_xlib_surface_create(display, window, a.visual, a.width, a.height);
    cairo_surface_write_to_png(surface, png.c_str());
    cairo_surface_destroy(surface);
}

std::vector<float> readLeft(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> left;
    if (!file)
        return left;
    std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    for (size_t i = 0; i < frames.size(); i += size_t(info.channels))
        left.push_back(frames[i]);
    return left;
}

// The level in dB of a second of the recording from a tenth of a second
// after the tone starts (the detector and smoother have settled); NaN when
// the recording is silent.
double toneLevel(const std::vector<float>& left)
{
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 1e-6f)
        ++start;
    start += kRate / 10;
    if (start + kRate > left.size())
        return NAN;
    double sum = 0;
    for (size_t i = start; i < start + kRate; ++i)
        sum += double(left[i]) * left[i];
    return 10.0 * std::log10(sum / kRate);
}

class Qtractor : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TOOL("Xvfb", "xvfb");
        REQUIRE_TOOL("qtractor", "qtractor");
        REQUIRE_TOOL("jackd", "jackd2");
        REQUIRE_TOOL("jack_rec", "jackd2");
        REQUIRE_TOOL("xdotool", "xdotool");
        // An X server of our own: no other test's window lies over Qtractor's.
        const std::string number = runner.path("display");
        xserver = std::make_unique<CBackground>("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>'" + number + "'",
                                                runner.path("xvfb.log"));
        ASSERT_TRUE(waitFor([&] { return !runner.readText("display").empty(); }, 10)) << runner.readText("xvfb.log");
        setenv("DISPLAY", (":" + std::to_string(std::atoi(runner.readText("display").c_str()))).c_str(), 1);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // Qtractor's windows come and go while the searches walk the tree: a
        // window gone between the listing and a look at it is no error here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // One name a check, not one a process: JACK keeps a server's place in its
        // registry of eight until a server of the same name starts again, so a
        // server that a killed run left behind gives its place back next time.
        const std::string server = "qv_clap_qtractor";
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        jack = std::make_unique<CBackground>(
            "jackd --no-realtime -n " + server + " -d dummy -r " + std::to_string(kRate) + " -p 1024",
            runner.path("jackd.log"));
        ASSERT_TRUE(waitFor([] { return shell("jack_lsp").find("system:playback_1") != std::string::npos; }, 10))
            << runner.readText("jackd.log");
        writeTone();
        writeSession();
        // Qtractor's messages to its log, not only to its window.
        shell("mkdir -p '" + runner.path("home/.config/rncbc.org") + "'");
        std::ofstream(runner.path("home/.config/rncbc.org/Qtractor.conf")) << "[Options]\nDisplay\\StdoutCapture=false\n";
    }
    void TearDown() override
    {
        qtractor.reset();
        jack.reset();
        if (display)
            XCloseDisplay(display);
        xserver.reset();
    }

    // Four seconds of a 1 kHz tone at -12 dBFS peak, 16-bit.
    void writeTone()
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(runner.path("tone.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> frames;
        for (int i = 0; i < 4 * kRate; ++i) {
            const short s = short(8192.0 * std::sin(2.0 * M_PI * 1000.0 * i / kRate));
            frames.push_back(s);
            frames.push_back(s);
        }
        sf_writef_short(file, frames.data(), 4 * kRate);
        sf_close(file);
        toneDb = 20.0 * std::log10(0.25 / std::sqrt(2.0));
    }

    // A session of one audio track playing the tone through the plug-in.
    void writeSession()
    {
        std::ofstream(session) << R"(<!DOCTYPE qtractorSession>
<session name="clap" version="Qtractor 0.9.31">
 <properties><directory>)" << runner.folder() << R"(</directory><sample-rate>48000</sample-rate><tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat><beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <devices><audio-engine><audio-bus mode="duplex" name="Master"><channels>2</channels><auto-connect>1</auto-connect>
  </audio-bus></audio-engine></devices>
 <tracks>
  <track type="audio" name="tone">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>0</mute><solo>0</solo><record>0</record><monitor>0</monitor><gain>1</gain><panning>0</panning></state>
   <clips><clip name="tone"><properties><name>tone</name><start>0</start><offset>0</offset><length>192000</length>
    <gain>1</gain><panning>0</panning></properties>
    <audio-clip><filename>tone.wav</filename></audio-clip></clip></clips>
   <plugins><plugin type="CLAP"><filename>)" << QV_CLAP_MODULE_PATH << R"(</filename><index>0</index>
    <activated>1</activated></plugin></plugins>
  </track>
 </tracks>
</session>
)";
    }

    // A click at a place of Qtractor's main window (its dialogs open centred on it).
    void click(int x, int y, int times = 1)
    {
        shell("xdotool mousemove " + std::to_string(originX + x) + " " + std::to_string(originY + y) +
              " click --repeat " + std::to_string(times) + " --delay 80 1");
    }
    void startQtractor()
    {
        qtractor = std::make_unique<CBackground>("HOME='" + runner.path("home") + "' LD_PRELOAD='" QV_ALSA_SEQ_STAND_IN
                                                 "' qtractor '" + session + "'",
                                                 runner.path("qtractor.log"));
        ASSERT_TRUE(waitFor([] { return shell("jack_lsp").find("Qtractor:Master/out_2") != std::string::npos; }, 20))
            << "Qtractor's engine did not start\n" << runner.readText("qtractor.log");
        Window main = 0;
        ASSERT_TRUE(waitFor([&] { return (main = topLevelNamed(display, ".qtr")) != 0; }, 10));
        Window child;
        XTranslateCoordinates(display, main, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
        pause(1000);
    }
    // Plays the session from its start and records the master output. A
    // click that only woke Qtractor's window leaves the recording silent:
    // then once more.
    double play(const std::string& name)
    {
        double level = NAN;
        for (int tries = 0; tries < 2 && std::isnan(level); ++tries) {
            click(28, 77); // to the start
            CBackground recorder("jack_rec -f '" + runner.path(name) +
                                     "' -d 4 -b 32 Qtractor:Master/out_1 Qtractor:Master/out_2",
                                 runner.path("jack_rec.log"));
            pause(300);
            click(239, 77); // play
            pause(3500);
            click(207, 77); // stop
            pause(700);
            recorder.stop();
            level = toneLevel(readLeft(runner.path(name)));
        }
        return level;
    }
    // Opens the plug-in's editor from the track's plug-in list.
    Window openEditor()
    {
        Window editor = 0;
        click(180, 179); // selects the entry
        pause(700);
        click(180, 179, 2);
        waitFor([&] { return (editor = findWindow(display, DefaultRootWindow(display), 500, editorHeightIn(kFaceClap))) != 0; }, 10);
        pause(500); // its first idles draw it
        return editor;
    }
    // File, Save: the session file itself, as a user keeps working. Qtractor
    // enables it only once the session is modified, so a plug-in that never
    // marks its state changed leaves the file as it was. Whether the file
    // was written.
    bool saveSession()
    {
        const std::string before = shell("stat -c %Y.%s '" + session + "'");
        auto saved = [&] { return shell("stat -c %Y.%s '" + session + "'") != before; };
        pause(1100); // a second on, for the file's modification time to tell
        click(20, 8);
        pause(700);
        saveWindow(display, DefaultRootWindow(display), runner.path("file-menu.png"));
        click(63, 98);
        return waitFor(saved, 5);
    }

    CQvhostRunner runner;
    std::string session = runner.path("clap.qtr");
    Display* display = nullptr;
    std::unique_ptr<CBackground> xserver, jack, qtractor;
    double toneDb = 0;
    int originX = 0, originY = 0; // of Qtractor's main window
};

TEST_F(Qtractor, playsTheToneShowsTheEditorAndKeepsTheCurveWithTheSession)
{
    SSound silence{2, kRate, std::vector<float>(2 * kRate)};
    runner.writeSound("silence.wav", silence);
    ASSERT_EQ(runner.run({QUORVALA_PATH, "--editor", "--screenshot", runner.path("vst.png"), runner.path("silence.wav")})
                  .exitCode,
              0);

    startQtractor();
    // Before the tone. Qtractor runs a track's plug-ins only while it plays:
    // the control signal's row, which qvhost's pass over silence has moved
    // to -40 dB, still shows "-oo"; all else is the VST editor's.
    const Window editor = openEditor();
    ASSERT_NE(editor, 0u) << "no 500 x " << editorHeightIn(kFaceClap) << " editor opened\n" << runner.readText("qtractor.log");
    EXPECT_TRUE(waitFor(
        [&] {
            return differingPixels(display, editor, runner.path("vst.png"), 500, kControlSignalRow.first) == 0 &&
                   differingPixels(display, editor, runner.path("vst.png"), 500, kFirstLaterRowTop, kControlSignalRow.second) == 0;
        },
        5));
    EXPECT_NEAR(play("defaults.wav"), toneDb, 0.01) << "the identity curve leaves the tone as it is";

    // The curve's middle point, at -30 dB in and out, lifted to -20 dB out.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, editor, DefaultRootWindow(display), 250, 219, &x, &y, &child);
    shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 mousedown 1 sleep 0.3 " +
          "mousemove " + std::to_string(x) + " " + std::to_string(y - 25) + " sleep 0.3 mousemove " +
          std::to_string(x) + " " + std::to_string(y - 50) + " sleep 0.3 mouseup 1");
    pause(500);
    saveWindow(display, editor, runner.path("dragged.png"));
    EXPECT_GT(differingPixels(display, editor, runner.path("vst.png"), 500, kPlotRows), 0) << "the curve moved";
    const double dragged = play("dragged.wav");
    EXPECT_GT(dragged, toneDb + 1.0) << "the lifted curve raises the tone";

    ASSERT_TRUE(saveSession()) << "File/Save wrote nothing: the session never became modified";
    std::ostringstream saved;
    saved << std::ifstream(session).rdbuf();
    EXPECT_NE(saved.str().find("<config key=\"state\">"), std::string::npos) << "the plug-in's state is in the session";
    qtractor.reset();

    if (!CVstFace(float(kRate), 512).keepsEditorState())
        GTEST_SKIP() << "the effect keeps no editor document yet: the curve is not part of its state";
    startQtractor();
    const Window reopened = openEditor();
    ASSERT_NE(reopened, 0u);
    EXPECT_TRUE(waitFor([&] { return differingPixels(display, reopened, runner.path("dragged.png"), 500, kPlotRows) == 0; }, 5))
        << "the reopened session shows the dragged curve";
    EXPECT_NEAR(play("reopened.wav"), dragged, 0.01);
}

} // namespace
