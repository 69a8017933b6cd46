// Seeded random mouse input over the whole window of the plug-in's editor
// (presses, drags, right clicks, menu choices) while an audio thread runs the
// audio pass on noise, which also sends the meter values. After every action the curve must still be a
// consistent chain and every gain finite. QV_FUZZ_SEED repeats a run,
// QV_FUZZ_ACTIONS makes it longer. The same input also reaches the editor
// through a real X server (QV_FUZZ_X11_ACTIONS makes that run longer).
// gtest first: Xlib's macros (None, Bool) would break its headers.
#include "tests/editor/EditorFixture.h"
#include "plugin/Meters.h"
#include "platform/gui/ImageDrawContext.h"
#include "platform/gui/X11Window.h"
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

using namespace VSTGUI;

namespace {

unsigned envOr(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// The chain's structure, the geometry the point constraints promise (end
// points inside the plot, joints in order) and the breakpoints the audio
// pass searches.
std::string curveFault(CStaticCurve& curve) {
    CControlPointSet* set = curve.getControlPointSet();
    const uint16_t segments = curve.getSegmentCount();
    if (set->getPointCount() != 3 * segments + 1) return "point count";
    if (curve.getJoints().size() != segments) return "joint count";
    const auto& active = curve.getActiveBreakpoints();
    if (active.size() != segments + 1u || curve.getSpareBreakpoints().size() != segments + 1u)
        return "breakpoint count";
    for (uint16_t i = 0; i < set->getPointCount(); ++i) {
        CControlPoint* p = set->getPoint(i);
        if (p->index != i) return "index of point " + std::to_string(i);
        FloatPoint level = *p->levelPosition, pixel = *p->pixelPosition;
        std::string where = std::to_string(i) + " at " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y);
        if (!std::isfinite(level.x) || !std::isfinite(level.y)) return "level of point " + where;
        // Crowded interior points may sit a margin beyond the plot.
        bool inside = level.x >= -60.01f && level.x <= 0.01f && level.y >= -60.01f && level.y <= 0.01f;
        if (i % 3 == 0 && !inside) return "end point " + where;
    }
    for (uint16_t k = 0; k <= segments; ++k) {
        if (active[k] != set->getPoint(3 * k)->levelPosition->x) return "breakpoint " + std::to_string(k);
        if (k > 0 && active[k] < active[k - 1])
            return "breakpoints not ascending at " + std::to_string(k) + ": " + std::to_string(active[k - 1]) +
                   " then " + std::to_string(active[k]);
    }
    if (curve.getLastOutputLevel() != set->getPoint(3 * segments)->levelPosition->y) return "last output level";
    return "";
}

} // namespace

// Automation arrives from the audio thread (meters) and the user-interface
// thread (the gain re-sent by a detector switch): this host ignores it.
static VstIntPtr silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

class EditorFuzz : public EditorWindowTest {
protected:
    EditorFuzz() {
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        editor = static_cast<CStaticCurveEditor*>(meters.getEditor());
        // A fixed seed by default, so that a CI run repeats; QV_FUZZ_SEED=0 draws one.
        seed = envOr("QV_FUZZ_SEED", 20261222);
        if (seed == 0) seed = std::random_device{}();
        random.seed(seed);
    }
    ~EditorFuzz() override {
        if (audio.joinable()) {
            done = true;
            audio.join();
        }
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); // deletes the plug-in
    }

    // The audio pass on noise until the test ends.
    void startAudio() {
        audio = std::thread([this] {
            constexpr int kFrames = 256;
            std::mt19937 noiseRandom(seed + 1);
            std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
            std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
            for (int i = 0; i < kFrames; ++i) left[i] = right[i] = noise(noiseRandom);
            float* inputs[2] = {left.data(), right.data()};
            float* outputs[2] = {outLeft.data(), outRight.data()};
            while (!done.load()) {
                meters.processReplacing(inputs, outputs, kFrames);
                for (int i = 0; i < kFrames; ++i)
                    if (!std::isfinite(outLeft[i]) || !std::isfinite(outRight[i])) badOutput = true;
            }
        });
    }

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    CPoint anywhere() { return CPoint(uniform(-5, 505), uniform(-5, 687)); }
    CPoint nearPoint(const std::vector<FloatPoint>& points) {
        FloatPoint p = points[static_cast<size_t>(uniform(0, static_cast<int>(points.size()) - 1))];
        return CPoint(int32_t(p.x) + uniform(-3, 3), int32_t(p.y) + uniform(-3, 3));
    }
    CPoint somewhere(const std::vector<FloatPoint>& points) { return uniform(0, 2) ? nearPoint(points) : anywhere(); }
    std::vector<FloatPoint> pointPositions() const {
        CControlPointSet* set = editor->getCurve()->getControlPointSet();
        std::vector<FloatPoint> positions;
        for (uint16_t i = 0; i < set->getPointCount(); ++i) positions.push_back(*set->getPoint(i)->pixelPosition);
        return positions;
    }
    static std::string at(CPoint p) { return "(" + std::to_string(p.h) + "," + std::to_string(p.v) + ")"; }

    CMeters& meters = *new CMeters(&silentHost);
    AEffect* effect = meters.getAeffect();
    unsigned seed = 0;
    std::mt19937 random;
    std::thread audio;
    std::atomic<bool> done{false}, badOutput{false};
};

