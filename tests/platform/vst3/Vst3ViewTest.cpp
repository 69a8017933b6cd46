// The editor as a VST 3 plug-in view: it embeds in the host's X11 window,
// only the host's run loop idles it, it keeps its size unless the host asks
// for a content scale, a fader the user drags goes out as begin, perform and
// end edit, and a value the host sets reaches the open window.
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None) would break its declarations.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/EditorHeight.h"
#include "tests/host/QvhostRunner.h"
#include "tests/platform/lv2/WindowPixels.h"
#include "platform/vst3/Vst3Effect.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

// The host's side of a view: its frame, which is also its run loop.
class CHostFrame : public IPlugFrame, public IRunLoop {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (sameUid(iid, IRunLoop::iid) && offersRunLoop)
            *obj = static_cast<IRunLoop*>(this);
        else
            return *obj = nullptr, kNoInterface;
        return kResultOk;
    }
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
    tresult resizeView(IPlugView* view, ViewRect* size) override
    {
        resizes.push_back(*size);
        return view->onSize(size) == kResultOk ? kResultOk : kResultFalse;
    }
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override
    {
        events = handler;
        descriptor = fd;
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override
    {
        if (handler == events)
            events = nullptr;
        return kResultOk;
    }
    tresult registerTimer(ITimerHandler* handler, TimerInterval ms) override
    {
        timer = handler;
        interval = ms;
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override
    {
        if (handler == timer)
            timer = nullptr;
        return kResultOk;
    }

    bool offersRunLoop = true;
    ITimerHandler* timer = nullptr;
    TimerInterval interval = 0;
    IEventHandler* events = nullptr;
    FileDescriptor descriptor = -1;
    std::vector<ViewRect> resizes;
};

class Vst3View : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, editorHeightIn(kFaceVst3), 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        view = host.controller->createView("editor");
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        if (view) {
            view->removed();
            view->release();
        }
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    void attach()
    {
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        ASSERT_NE(frame.timer, nullptr);
    }
    // The host's run loop: its timer, the editor's events when they wait,
    // and the audio in between.
    void runFor(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            if (frame.timer)
                frame.timer->onTimer();
            pollfd ready{frame.descriptor, POLLIN, 0};
            if (frame.events && poll(&ready, 1, 0) > 0)
                frame.events->onFDIsSet(frame.descriptor);
            host.process(256);
            std::this_thread::sleep_for(std::chrono::milliseconds(frame.interval));
        }
    }

    CVst3TestHost host{48000.0, 256};
    CHostFrame frame;
    Display* display = nullptr;
    Window parent = 0;
    IPlugView* view = nullptr;
};

TEST_F(Vst3View, embedsInTheHostsWindowAtTheEditorsSize)
{
    EXPECT_EQ(host.controller->createView("other"), nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, 500);
    EXPECT_EQ(size.bottom - size.top, editorHeightIn(kFaceVst3));
    attach();
    runFor(3);
    Window root, up, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, parent, &root, &up, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(count, 1u) << "the editor's window lives in the host's";
    EXPECT_TRUE(host.handler.edits.empty()) << "opening edits nothing";
    ASSERT_NE(frame.events, nullptr) << "the run loop watches the editor's X connection";
    EXPECT_NE(fcntl(frame.descriptor, F_GETFD), -1);

    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect other{0, 0, 640, 480};
    EXPECT_EQ(view->onSize(&other), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&other), kResultOk);
    EXPECT_EQ(other.right, 500);
    EXPECT_EQ(other.bottom, editorHeightIn(kFaceVst3));
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(frame.timer, nullptr) << "a removed view leaves the run loop";
    EXPECT_EQ(frame.events, nullptr);
}

TEST_F(Vst3View, needsTheHostsRunLoopAndOneWindowAtATime)
{
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID),
              kResultFalse) << "no frame";
    frame.offersRunLoop = false;
    view->setFrame(&frame);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID),
              kResultFalse) << "no run loop";
    view->setFrame(nullptr);
    frame.offersRunLoop = true;
    attach();
    IPlugView* second = host.controller->createView("editor");
    ASSERT_NE(second, nullptr);
    CHostFrame otherFrame;
    second->setFrame(&otherFrame);
    EXPECT_EQ(second->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    second->release();
}

TEST_F(Vst3View, takesTheHostsContentScaleAndAsksForItsNewSize)
{
    attach();
    runFor(2);
    void* scaling = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid.bytes, &scaling), kResultOk);
    EXPECT_EQ(static_cast<IPlugViewContentScaleSupport*>(scaling)->setContentScaleFactor(2.0f), kResultTrue);
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right - frame.resizes[0].left, 1000);
    EXPECT_EQ(frame.resizes[0].bottom - frame.resizes[0].top, 2 * editorHeightIn(kFaceVst3));
    ViewRect size{};
    view->getSize(&size);
    EXPECT_EQ(size.right, 1000);
    EXPECT_EQ(static_cast<IPlugViewContentScaleSupport*>(scaling)->setContentScaleFactor(9.0f), kResultFalse);
    static_cast<IPlugViewContentScaleSupport*>(scaling)->release();
}

