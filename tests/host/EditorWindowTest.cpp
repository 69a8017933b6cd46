// qvhost --editor under a real X server (scripts/test.sh starts Xvfb): the
// plug-in's editor in qvhost's window, its screenshot against the offscreen
// render of the same state, meters that move while a file plays, and the
// errors a user can meet.
#include "QvhostRunner.h"
#include "editor/EditorSnapshot.h"
#include "editor/StaticCurveEditor.h"
#include "plugin/Meters.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface readPng(const std::string& path) {
    return Surface(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
}

uint32_t pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
}

// Pixels that differ between two pictures of one size inside [x0, x1) x [y0, y1).
int differences(cairo_surface_t* a, cairo_surface_t* b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += pixel(a, x, y) != pixel(b, x, y);
    return count;
}

VstIntPtr VSTCALLBACK versionOnly(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The offscreen render of a fresh plug-in at 44.1 kHz, the state qvhost shows
// without a file, with the gain set to the value given.
void renderFreshEditor(const std::string& path, float gain = 0.0f) {
    CMeters* meters = new CMeters(versionOnly);
    AEffect* e = meters->getAeffect();
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->setParameter(e, kGain, gain);
    ASSERT_TRUE(writeEditorPng(*static_cast<CStaticCurveEditor*>(meters->getEditor()), path.c_str()));
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); // deletes the effect
}

// A 997 Hz tone at -6 dBFS, stereo, 48 kHz.
SSound tone(double seconds) {
    SSound s{2, 48000, {}};
    for (long long i = 0; i < static_cast<long long>(seconds * 48000); ++i)
        s.samples.insert(s.samples.end(), 2, static_cast<float>(0.5 * std::sin(2 * M_PI * 997.0 * i / 48000)));
    return s;
}

class QvhostEditor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    }
    CQvhostRunner host;
};

