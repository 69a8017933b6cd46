// The editor as an LV2 X11 UI: it embeds in the host's window, idles, a
// fader the user moves goes to the host through the write function, in the
// port's units, as the value the effect already took, and a value the host
// sets reaches the open window.
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None) would break its declarations.
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "lv2/atom/util.h"
#include "lv2/instance-access/instance-access.h"
#include "lv2/state/state.h"
#include "platform/vst/EditorStateExtension.h"
#include "lv2/ui/ui.h"
#include "tests/host/QvhostRunner.h"
#include "tests/platform/lv2/Lv2TestHost.h"
#include "tests/platform/lv2/WindowPixels.h"

namespace {

struct SWrite {
    uint32_t port;
    float value;
};

void recordWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (size == sizeof(float) && format == 0)
        static_cast<std::vector<SWrite>*>(controller)->push_back({port, *static_cast<const float*>(buffer)});
}

class Lv2Ui : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 682, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(dlopen(QV_LV2_MODULE_PATH, RTLD_NOW), "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
    }
    void TearDown() override
    {
        if (ui)
            descriptor->cleanup(ui);
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    void open()
    {
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))};
        const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, host.handle};
        const LV2_Feature* features[] = {&parentFeature, &access, nullptr};
        ui = descriptor->instantiate(descriptor, kLv2UiUri, "", recordWrite, &writes, &widget, features);
        ASSERT_NE(ui, nullptr);
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
    }
    // Idles the UI and, as a host does, puts what it wrote into the ports
    // before the next run.
    void idleFor(int times)
    {
        for (int i = 0; i < times; ++i) {
            EXPECT_EQ(idle->idle(ui), 0);
            for (; applied < writes.size(); ++applied)
                host.control(kLv2ControlPorts[writes[applied].port - kLv2FirstControlPort].symbol) =
                    writes[applied].value;
            host.run(256);
        }
    }

    CLv2TestHost host{48000.0};
    Display* display = nullptr;
    Window parent = 0;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    std::vector<SWrite> writes;
    size_t applied = 0;
};

TEST_F(Lv2Ui, theEditorOpensAsAChildOfTheHostsWindow)
{
    open();
    idleFor(3);
    Window root, parentOfWidget, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, Window(uintptr_t(widget)), &root, &parentOfWidget, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(parentOfWidget, parent);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(display, Window(uintptr_t(widget)), &a));
    EXPECT_EQ(a.width, 500);
    EXPECT_EQ(a.height, 682);
    EXPECT_GE(count, 1u) << "the editor's own window lives inside the widget";
    EXPECT_TRUE(writes.empty()) << "opening writes nothing";
}

TEST_F(Lv2Ui, aFaderTheUserMovesGoesToTheHostInThePortsUnits)
{
    open();
    idleFor(3);
    // The gain fader, row 2: its knob sits at the left end at 0 dB. The drag
    // plays while the UI idles, as in a host.
    std::thread user([] {
        std::system("xdotool mousemove --sync 104 466 mousedown 1 sleep 0.2 mousemove 200 466 sleep 0.2 "
                    "mousemove 250 466 sleep 0.2 mouseup 1 >/dev/null");
    });
    for (int i = 0; i < 60; ++i) {
        idleFor(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    user.join();
    AEffect* fx = host.effect();
    const uint32_t gainPort = kLv2FirstControlPort + 2;
    ASSERT_EQ(kLv2ControlPorts[2].index, 2);
    const SWrite* last = nullptr;
    for (const SWrite& w : writes)
        if (w.port == gainPort)
            last = &w;
    ASSERT_NE(last, nullptr) << "the gain went nowhere";
    EXPECT_GT(last->value, 5.0f) << "the fader moved right";
    EXPECT_EQ(last->value, unitsFor(kLv2ControlPorts[2], fx->getParameter(fx, 2), 48000.0))
        << "the host's port and the effect agree after the drag";
}

// The window then looks as the VST editor does when qvhost sets the gain.
TEST_F(Lv2Ui, aValueTheHostSetsReachesTheOpenWindow)
{
    // First, so that its window is gone before ours is read.
    char gain[32];
    std::snprintf(gain, sizeof gain, "2=%.9g", normalisedFor(kLv2ControlPorts[2], 12.0f, 48000.0));
    CQvhostRunner qvhost;
    qvhost.writeSound("silence.wav", SSound{2, 48000, std::vector<float>(2 * 48000)});
    ASSERT_EQ(qvhost.run({QUORVALA_PATH, "--editor", "--screenshot", qvhost.path("vst.png"), "--param", gain,
                          qvhost.path("silence.wav")})
                  .exitCode,
              0);
    open();
    idleFor(3);
    host.control("gain") = 12.0f;
    idleFor(10);
    EXPECT_EQ(differingPixels(display, Window(uintptr_t(widget)), qvhost.path("vst.png"), 500, 682), 0);
}

} // namespace

// The user's switch of the bypass in the editor tells the host through the
// notify port: one state:StateChanged at the next run, none after.
TEST_F(Lv2Ui, AUserChangeOfTheEditorStateBecomesOneStateChangedEvent)
{
    open();
    idleFor(3);
    EXPECT_EQ(host.notify()->atom.size, sizeof(LV2_Atom_Sequence_Body)); // nothing changed yet
    std::thread user([] { std::system("xdotool mousemove --sync 480 400 click 1 >/dev/null"); });
    int events = 0;
    for (int i = 0; i < 40; ++i) {
        idleFor(1);
        LV2_ATOM_SEQUENCE_FOREACH (host.notify(), event) {
            ++events;
            ASSERT_EQ(host.unmap(event->body.type), LV2_ATOM__Object);
            EXPECT_EQ(host.unmap(reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype),
                      LV2_STATE__StateChanged);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    user.join();
    AEffect* fx = host.effect();
    EXPECT_EQ(fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetBypass, nullptr, 0.0f), 1);
    EXPECT_EQ(events, 1);
}