TEST_F(Vst3View, aFaderDragGoesOutAsOneEdit)
{
    attach();
    runFor(3);
    // The gain fader, row 2: its knob sits at the left end at 0 dB.
    std::thread user([] {
        EXPECT_EQ(std::system("xdotool mousemove --sync 104 466 mousedown 1 sleep 0.2 mousemove 200 466 sleep 0.2 "
                              "mousemove 250 466 sleep 0.2 mouseup 1 >/dev/null"),
                  0);
    });
    runFor(60);
    user.join();
    runFor(2);
    std::vector<SEdit> gain;
    for (const SEdit& e : host.handler.edits)
        if (e.id == 2)
            gain.push_back(e);
    ASSERT_GE(gain.size(), 3u) << "the gain went nowhere";
    EXPECT_EQ(gain.front().kind, 'b');
    EXPECT_EQ(gain.back().kind, 'e');
    for (size_t i = 1; i + 1 < gain.size(); ++i)
        EXPECT_EQ(gain[i].kind, 'p');
    EXPECT_GT(gain[gain.size() - 2].value, 0.2) << "the fader moved right";
    EXPECT_EQ(gain[gain.size() - 2].value, host.controller->getParamNormalized(2));
}

// The editor's Off/On switch is the host's bypass button: a click goes out
// as an edit of the bypass parameter, and the project is marked modified.
TEST_F(Vst3View, theBypassSwitchClickedIsTheHostsBypassEdit)
{
    CMemoryStream state;
    host.component->getState(&state);
    if (state.bytes.size() < 4 || state.bytes.substr(state.bytes.size() - 4) == std::string(4, '\0'))
        GTEST_SKIP() << "the effect keeps no editor-state document";
    attach();
    runFor(3);
    std::thread user([] { EXPECT_EQ(std::system("xdotool mousemove --sync 480 400 click 1 >/dev/null"), 0); });
    runFor(20);
    user.join();
    runFor(2);
    std::string kinds;
    for (const SEdit& e : host.handler.edits)
        if (e.id == vst3::kBypassId || e.kind == 'd')
            kinds += e.kind;
    EXPECT_NE(kinds.find("bpe"), std::string::npos) << kinds;
    EXPECT_NE(kinds.find('d'), std::string::npos) << "the project is marked modified: " << kinds;
    EXPECT_EQ(host.controller->getParamNormalized(vst3::kBypassId), 1.0);
}

// The window then looks as the VST editor does when qvhost sets the gain.
TEST_F(Vst3View, aValueTheHostSetsReachesTheOpenWindow)
{
    const float gain = 0.42f;
    char assignment[32];
    std::snprintf(assignment, sizeof assignment, "2=%.9g", gain);
    CQvhostRunner qvhost;
    qvhost.writeSound("silence.wav", SSound{2, 48000, std::vector<float>(2 * 48000)});
    ASSERT_EQ(qvhost.run({QUORVALA_PATH, "--editor", "--screenshot", qvhost.path("vst.png"), "--param", assignment,
                          qvhost.path("silence.wav")})
                  .exitCode,
              0);
    attach();
    runFor(3);
    host.controller->setParamNormalized(2, gain);
    runFor(10);
    EXPECT_EQ(differingPixels(display, parent, qvhost.path("vst.png"), 500, kFirstLaterRowTop), 0);
}

} // namespace

// The host hears the latency from getLatencySamples; a change is told with
// restartComponent at the editor's next idle, never from inside the host's
// setParamNormalized (a host loading a program may wait on it for good).
TEST_F(Vst3View, aNewLatencyIsToldAtTheEditorsIdleAndNeverFromTheHostsCall)
{
    constexpr ParamID kLookahead = 14;
    EXPECT_EQ(host.processor->getLatencySamples(), 0u);
    attach();
    runFor(2);
    host.handler.edits.clear();
    host.controller->setParamNormalized(kLookahead, 0.5); // 5 ms
    EXPECT_TRUE(host.handler.edits.empty()) << "nothing from inside the host's call";
    runFor(2);
    const auto restarts = [&] {
        int n = 0;
        for (const SEdit& e : host.handler.edits)
            n += e.kind == 'r' && e.value == double(kLatencyChanged) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(restarts(), 1);
    EXPECT_EQ(host.processor->getLatencySamples(), 240u);
    runFor(2);
    EXPECT_EQ(restarts(), 1) << "once for one change";
}