TEST_F(EditorFuzz, RandomMouseInputKeepsTheCurveConsistentAndTheOutputFinite) {
    const unsigned actions = envOr("QV_FUZZ_ACTIONS", 1500);
    std::printf("seed %u, %u actions\n", seed, actions);
    CStaticCurve& curve = *editor->getCurve();
    startAudio();

    std::string log; // the actions of this run, shown when one fails
    for (unsigned a = 0; a < actions; ++a) {
        CPoint where = somewhere(pointPositions());
        log += std::to_string(a) + ": ";
        switch (uniform(0, 3)) {
        case 0: // a click, modifiers included
            screen()->click(where, kLButton | (uniform(0, 1) ? kShift : 0));
            log += "click " + at(where);
            break;
        case 1: { // a drag, which may leave the window
            screen()->press(where);
            log += "drag " + at(where);
            for (int m = uniform(1, 4); m > 0; --m) {
                CPoint to = anywhere();
                screen()->moveTo(to);
                log += " " + at(to);
            }
            screen()->release();
            break;
        }
        case 2: { // a right click and a menu answer
            std::vector<int32_t> path;
            switch (uniform(0, 4)) {
            case 0: path = {0, uniform(0, 1)}; break;
            case 1: path = {1, uniform(0, 2)}; break;
            case 2: path = {uniform(2, 3)}; break;
            default: break;
            }
            // An answer is queued only for a menu that will pop up.
            std::vector<int16_t> hits(curve.getControlPointSet()->getPointCount() + 1u);
            curve.getControlPointSet()->hitTestAll(float(where.h), float(where.v), hits.data());
            if (hits[0] > 0 && path.empty()) screen()->dismissMenu();
            else if (hits[0] > 0) screen()->chooseMenuEntry(path);
            screen()->click(where, kRButton);
            log += "right click " + at(where) + " menu";
            for (int32_t i : path) log += " " + std::to_string(i);
            break;
        }
        default: // other buttons do nothing
            screen()->click(where, uniform(0, 1) ? kMButton : kAlt);
            log += "other button " + at(where);
            break;
        }
        log += "\n";
        editor->idle();
        std::string fault = curveFault(curve);
        ASSERT_EQ(fault, "") << "after action " << a << ", seed " << seed << "\n" << log;
        ASSERT_FALSE(badOutput.load()) << "after action " << a << ", seed " << seed;
    }
}

namespace {
// A host's top-level window at the root's origin: window pixels are screen pixels.
struct HostWindow {
    explicit HostWindow(int32_t height) : display(XOpenDisplay(nullptr)) {
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, CStaticCurveEditor::kWidth,
                                     height, 0, 0, WhitePixel(display, DefaultScreen(display)));
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        if (!display) return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    void* id() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
    // Mapped override-redirect windows: open popup menus.
    int popups() const {
        Window root, up, *list = nullptr;
        unsigned int n = 0;
        int open = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &up, &list, &n);
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, list[i], &a) && a.override_redirect && a.map_state == IsViewable) ++open;
        }
        if (list) XFree(list);
        return open;
    }
    bool pointerFree() const {
        bool free = XGrabPointer(display, window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                 CurrentTime) == GrabSuccess;
        XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        return free;
    }
    Display* display;
    Window window = 0;
};

std::string onScreen(CPoint p) { return " " + std::to_string(std::max(0, p.h)) + " " + std::to_string(std::max(0, p.v)); }
} // namespace

