// The bundle from outside, through LV2's reference tools and a real host:
// lv2ls finds it, sord_validate accepts its data against LV2's vocabulary,
// sordi reads its version and units, lv2info shows its ports and groups,
// lv2apply gives the very samples qvhost gives with the VST build one frame
// per block, GStreamer takes it as a filter with the same samples, and jalv
// shows the editor the VST shows;
// a curve drawn in jalv is saved with its state and shows again in a fresh
// jalv, and Ardour keeps a factory preset's curve with its session.
// A missing tool skips its test with the package that brings it.
// gtest first: Xlib's macros (None) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sndfile.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/EditorHeight.h"
#include "tests/host/ChildProcess.h"
#include "tests/host/QvhostRunner.h"
#include "tests/host/RealHostRun.h"
#include "tests/platform/lv2/WindowPixels.h"

extern char** environ;

namespace {

const std::string kUri = "urn:tervane:quorvala";

bool haveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_TOOL(name, package) \
    if (!haveTool(name)) GTEST_SKIP() << name " is missing (Debian package " package ", scripts/setup.sh --test installs it)"

// Output and exit code of a shell command; stderr joins stdout.
std::string shell(const std::string& command, int* code = nullptr)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pipe ? pclose(pipe) : -1;
    if (code)
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A scratch folder with the bundle as the only one of its own in LV2_PATH
// (the system's data stays visible for the plug-in classes).
class Lv2Tools : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string lv2 = host.path("lv2");
        shell("mkdir -p '" + lv2 + "' && ln -s '" + QV_LV2_BUNDLE + "' '" + lv2 + "/quorvala.lv2'");
        setenv("LV2_PATH", (lv2 + ":/usr/lib/lv2").c_str(), 1);
    }
    CQvhostRunner host;
};

TEST_F(Lv2Tools, lv2lsListsThePlugin)
{
    REQUIRE_TOOL("lv2ls", "lilv-utils");
    EXPECT_NE(shell("lv2ls").find(kUri + "\n"), std::string::npos);
}

const std::string kBundleData =
    "'" QV_LV2_BUNDLE "/manifest.ttl' '" QV_LV2_BUNDLE "/quorvala.ttl' '" QV_LV2_BUNDLE "/presets.ttl'";

// Our bundle against LV2's own vocabulary, as lv2-dev installs it (other
// vendors' bundles beside it are theirs to mend); a description that breaks
// the vocabulary's rules shows that they are in force.
TEST_F(Lv2Tools, sordValidateFindsNoErrorAgainstTheLv2Schemas)
{
    REQUIRE_TOOL("sord_validate", "sordi");
    int code = 0;
    const std::string vocabulary = shell("dpkg -L lv2-dev | grep '\\.ttl$' | tr '\\n' ' '", &code);
    ASSERT_EQ(code, 0) << "lv2-dev lists no vocabulary: " << vocabulary;
    host.writeText("broken.ttl", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                 "<urn:test:broken> a lv2:Plugin ; lv2:port [ lv2:index -1 ] .\n");
    const struct {
        std::string files, found;
    } cases[] = {
        {kBundleData, "Found 0 errors"},
        {host.path("broken.ttl"), "Object not in range <http://www.w3.org/2001/XMLSchema#unsignedInt>"},
    };
    for (const auto& c : cases) {
        const std::string out = shell("sord_validate " + vocabulary + c.files);
        EXPECT_NE(out.find(c.found), std::string::npos) << c.files << "\n" << out;
    }
}