TEST_F(QvhostEditor, ScreenshotOfAFreshEditorIsItsOffscreenRender) {
    SRunResult r = host.run({QV_QUORVALA_PATH, "--editor", "--screenshot", host.path("shot.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("editor of Quorvala, 500 x 682"), std::string::npos) << r.out;
    renderFreshEditor(host.path("offscreen.png"));

    Surface shot = readPng(host.path("shot.png")), offscreen = readPng(host.path("offscreen.png"));
    ASSERT_EQ(cairo_surface_status(shot.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(shot.get()), 500);
    ASSERT_EQ(cairo_image_surface_get_height(shot.get()), 682);
    ASSERT_EQ(cairo_image_surface_get_width(offscreen.get()), 500);
    ASSERT_EQ(cairo_image_surface_get_height(offscreen.get()), 682);
    EXPECT_EQ(differences(shot.get(), offscreen.get(), 0, 0, 500, 682), 0);
}

TEST_F(QvhostEditor, MetersMoveWhileAFilePlaysAndTheCurveStaysPut) {
    host.writeSound("tone.wav", tone(1.0));
    SRunResult played = host.run({QV_QUORVALA_PATH, "--editor", "--for", "1.5", "--screenshot",
                                  host.path("played.png"), host.path("tone.wav"), "--meters", host.path("m.csv")});
    ASSERT_EQ(played.exitCode, 0) << played.err;
    SRunResult silent = host.run({QV_QUORVALA_PATH, "--editor", "--screenshot", host.path("silent.png")});
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    // Real-time pace: 1.5 s of audio in 1.5 s, give or take a few blocks.
    EXPECT_NE(played.out.find("played at 48000 Hz, output peak -6.0"), std::string::npos) << played.out;
    const std::string meters = host.readText("m.csv");
    EXPECT_NE(meters.find(",9,"), std::string::npos) << "no loudness seen at the window";
    EXPECT_NE(meters.find(",10,"), std::string::npos) << "no true peak seen at the window";

    Surface a = readPng(host.path("played.png")), b = readPng(host.path("silent.png"));
    EXPECT_EQ(differences(a.get(), b.get(), 0, 0, 500, 390), 0) << "the plot changed";
    EXPECT_GT(differences(a.get(), b.get(), 400, 390, 500, 682), 100) << "the meter texts did not move";
}

TEST_F(QvhostEditor, AnAutomatedGainMovesItsFaderInTheOpenWindow) {
    SRunResult r = host.run({QV_QUORVALA_PATH, "--editor", "--automate", "2=0:1", "--for", "3", "--screenshot",
                             host.path("shot.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("automated     2 Zesileni from 0 to 1"), std::string::npos) << r.out;
    // The lane's end: the window is the offscreen render of a gain of 1, its
    // fader at the right end and "20.00000" beside it.
    renderFreshEditor(host.path("offscreen.png"), 1.0f);
    Surface shot = readPng(host.path("shot.png")), offscreen = readPng(host.path("offscreen.png"));
    ASSERT_EQ(cairo_image_surface_get_width(shot.get()), 500);
    EXPECT_EQ(differences(shot.get(), offscreen.get(), 0, 0, 500, 682), 0);

    // With a file the lane runs over the file's second, set before each block
    // on the audio thread, and then holds.
    host.writeSound("tone.wav", tone(1.0));
    SRunResult played = host.run({QV_QUORVALA_PATH, "--editor", "--automate", "2=0:1", "--for", "1.5", "--screenshot",
                                  host.path("played.png"), host.path("tone.wav")});
    ASSERT_EQ(played.exitCode, 0) << played.err;
    Surface withFile = readPng(host.path("played.png"));
    EXPECT_EQ(differences(withFile.get(), offscreen.get(), 100, 458, 460, 474), 0) << "the gain row";
}

// Debian's LSP Delay Compensator knows its editor size only once the editor is open.
TEST_F(QvhostEditor, AThirdPartyEditorThatIsSizedLateOpensInAWindowOfItsSize) {
    const std::string lsp = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";
    if (access(lsp.c_str(), R_OK) != 0) GTEST_SKIP() << lsp << " is not installed (scripts/setup.sh --test installs it)";
#if defined(__SANITIZE_ADDRESS__)
    // Its fonts outlive its close, so the sanitized qvhost's cache release at exit would trip over them.
    GTEST_SKIP() << "a foreign editor's leaks are not ours to check";
#endif
    SRunResult r = host.run({lsp, "--editor", "--for", "1", "--screenshot", host.path("lsp.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int width = 0, height = 0;
    const size_t at = r.out.find("editor of Delay Compensator Stereo, ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at + 36, "%d x %d", &width, &height), 2) << r.out;
    Surface shot = readPng(host.path("lsp.png"));
    ASSERT_EQ(cairo_image_surface_get_width(shot.get()), width);
    ASSERT_EQ(cairo_image_surface_get_height(shot.get()), height);
    int dark = 0; // LSP draws a dark window; qvhost's own background is white
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) dark += (pixel(shot.get(), x, y) & 0xff) < 128;
    EXPECT_GT(dark, width * height / 32);
}

TEST_F(QvhostEditor, TheScaleRequestGoesToAnyPluginAndATooLargeWindowIsAClearError) {
    SRunResult ours = host.run({QV_QUORVALA_PATH, "--editor", "--scale", "1.25", "--screenshot", host.path("s.png")});
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    EXPECT_NE(ours.out.find("editor of Quorvala, 625 x 853\n  scale         1.25 asked, taken"), std::string::npos)
        << ours.out;
    Surface shot = readPng(host.path("s.png"));
    EXPECT_EQ(cairo_image_surface_get_width(shot.get()), 625);
    EXPECT_EQ(cairo_image_surface_get_height(shot.get()), 853);

    SRunResult huge = host.run({QV_QUORVALA_PATH, "--editor", "--scale", "4", "--screenshot", host.path("h.png")});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_NE(huge.err.find("qvhost: the window (2000 x 2728) is larger than the screen"), std::string::npos) << huge.err;

#if !defined(__SANITIZE_ADDRESS__) // its fonts outlive its close, as above
    const std::string lsp = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";
    if (access(lsp.c_str(), R_OK) != 0) return;
    SRunResult theirs = host.run({lsp, "--editor", "--scale", "2", "--screenshot", host.path("lsp.png")});
    ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
    EXPECT_NE(theirs.out.find("scale         2 asked, not taken by the plug-in"), std::string::npos) << theirs.out;
#endif
}

TEST_F(QvhostEditor, PluginsWithoutAnEditorAndBadOptionsAreOneClearError) {
    SRunResult r = host.run({QV_TEST_GAIN_PATH, "--editor", "--screenshot", host.path("x.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("has no editor"), std::string::npos) << r.err;

    for (std::vector<std::string> args : {std::vector<std::string>{QV_QUORVALA_PATH, "--editor", "--for", "0"},
                                          {QV_QUORVALA_PATH, "--editor", "a.wav", "b.wav"},
                                          {QV_QUORVALA_PATH, "a.wav", "b.wav", "--screenshot", "x.png"},
                                          {QV_QUORVALA_PATH, "--editor", "--scale", "0.5"},
                                          {QV_QUORVALA_PATH, "--editor", "--scale", "2,5"},
                                          {QV_QUORVALA_PATH, "a.wav", "b.wav", "--scale", "2"}}) {
        SRunResult bad = host.run(args);
        EXPECT_EQ(bad.exitCode, 2) << args.back();
        EXPECT_NE(bad.err.find("usage: qvhost"), std::string::npos) << bad.err;
    }
    SRunResult noDisplay = host.run({QV_QUORVALA_PATH, "--editor", "--screenshot", host.path("x.png")}, "DISPLAY=");
    EXPECT_EQ(noDisplay.exitCode, 1);
    EXPECT_NE(noDisplay.err.find("cannot open the X display"), std::string::npos) << noDisplay.err;
}

} // namespace
