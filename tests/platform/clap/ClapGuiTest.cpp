// The editor as an embedded CLAP X11 gui: it opens in the host's window at
// its fixed size, runs on the host's timer and fd watch (no thread of its
// own), a fader the user drags goes to the host as a gesture with values,
// and a value the host sets reaches the open window.
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None) would break its declarations.
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/EditorHeight.h"
#include "tests/host/QvhostRunner.h"
#include "tests/platform/clap/ClapTestHost.h"
#include "tests/platform/lv2/WindowPixels.h"

namespace {

constexpr clap_id kGain = 2;

class ClapGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, editorHeightIn(kFaceClap), 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    void TearDown() override
    {
        host.destroy();
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    void open()
    {
        ASSERT_TRUE(host.create());
        ASSERT_TRUE(host.activate(48000.0, 256));
        ASSERT_TRUE(host.gui->create(host.plugin, kClapWindowApiX11, false));
        ASSERT_TRUE(host.gui->set_scale(host.plugin, 1.0));
        clap_window_t window{kClapWindowApiX11, {}};
        window.x11 = parent;
        ASSERT_TRUE(host.gui->set_parent(host.plugin, &window));
        ASSERT_TRUE(host.gui->show(host.plugin));
    }
    // The host's loop: its timers and the fd watch on the main thread, the
    // plug-in's blocks between them.
    void loop(int turns)
    {
        for (int i = 0; i < turns; ++i) {
            host.fireTimers();
            for (int fd : std::vector<int>(host.fds))
                host.fdSupport->on_fd(host.plugin, fd, kClapPosixFdRead);
            host.process(256);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    CClapTestHost host;
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(ClapGui, theEditorEmbedsInTheHostsWindowAtItsFixedSize)
{
    ASSERT_TRUE(host.create());
    EXPECT_TRUE(host.gui->is_api_supported(host.plugin, kClapWindowApiX11, false));
    EXPECT_FALSE(host.gui->is_api_supported(host.plugin, kClapWindowApiX11, true));
    EXPECT_FALSE(host.gui->is_api_supported(host.plugin, "wayland", false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(host.gui->get_preferred_api(host.plugin, &api, &floating));
    EXPECT_STREQ(api, kClapWindowApiX11);
    EXPECT_FALSE(floating);
    host.destroy();

    open();
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(host.gui->get_size(host.plugin, &width, &height));
    EXPECT_EQ(width, 500u);
    const uint32_t tall = uint32_t(editorHeightIn(kFaceClap));
    EXPECT_EQ(height, tall);
    EXPECT_FALSE(host.gui->can_resize(host.plugin));
    EXPECT_TRUE(host.gui->set_size(host.plugin, 500, tall));
    EXPECT_FALSE(host.gui->set_size(host.plugin, 600, tall));
    ASSERT_EQ(host.timerPeriods.size(), 1u);
    EXPECT_GT(host.timerPeriods[0], 0u);
    EXPECT_EQ(host.fds.size(), 1u) << "the editor window's events wake the host's watch";
    loop(5);

    Window root, parentOfParent, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, parent, &root, &parentOfParent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(count, 1u) << "the editor's window lives in the host's";

    // At scale 2 the open editor grows and asks the host to follow.
    ASSERT_TRUE(host.gui->set_scale(host.plugin, 2.0));
    ASSERT_TRUE(host.gui->get_size(host.plugin, &width, &height));
    EXPECT_EQ(width, 1000u);
    EXPECT_EQ(height, 2 * tall);
    EXPECT_EQ(host.resizes, (std::vector<std::pair<uint32_t, uint32_t>>{{1000u, 2 * tall}}));

    host.gui->destroy(host.plugin);
    EXPECT_EQ(host.timerPeriods[0], 0u) << "the timer stops with the editor";
    EXPECT_TRUE(host.fds.empty());
}

TEST_F(ClapGui, noEditorWithoutTheHostsTimers)
{
    host.offerTimers = false;
    ASSERT_TRUE(host.create());
    EXPECT_FALSE(host.gui->create(host.plugin, kClapWindowApiX11, false));
    EXPECT_FALSE(host.gui->create(host.plugin, kClapWindowApiX11, true));
}

TEST_F(ClapGui, aFaderDragGoesToTheHostAsAGestureWithValues)
{
    open();
    loop(3);
    // The gain fader, row 2: its knob sits at the left end at 0 dB.
    int dragged = -1;
    std::thread user([&dragged] {
        dragged = std::system("xdotool mousemove --sync 104 466 mousedown 1 sleep 0.2 mousemove 200 466 sleep 0.2 "
                              "mousemove 250 466 sleep 0.2 mouseup 1 >/dev/null");
    });
    for (int i = 0; i < 60; ++i)
        loop(1);
    user.join();
    ASSERT_EQ(dragged, 0) << "xdotool did not drag";
    loop(3);
    std::vector<uint16_t> kinds;
    double last = NAN;
    for (const SSentEvent& e : host.sent)
        if (e.id == kGain) {
            if (kinds.empty() || kinds.back() != e.type)
                kinds.push_back(e.type);
            if (e.type == kClapEventParamValue)
                last = e.value;
        }
    EXPECT_EQ(kinds, (std::vector<uint16_t>{kClapEventParamGestureBegin, kClapEventParamValue,
                                            kClapEventParamGestureEnd}));
    EXPECT_GT(last, 5.0) << "the fader moved right";
    EXPECT_DOUBLE_EQ(last, host.value(kGain)) << "the host and the effect agree after the drag";
    EXPECT_GT(host.flushesRequested, 0);
}

// Qtractor 0.9.31's request_callback does nothing, as this host's does
// until a test runs the callbacks: a point dragged on the curve still marks
// the host's project as modified, within the editor's own timer tick.
TEST_F(ClapGui, aCurveDragMarksTheProjectModifiedWithoutTheCallback)
{
    open();
    loop(3);
    ASSERT_EQ(host.dirtyMarks, 0);
    // The curve's middle point, at -30 dB in and out, lifted by 10 dB.
    int dragged = -1;
    std::thread user([&dragged] {
        dragged = std::system("xdotool mousemove --sync 250 219 sleep 0.2 mousedown 1 sleep 0.2 mousemove 250 194 "
                              "sleep 0.2 mousemove 250 169 sleep 0.2 mouseup 1 >/dev/null");
    });
    for (int i = 0; i < 60; ++i)
        loop(1);
    user.join();
    ASSERT_EQ(dragged, 0) << "xdotool did not drag";
    host.fireTimers();
    EXPECT_GT(host.callbacksRequested, 0) << "the plug-in asked for the callback, which never came";
    EXPECT_GE(host.dirtyMarks, 1);
}

// The window then looks as the VST editor does when qvhost sets the gain.
TEST_F(ClapGui, aValueTheHostSetsReachesTheOpenWindow)
{
    // The effect's value for 12 dB of make-up gain (1 + 9 v).
    const float units = 12.0f;
    const float normalised = float((std::pow(10.0, double(units) / 20.0) - 1.0) / 9.0);
    char gain[32];
    std::snprintf(gain, sizeof gain, "2=%.9g", normalised);
    CQvhostRunner qvhost;
    qvhost.writeSound("silence.wav", SSound{2, 48000, std::vector<float>(2 * 48000)});
    ASSERT_EQ(qvhost.run({QUORVALA_PATH, "--editor", "--screenshot", qvhost.path("vst.png"), "--param", gain,
                          qvhost.path("silence.wav")})
                  .exitCode,
              0);
    open();
    loop(3);
    host.process(256, {{0, kGain, units}});
    loop(10);
    Window root, parentOfParent, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, parent, &root, &parentOfParent, &children, &count));
    ASSERT_EQ(count, 1u);
    const Window editor = children[0];
    XFree(children);
    EXPECT_EQ(differingPixels(display, editor, qvhost.path("vst.png"), 500, kFirstLaterRowTop), 0);
}

} // namespace