// The bundle's data as N-Triples, as LV2's RDF library reads it.
std::vector<std::string> triplesOf(const std::string& file)
{
    std::vector<std::string> triples;
    std::istringstream lines(shell("sordi -o ntriples '" QV_LV2_BUNDLE "/" + file + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        triples.push_back(line);
    return triples;
}

bool hasTriple(const std::vector<std::string>& triples, const std::string& triple)
{
    return std::find(triples.begin(), triples.end(), triple + " .") != triples.end();
}

const std::string kLv2 = "<http://lv2plug.in/ns/lv2core#";
const std::string kInteger = "^^<http://www.w3.org/2001/XMLSchema#integer>";

// A release: the product's version, minor and micro, where LV2 reads it (an
// even minor above 0, else hosts take it for a development version).
TEST_F(Lv2Tools, theBundleCarriesTheProductsReleasedVersion)
{
    REQUIRE_TOOL("sordi", "sordi");
    int major = 0, minor = 0, micro = 0;
    ASSERT_EQ(std::sscanf(QV_VERSION, "%d.%d.%d", &major, &minor, &micro), 3);
    EXPECT_TRUE(minor > 0 && minor % 2 == 0) << QV_VERSION " is no release for LV2";
    const std::vector<std::string> t = triplesOf("quorvala.ttl");
    const std::string plugin = "<" + kUri + "> ";
    EXPECT_TRUE(hasTriple(t, plugin + kLv2 + "minorVersion> \"" + std::to_string(minor) + "\"" + kInteger));
    EXPECT_TRUE(hasTriple(t, plugin + kLv2 + "microVersion> \"" + std::to_string(micro) + "\"" + kInteger));
}

// The objects of a subject's predicate in N-Triples: "<s> <p> o ."
std::vector<std::string> objectsOf(const std::vector<std::string>& triples, const std::string& subject,
                                   const std::string& predicate)
{
    std::vector<std::string> objects;
    const std::string start = subject + " " + predicate + " ";
    for (const std::string& t : triples)
        if (t.rfind(start, 0) == 0 && t.size() >= start.size() + 2)
            objects.push_back(t.substr(start.size(), t.size() - start.size() - 2));
    return objects;
}

// Every control port says its unit; precision, which has none, says so.
TEST_F(Lv2Tools, everyControlPortHasAUnit)
{
    REQUIRE_TOOL("sordi", "sordi");
    const std::vector<std::string> t = triplesOf("quorvala.ttl");
    const std::string portPredicate = kLv2 + "port>";
    const std::string unitPredicate = "<http://lv2plug.in/ns/extensions/units#unit>";
    std::map<std::string, std::vector<std::string>> unitOf; // a control port's symbol: its units
    for (const std::string& port : objectsOf(t, "<" + kUri + ">", portPredicate)) {
        const std::vector<std::string> types =
            objectsOf(t, port, "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>");
        if (std::find(types.begin(), types.end(), kLv2 + "ControlPort>") == types.end())
            continue;
        for (const std::string& symbol : objectsOf(t, port, kLv2 + "symbol>"))
            unitOf[symbol] = objectsOf(t, port, unitPredicate);
    }
    ASSERT_EQ(unitOf.size(), 15u); // the table's ports and the latency's
    for (const auto& [symbol, units] : unitOf)
        EXPECT_EQ(units.size(), 1u) << symbol;
    EXPECT_EQ(unitOf["\"attack\""], std::vector<std::string>{"<http://lv2plug.in/ns/extensions/units#ms>"});
    ASSERT_EQ(unitOf["\"precision\""].size(), 1u);
    EXPECT_EQ(objectsOf(t, unitOf["\"precision\""][0], "<http://www.w3.org/2000/01/rdf-schema#label>"),
              std::vector<std::string>{"\"bez jednotky\""});
}

// What lint asks of a released plug-in: who maintains it, where, and under
// which licence (the project's own: all rights reserved).
TEST_F(Lv2Tools, theBundleNamesItsMaintainerHomePageAndLicence)
{
    REQUIRE_TOOL("lv2info", "lilv-utils");
    REQUIRE_TOOL("sordi", "sordi");
    const std::string info = shell("lv2info " + kUri);
    EXPECT_NE(info.find("\tAuthor Email:      mailto:packages@tervane.example\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\tAuthor Homepage:   https://tervane.example/\n"), std::string::npos) << info;
    const std::vector<std::string> t = triplesOf("quorvala.ttl");
    const std::vector<std::string> licence =
        objectsOf(t, "<" + kUri + ">", "<http://usefulinc.com/ns/doap#license>");
    ASSERT_EQ(licence.size(), 1u);
    const std::vector<std::string> words = objectsOf(t, licence[0], "<http://www.w3.org/2000/01/rdf-schema#label>");
    ASSERT_EQ(words.size(), 1u);
    // LICENSE's statement, but for its first line (the product's name).
    std::istringstream lines(shell("tail -n +2 '" QV_LICENSE "'"));
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(words[0].find(line), std::string::npos) << "\"" << line << "\" is not in " << words[0];
}

// lv2info's "Port N:" blocks: each port's types and name.
struct SPortSeen {
    bool audio = false, control = false, input = false, output = false;
    std::string name, group;
};

std::vector<SPortSeen> portsOf(const std::string& info)
{
    std::vector<SPortSeen> ports;
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\tPort ") == 0 && line.back() == ':')
            ports.emplace_back();
        if (ports.empty())
            continue;
        SPortSeen& p = ports.back();
        p.audio |= line.find("lv2core#AudioPort") != std::string::npos;
        p.control |= line.find("lv2core#ControlPort") != std::string::npos;
        p.input |= line.find("lv2core#InputPort") != std::string::npos;
        p.output |= line.find("lv2core#OutputPort") != std::string::npos;
        if (const size_t at = line.find("Name:"); at != std::string::npos && line.find("\t\tName:") == 0)
            p.name = line.substr(line.find_first_not_of(" \t", at + 5));
        if (line.find("\t\tGroup:") == 0)
            p.group = line.substr(line.find_first_not_of(" \t", 8));
    }
    return ports;
}

TEST_F(Lv2Tools, lv2infoShowsTwoAudioPortsEachWayInStereoGroupsAndTheParameterPorts)
{
    REQUIRE_TOOL("lv2info", "lilv-utils");
    int code = 0;
    const std::vector<SPortSeen> ports = portsOf(shell("lv2info " + kUri, &code));
    ASSERT_EQ(code, 0);
    int audioIn = 0, audioOut = 0;
    std::vector<std::string> controlIn, controlOut;
    for (const SPortSeen& p : ports) {
        audioIn += p.audio && p.input;
        audioOut += p.audio && p.output;
        if (p.audio) {
            EXPECT_EQ(p.group, kUri + (p.input ? "#in" : "#out")) << p.name;
        }
        if (p.control)
            (p.input ? controlIn : controlOut).push_back(p.name);
    }
    EXPECT_EQ(audioIn, 2);
    EXPECT_EQ(audioOut, 2);
    EXPECT_EQ(controlIn, (std::vector<std::string>{"Doba nabehu", "Doba poklesu", "Zesileni", "Presnost aprox.",
                                                   "Delka okna", "Prekryti oken", "Predstih", "Strop",
                                                   "Pod krivkou"}));
    EXPECT_EQ(controlOut, (std::vector<std::string>{"Ridici signal", "Efektiv. hodnota", "Spickova hodnota",
                                                    "Uroven hlasitosti", "Spickova hodnota", "Latence"}));
}

// A scratch file's stereo samples against those qvhost gives running the VST
// over in.wav with `options` (and a normalised --param when one is given).
void expectTheVstsSamples(CQvhostRunner& host, const std::string& file, const std::vector<std::string>& options,
                          const std::string& param, const std::string& what)
{
    std::vector<std::string> args{QUORVALA_PATH, host.path("in.wav"), host.path("vst.wav")};
    args.insert(args.end(), options.begin(), options.end());
    if (!param.empty())
        args.insert(args.end(), {"--param", param});
    ASSERT_EQ(host.run(args).exitCode, 0);
    const SSound got = host.readSound(file), vst = host.readSound("vst.wav");
    ASSERT_EQ(got.channels, 2) << what;
    ASSERT_EQ(got.samples.size(), vst.samples.size()) << what;
    size_t differing = 0;
    for (size_t i = 0; i < vst.samples.size(); ++i)
        differing += got.samples[i] != vst.samples[i];
    EXPECT_EQ(differing, 0u) << what;
}

// lv2apply runs one frame per run: qvhost gives the VST blocks of one frame.
TEST_F(Lv2Tools, lv2applyGivesTheSamplesQvhostGivesTheVstOneFrameABlock)
{
    REQUIRE_TOOL("lv2apply", "lilv-utils");
    ASSERT_EQ(host.run({"--demo", "2", host.path("in.wav")}).exitCode, 0);
    struct {
        std::string control; // lv2apply's
        std::string param;   // qvhost's, the same value normalised
    } cases[] = {
        {"", ""},
        {"-c gain 14.8072538", "2=0.5"}, // 20 log10(9 * 0.5 + 1) dB
    };
    for (const auto& c : cases) {
        int code = 0;
        const std::string out = shell("lv2apply -i '" + host.path("in.wav") + "' -o '" + host.path("lv2.wav") +
                                      "' " + c.control + " " + kUri, &code);
        ASSERT_EQ(code, 0) << out;
        expectTheVstsSamples(host, "lv2.wav", {"--block", "1"}, c.param,
                             "with " + (c.control.empty() ? "defaults" : c.control));
    }
}

// GStreamer's lv2 element takes a plug-in with one stereo input and output
// group as an audio filter: its controls as properties, its presets, and the
// samples qvhost gives with the VST.
TEST_F(Lv2Tools, gstreamerTakesThePluginAsAStereoFilterWithTheVstsSamples)
{
    REQUIRE_TOOL("gst-launch-1.0", "gstreamer1.0-tools");
    REQUIRE_TOOL("gst-inspect-1.0", "gstreamer1.0-tools");
    // A registry of the test's own, and only our bundle to scan.
    const std::string gst = "GST_REGISTRY='" + host.path("gst-registry.bin") + "' LV2_PATH='" + host.path("lv2") + "' ";
    if (shell(gst + "gst-inspect-1.0 lv2").find("libgstlv2.so") == std::string::npos)
        GTEST_SKIP() << "GStreamer's lv2 element is missing (Debian package gstreamer1.0-plugins-bad)";
    const std::string element = "urn-tervane-quorvala";
    const std::string inspected = shell(gst + "gst-inspect-1.0 " + element);
    EXPECT_NE(inspected.find("+----GstAudioFilter"), std::string::npos) << inspected;
    for (const char* property : {"attack ", "release ", "gain ", "precision ", "window-length ", "overlap ",
                                 "control-signal ", "rms-level ", "peak-level ", "loudness ", "true-peak "})
        EXPECT_NE(inspected.find("\n  " + std::string(property)), std::string::npos) << property;
    for (const char* preset : {"Identita", "Komprese 2:1 od -20 dB", "Komprese 4:1 od -20 dB", "Limiter -1 dB",
                               "Expander 1:2 pod -40 dB", "Brana -45 dB"})
        EXPECT_NE(inspected.find("\n  \"" + std::string(preset) + "\"\n"), std::string::npos) << preset;

    ASSERT_EQ(host.run({"--demo", "2", host.path("in.wav")}).exitCode, 0);
    struct {
        std::string property; // GStreamer's, in the port's unit
        std::string param;    // qvhost's, the same value normalised
    } cases[] = {
        {"", ""},
        {"gain=14.8072538", "2=0.5"},
    };
    for (const auto& c : cases) {
        int code = 0;
        const std::string out = shell(gst + "gst-launch-1.0 -q filesrc location='" + host.path("in.wav") +
                                          "' ! wavparse ! audioconvert ! audio/x-raw,format=F32LE ! " + element + " " +
                                          c.property + " ! wavenc ! filesink location='" + host.path("gst.wav") + "'",
                                      &code);
        ASSERT_EQ(code, 0) << out;
        expectTheVstsSamples(host, "gst.wav", {}, c.param, "with " + (c.property.empty() ? "defaults" : c.property));
    }
}

// A JACK server of the test's own on the dummy driver at 48 kHz, for jalv.
std::unique_ptr<CChild> startJack(CQvhostRunner& host, std::string& error)
{
    // One name a check, not one a process: JACK keeps a server's place in its
    // registry of eight until a server of the same name starts again, so a
    // server that a killed run left behind gives its place back next time.
    const std::string server = "qv_lv2_test";
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    auto jack = std::make_unique<CChild>(
        std::vector<std::string>{"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
        host.path("jackd.log"));
    if (shell("jack_wait -s " + server + " -w -t 10 >/dev/null 2>&1; jack_wait -s " + server + " -c") != "running\n")
        error = host.readText("jackd.log");
    return jack;
}

// The editor of a jalv instance: waits for it to appear.
Window jalvEditor(Display* display, const CChild& jalv, Window except = 0)
{
    Window editor = 0;
    for (int i = 0; i < 200 && !editor && jalv.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        editor = findEditor(display, DefaultRootWindow(display), "Quorvala", false, 500, editorHeightIn(kFaceLv2), except);
    }
    return editor;
}

TEST_F(Lv2Tools, jalvShowsTheVstEditorAndClosesCleanly)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    REQUIRE_TOOL("jalv.gtk3", "jalv");
    REQUIRE_TOOL("jackd", "jackd2");
    REQUIRE_TOOL("jack_wait", "jackd2");
    std::string jackError;
    const auto jack = startJack(host, jackError);
    ASSERT_EQ(jackError, "");

    // The VST editor in qvhost over silence at the same rate: what jalv must show.
    SSound silence{2, 48000, std::vector<float>(2 * 48000)};
    host.writeSound("silence.wav", silence);
    ASSERT_EQ(host.run({QUORVALA_PATH, "--editor", "--screenshot", host.path("vst.png"), host.path("silence.wav")})
                  .exitCode,
              0);

    CChild jalv({"jalv.gtk3", kUri}, host.path("jalv.log"));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window editor = jalvEditor(display, jalv);
    ASSERT_NE(editor, 0u) << "jalv shows no 500 x " << editorHeightIn(kFaceLv2) << " editor\n" << host.readText("jalv.log");
    // jalv's idles draw it and the meters settle: a few seconds at most.
    long differing = -1;
    for (int i = 0; i < 50 && differing != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        differing = differingPixels(display, editor, host.path("vst.png"), 500, kFirstLaterRowTop);
    }
    EXPECT_EQ(differing, 0);
    XCloseDisplay(display);

    EXPECT_EQ(jalv.stop(SIGINT), 0) << "jalv did not close cleanly\n" << host.readText("jalv.log");
    EXPECT_EQ(jack->stop(SIGTERM), 0);
}

// A curve drawn in jalv's editor (xdotool as the user), the state saved
// with jalv's "Save State" and loaded into a fresh jalv: the fresh editor
// shows the very same pixels.
TEST_F(Lv2Tools, aCurveDrawnInJalvIsSavedAndShowsAgainInAFreshInstance)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    REQUIRE_TOOL("jalv.gtk3", "jalv");
    REQUIRE_TOOL("jackd", "jackd2");
    REQUIRE_TOOL("jack_wait", "jackd2");
    REQUIRE_TOOL("xdotool", "xdotool");
    std::string jackError;
    const auto jack = startJack(host, jackError);
    ASSERT_EQ(jackError, "");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    CChild drawn({"jalv.gtk3", kUri}, host.path("drawn.log"));
    const Window first = jalvEditor(display, drawn);
    ASSERT_NE(first, 0u) << host.readText("drawn.log");
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, first, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    auto at = [&](int px, int py) { return std::to_string(x + px) + " " + std::to_string(y + py); };
    // The last point down to -20 dB, the joint from (-30, -30) to (-20, -25).
    shell("xdotool mousemove --sync " + at(400, 70) + " mousedown 1 sleep 0.2 mousemove " + at(400, 120) +
          " sleep 0.2 mousemove " + at(400, 170) + " sleep 0.2 mouseup 1 sleep 0.3 mousemove " + at(250, 220) +
          " mousedown 1 sleep 0.2 mousemove " + at(280, 200) + " sleep 0.2 mousemove " + at(300, 195) +
          " sleep 0.2 mouseup 1 sleep 0.5");
    // What the user sees once the editor's idles have drawn the drag (the
    // save dialog will cover the window for a while).
    std::vector<uint32_t> before, last;
    for (int i = 0; i < 50 && (before.empty() || before != last); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        last = before;
        before = windowPixels(display, first, 500, editorHeightIn(kFaceLv2));
    }
    // jalv's "Save State" (Ctrl+S) into a folder of the scratch folder.
    const std::string saved = host.path("state");
    shell("w=$(xdotool search --name '^Quorvala$' | head -1) && xdotool windowfocus --sync $w && "
          "xdotool key --window $w ctrl+s && sleep 1");
    shell("d=$(xdotool search --name '^Save State$' | head -1) && xdotool windowfocus --sync $d && "
          "xdotool type --window $d --delay 10 '" + saved + "' && sleep 0.3 && xdotool key --window $d Return");
    std::string state;
    for (int i = 0; i < 100 && state.find("quorvala-editor-state") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state = shell("cat '" + saved + "/state.ttl' 2>/dev/null");
    }
    ASSERT_NE(state.find("quorvala-editor-state 1"), std::string::npos) << state;
    EXPECT_EQ(state.find("line 0 0\n"), std::string::npos) << "the drawn curve was not saved\n" << state;
    // A fresh instance in place of this one.
    EXPECT_EQ(drawn.stop(SIGINT), 0) << host.readText("drawn.log");

    CChild loaded({"jalv.gtk3", "-l", saved, kUri}, host.path("loaded.log"));
    const Window second = jalvEditor(display, loaded);
    ASSERT_NE(second, 0u) << host.readText("loaded.log");
    // Its idles draw it: a few seconds at most.
    std::vector<uint32_t> after;
    for (int i = 0; i < 50 && after != before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = windowPixels(display, second, 500, editorHeightIn(kFaceLv2));
    }
    ASSERT_EQ(before.size(), size_t(500 * editorHeightIn(kFaceLv2)));
    EXPECT_TRUE(after == before) << "the fresh instance shows another editor";
    XCloseDisplay(display);
    EXPECT_EQ(loaded.stop(SIGINT), 0) << host.readText("loaded.log");
    EXPECT_EQ(jack->stop(SIGTERM), 0);
}

} // namespace