// The same kind of input through a real X server (scripts/test.sh starts
// Xvfb): xdotool plays the user on a thread of its own while this thread
// idles the editor as a host does, so that the X11 backend's presses, drag
// loops and modal popup menus take it. The user aims at the control points
// where the last idle left them and never waits for the editor; once done it
// presses Escape until the editor's idle has returned, for a menu that opened
// late. The curve must stay consistent and the editor's window usable (an X
// error would make it inert); at the end no menu and no grab stays behind.
TEST_F(EditorFuzz, RandomMouseInputAtAnX11WindowKeepsTheWindowAndLeavesNoMenuOrGrab) {
    HostWindow host(editor->getHeight());
    if (!host.display) GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    const unsigned actions = envOr("QV_FUZZ_X11_ACTIONS", 100);
    std::printf("seed %u, %u actions at an X11 window\n", seed, actions);
    ASSERT_TRUE(editor->open(host.id()));
    ASSERT_EQ(screen(), nullptr) << "a real parent gives an X11 window";
    auto* window = static_cast<CX11Window*>(editor->getFrame()->getPlatformWindow());
    CStaticCurve& curve = *editor->getCurve();
    // The main menu's width, as the popup sizes itself to its longest entry.
    auto* mainMenu = static_cast<COptionMenu*>(editor->getFrame()->getView(1));
    CImageDrawContext measure(1, 1);
    int32_t menuWidth = 60;
    for (int32_t i = 0; i < mainMenu->getNbEntries(); ++i)
        menuWidth = std::max(menuWidth, measure.getStringWidth(mainMenu->getEntryText(i)) + 32);
    startAudio();

    // One action as the xdotool command that plays it.
    auto userAction = [&](const std::vector<FloatPoint>& points) -> std::string {
        CPoint where = somewhere(points);
        where = CPoint(std::max(0, where.h), std::max(0, where.v));
        const std::string move = "mousemove" + onScreen(where);
        switch (uniform(0, 3)) {
        case 0: // a click, modifiers included
            return uniform(0, 1) ? "keydown shift " + move + " click 1 keyup shift" : move + " click 1";
        case 1: { // a drag, which may leave the window
            std::string drag = move + " mousedown 1";
            for (int m = uniform(1, 4); m > 0; --m) drag += " sleep 0.05 mousemove" + onScreen(anywhere());
            return drag + " mouseup 1";
        }
        case 2: { // a right click and a walk through the menu that opens one pixel off it
            std::string walk = move + " click 3 sleep 0.15";
            const int32_t left = where.h + 1, top = where.v + 1, entry = uniform(0, 4);
            if (entry == 4) return walk + (uniform(0, 1) ? " key Escape" : " mousemove" + onScreen(anywhere()) + " click 1");
            const int32_t row = top + 18 * entry + 9;
            walk += " mousemove" + onScreen(CPoint(left + 20, row));
            if (entry <= 1) // along the entry into its submenu, then down to one of its entries
                walk += " sleep 0.1 mousemove" + onScreen(CPoint(left + menuWidth + 20, row)) + " mousemove" +
                        onScreen(CPoint(left + menuWidth + 20, row + 18 * uniform(0, 2)));
            return walk + " sleep 0.05 click 1";
        }
        default: // other buttons do nothing
            return move + " click 2";
        }
    };

    std::mutex shared; // the points as the last idle left them, and the log
    std::vector<FloatPoint> points = pointPositions();
    std::string log;
    std::atomic<bool> userDone{false}, idleLeft{false};
    auto readLog = [&] {
        std::lock_guard<std::mutex> lock(shared);
        return log;
    };
    struct Joiner {
        std::atomic<bool>& stop;
        std::thread thread;
        ~Joiner() { stop = true; thread.join(); }
    } user{idleLeft, std::thread([&] {
        for (unsigned a = 0; a < actions && !idleLeft; ++a) {
            std::string command;
            {
                std::lock_guard<std::mutex> lock(shared);
                command = userAction(points);
                log += std::to_string(a) + ": " + command + "\n";
            }
            if (std::system(("xdotool " + command).c_str()) != 0) break;
        }
        userDone = true;
        while (!idleLeft) {
            if (std::system("xdotool key Escape") != 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    })};

    while (!userDone) {
        editor->idle();
        ASSERT_EQ(curveFault(curve), "") << "seed " << seed << "\n" << readLog();
        ASSERT_FALSE(window->isLost()) << "the editor's window was lost, seed " << seed << "\n" << readLog();
        ASSERT_FALSE(badOutput.load()) << "seed " << seed;
        {
            std::lock_guard<std::mutex> lock(shared);
            points = pointPositions();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    idleLeft = true;
    EXPECT_EQ(host.popups(), 0);
    EXPECT_TRUE(host.pointerFree()) << "a grab stayed behind";
    editor->close();
}
