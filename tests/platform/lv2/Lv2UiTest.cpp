// The editor as an LV2 X11 UI: it embeds in the host's window, idles, a
// fader the user moves goes to the host through the write function, in the
// port's units, as the value the effect already took, and a value the host
// sets reaches the open window, through run() and through port events, also
// while the plug-in never runs.
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None) would break its declarations.
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/EditorHeight.h"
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
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, editorHeightIn(kFaceLv2), 0, 0, 0);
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
    EXPECT_EQ(a.height, editorHeightIn(kFaceLv2));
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
        EXPECT_EQ(std::system("xdotool mousemove --sync 104 466 mousedown 1 sleep 0.2 mousemove 200 466 sleep 0.2 "
                              "mousemove 250 466 sleep 0.2 mouseup 1 >/dev/null"),
                  0);
    });
    for (int i = 0; i < 60; ++i) {
        idleFor(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    user.join();
    AEffect* fx = host.effect();
    const uint32_t gainPort = kLv2FirstControlPort + 2;
    ASSERT_EQ(kLv2ControlPorts[2].id, 2u);
    const SWrite* last = nullptr;
    for (const SWrite& w : writes)
        if (w.port == gainPort)
            last = &w;
    ASSERT_NE(last, nullptr) << "the gain went nowhere";
    EXPECT_GT(last->value, 5.0f) << "the fader moved right";
    EXPECT_EQ(last->value, unitsFor(kLv2ControlPorts[2], fx->getParameter(fx, 2), 48000.0))
        << "the host's port and the effect agree after the drag";

    // The host sends the value back to the UI: nothing is written again and
    // the effect keeps what it has.
    const float echo = last->value, before = fx->getParameter(fx, 2);
    const size_t written = writes.size();
    descriptor->port_event(ui, gainPort, sizeof echo, 0, &echo);
    idleFor(3);
    EXPECT_EQ(writes.size(), written);
    EXPECT_EQ(fx->getParameter(fx, 2), before);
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
    EXPECT_EQ(differingPixels(display, Window(uintptr_t(widget)), qvhost.path("vst.png"), 500, kFirstLaterRowTop), 0);
}

// A host that does not run the plug-in while stopped (Qtractor) still has
// its session's values shown: the port events reach the window as a VST
// host's automation of the same values does. The meters the host sends show
// too, unless the plug-in runs and measures them itself.
TEST_F(Lv2Ui, portEventsReachTheWindowWhileThePluginNeverRuns)
{
    struct SValue {
        const char* symbol;
        float units;
    };
    const SValue values[] = {
        {"gain", 10.24f}, {"control_signal", -6.5f}, {"rms_level", -20.5f}, {"loudness", -23.25f}, {"true_peak", -1.5f}};
    const auto controlOf = [](const char* symbol) {
        uint32_t c = 0;
        while (c < kLv2ControlPortCount && std::strcmp(kLv2ControlPorts[c].symbol, symbol) != 0)
            ++c;
        return c;
    };
    open();
    for (int i = 0; i < 3; ++i)
        idle->idle(ui);
    for (const SValue& v : values)
        descriptor->port_event(ui, kLv2FirstControlPort + controlOf(v.symbol), sizeof(float), 0, &v.units);
    for (int i = 0; i < 10; ++i)
        idle->idle(ui);
    XSync(display, False);
    EXPECT_NEAR(host.display(2), 10.24, 1e-4);
    EXPECT_NEAR(host.display(9), -23.25, 1e-4);
    EXPECT_TRUE(writes.empty()) << "the host's own values are not written back";

    // The VST face in a window of its own, its host automating the same values.
    void* module = dlopen(QUORVALA_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    AEffect* vst = entry([](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
        return opcode == audioMasterVersion ? kVstVersion : 0;
    });
    ASSERT_NE(vst, nullptr);
    vst->dispatcher(vst, effOpen, 0, 0, nullptr, 0.0f);
    vst->dispatcher(vst, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    for (const SValue& v : values) {
        const SLv2ControlPort& port = kLv2ControlPorts[controlOf(v.symbol)];
        vst->setParameter(vst, int32_t(port.id), normalisedFor(port, v.units, 48000.0));
    }
    const Window reference = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 0, 500, 682, 0, 0, 0); // the VST 2.4 face's
    XMapWindow(display, reference);
    XSync(display, False);
    vst->dispatcher(vst, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(reference)), 0.0f);
    for (int i = 0; i < 10; ++i) {
        vst->dispatcher(vst, effEditIdle, 0, 0, nullptr, 0.0f);
        idle->idle(ui);
    }
    XSync(display, False);
    EXPECT_EQ(differingPixels(display, Window(uintptr_t(widget)), reference, 500, kFirstLaterRowTop), 0);
    vst->dispatcher(vst, effEditClose, 0, 0, nullptr, 0.0f);
    vst->dispatcher(vst, effClose, 0, 0, nullptr, 0.0f);
    XDestroyWindow(display, reference);
    dlclose(module);

    // Once the plug-in runs, its own measurements win over the host's echoes.
    host.run(256);
    idle->idle(ui);
    const float stale = -40.0f;
    descriptor->port_event(ui, kLv2FirstControlPort + controlOf("loudness"), sizeof stale, 0, &stale);
    EXPECT_NEAR(host.display(9), -23.25, 1e-4) << "no loudness window ended in 256 frames";
}

// The user's switch of the bypass in the editor tells the host through the
// notify port: one state:StateChanged at the next run, none after.
TEST_F(Lv2Ui, AUserChangeOfTheEditorStateBecomesOneStateChangedEvent)
{
    open();
    idleFor(3);
    EXPECT_EQ(host.notify()->atom.size, sizeof(LV2_Atom_Sequence_Body)); // nothing changed yet
    std::thread user([] { EXPECT_EQ(std::system("xdotool mousemove --sync 480 400 click 1 >/dev/null"), 0); });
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

} // namespace