namespace {

// The frames of a sound file, 0 when there is none (yet).
long long framesIn(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return 0;
    sf_close(file);
    return info.frames;
}

double rmsDbOfLastSecond(const SSound& sound)
{
    double sum = 0.0;
    const long long from = sound.frames() - sound.rate;
    for (long long f = from; f < sound.frames(); ++f)
        sum += double(sound.samples[size_t(f * sound.channels)]) * sound.samples[size_t(f * sound.channels)];
    return 10.0 * std::log10(sum / sound.rate);
}

// Ardour 7 headless: its Lua session tool builds the session, its exporter
// renders the master bus. A sine at -45 dB RMS through Quorvala with the
// factory preset "Expander 1:2 pod -40 dB" comes out at -50 dB RMS, as the
// curve says (a new instance's identity curve would keep -45 dB); the saved
// session holds the editor-state document; reopened, saved and exported
// again it gives the same level. (Not always the same samples: now and then,
// under load, Ardour's sine generator starts the second export at another
// phase.)
TEST_F(Lv2Tools, ardourKeepsTheCurveWithTheSessionAndExportsTheSameAudio)
{
    REQUIRE_TOOL("ardour7-lua", "ardour");
    REQUIRE_TOOL("ardour7-export", "ardour");
    // Ardour looks for bundles in a folder of the build tree (it finds none
    // in the scratch folders under /tmp), with its settings kept apart.
    const std::string lv2 = QV_ARDOUR_LV2_DIR;
    shell("rm -rf '" + lv2 + "' && mkdir -p '" + lv2 + "' && ln -s '" QV_LV2_BUNDLE "' '" + lv2 + "/quorvala.lv2'");
    // Without the JACK server the jalv tests named (the exporter would wait
    // for it), each tool bounded in time and run again on Ardour's known
    // faults once its job is done: the word its script ends with, or the
    // whole export file.
    const std::string env = "exec env -u JACK_DEFAULT_SERVER -u JACK_NO_START_SERVER LV2_PATH='" + lv2 +
                            ":/usr/lib/lv2' XDG_CONFIG_HOME='" + host.path("config") + "' XDG_CACHE_HOME='" +
                            host.path("cache") + "' ";
    const auto ardour = [&](const std::string& what, const std::string& command,
                            std::function<bool(const std::string&)> complete) {
        SHostJob job;
        job.what = what;
        job.command = command;
        job.logPath = host.path("ardour.log");
        job.complete = std::move(complete);
        job.limit = std::chrono::seconds(120);
        job.stuckInKnownFault = [](pid_t pid, std::string& log) {
            return ardourStuckStartingExport(pid, {"quorvala", QV_SOURCE_DIR}, log);
        };
        return runRealHost(job);
    };
    const auto said = [](const char* word) {
        return [word](const std::string& out) { return out.find(word) != std::string::npos; };
    };
    const auto exportTo = [&](const std::string& name) {
        const std::string path = host.path(name);
        return ardour("Ardour's export to " + name,
                      "rm -f '" + path + "' && " + env + "ardour7-export -b float -o '" + path + "' '" +
                          host.path("session") + "' qv",
                      [path](const std::string&) { return framesIn(path) == 96000; });
    };
    const std::string session = host.path("session");
    SHostRun run = ardour("Ardour's new session", "rm -rf '" + session + "' && " + env + "ardour7-lua '" +
                                                      QV_ARDOUR_SCRIPTS "/create_session.lua' '" + session +
                                                      "' 'Expander 1:2 pod -40 dB'",
                          said("created"));
    ASSERT_NE(run.log.find("created"), std::string::npos) << run.log;

    // Two seconds of session range, which the exporter renders.
    std::string xml = host.readText("session/qv.ardour");
    const size_t at = xml.find("<Locations/>");
    ASSERT_NE(at, std::string::npos) << "no empty <Locations/> in the new session";
    xml.replace(at, 12, "<Locations><Location id=\"9999\" name=\"session\" start=\"a0\" end=\"a564480000\" "
                        "flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" cue=\"0\"/></Locations>");
    host.writeText("session/qv.ardour", xml);
    run = exportTo("first.wav");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::string kept = shell("cat '" + session + "'/plugins/*/state*/state.ttl");
    EXPECT_NE(kept.find("quorvala-editor-state 1\ndetector rms\nbypass off\nstart -50 -60\nline -40 -40\nline 0 0\n"),
              std::string::npos)
        << kept;

    run = ardour("Ardour reopening the session", env + "ardour7-lua '" QV_ARDOUR_SCRIPTS "/reopen_session.lua' '" +
                                                      session + "'", said("reopened"));
    ASSERT_NE(run.log.find("reopened"), std::string::npos) << run.log;
    run = exportTo("again.wav");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const SSound first = host.readSound("first.wav"), again = host.readSound("again.wav");
    ASSERT_EQ(first.frames(), 96000);
    EXPECT_NEAR(rmsDbOfLastSecond(first), -50.0, 0.1);
    EXPECT_NEAR(rmsDbOfLastSecond(again), rmsDbOfLastSecond(first), 0.001) << "the reopened session renders other audio";
    EXPECT_NE(shell("cat '" + session + "'/plugins/*/state*/state.ttl").find("start -50 -60\n"), std::string::npos);
}

} // namespace
