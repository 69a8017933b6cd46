// The X11 backend under a real X server (scripts/test.sh starts Xvfb): the
// test plays the host with a top-level window of its own, and xdotool plays
// the user.
// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
#include "platform/gui/Frame.h"
#include "platform/gui/ImageDrawContext.h"
#include "platform/gui/OffscreenContext.h"
#include "platform/gui/OptionMenu.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace VSTGUI;

namespace {
constexpr CColor kBlue{0, 0, 255, 255};

// Something of everything a backend draws: fills, outlines, dotted and solid lines, text.
class Scene : public CView {
public:
    Scene() : CView(CRect(0, 0, 200, 150)) {}
    void draw(CDrawContext* c) override {
        c->setFillColor(CColor{255, 192, 0, 255});
        c->fillRect(CRect(10, 10, 190, 40));
        c->setFrameColor(kBlue);
        c->drawRect(CRect(5, 50, 100, 140));
        c->setLineStyle(kLineOnOffDash);
        c->moveTo(CPoint(120, 60));
        c->lineTo(CPoint(190, 130));
        c->setLineStyle(kLineSolid);
        c->moveTo(CPoint(120, 130));
        c->lineTo(CPoint(190, 60));
        c->setFont(kNormalFont, 12, kBoldFace);
        c->setFontColor(kBlackCColor);
        c->drawString("Prevodni -60 dB", CRect(0, 10, 200, 40));
        ++draws;
    }
    void mouse(CDrawContext* c, CPoint& where, int32_t buttons) override {
        presses.push_back(where);
        pressButtons = buttons;
        if (menu && (buttons & kRButton)) {
            menu->setViewSize(CRect(where.h, where.v, where.h, where.v));
            menu->takeFocus(c);
            return;
        }
        while (c->getMouseButtons()) {
            if (!c->waitDrag()) continue;
            CPoint p;
            getMouseLocation(c, p);
            drags.push_back(p);
            if (onDrag) onDrag();
        }
    }
    bool onWheel(CDrawContext*, const CPoint& where, float distance, int32_t buttons) override {
        wheels.push_back({where, distance, buttons});
        return true;
    }
    struct Wheel {
        CPoint where;
        float distance;
        int32_t buttons;
        bool operator==(const Wheel& o) const { return where == o.where && distance == o.distance && buttons == o.buttons; }
    };
    std::function<void()> onDrag;
    int draws = 0;
    std::vector<CPoint> presses, drags;
    std::vector<Wheel> wheels;
    int32_t pressButtons = 0;
    COptionMenu* menu = nullptr;
};

struct Chosen : CControlListener {
    std::vector<std::pair<int32_t, int32_t>> choices; // tag, index
    void valueChanged(CDrawContext*, CControl* control) override {
        choices.emplace_back(control->getTag(), static_cast<COptionMenu*>(control)->getCurrent());
    }
};

void xdotool(const std::string& args, bool background = false) {
    std::string command = "xdotool " + args + (background ? " &" : "");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct X11Host : ::testing::Test {
    Display* display = nullptr;
    Window parent = 0;

    void SetUp() override {
        // A server that lost its last client resets and refuses connections for a moment.
        for (int attempt = 0; attempt < 50 && !display; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!display) GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0,
                                     WhitePixel(display, DefaultScreen(display)));
        XMapWindow(display, parent);
        XSync(display, False);
    }
    void TearDown() override {
        if (!display) return;
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }
    void* parentId() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent)); }

    std::vector<Window> children(Window of) {
        Window root, up, *list = nullptr;
        unsigned int n = 0;
        std::vector<Window> result;
        if (XQueryTree(display, of, &root, &up, &list, &n)) result.assign(list, list + n);
        if (list) XFree(list);
        return result;
    }
    // Mapped override-redirect windows: open popup menus.
    int popups() {
        int n = 0;
        for (Window w : children(DefaultRootWindow(display))) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, w, &a) && a.override_redirect && a.map_state == IsViewable) ++n;
        }
        return n;
    }
    bool nobodyGrabs() {
        bool free = XGrabPointer(display, parent, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                 CurrentTime) == GrabSuccess &&
                    XGrabKeyboard(display, parent, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return free;
    }
    // Idles the frame until the view got a press, as a host idling at 30 Hz.
    void idleUntilPressed(CFrame& frame, Scene& scene, size_t wheels = 0) {
        for (int i = 0; i < 100 && (scene.presses.empty() || scene.wheels.size() < wheels); ++i) {
            frame.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    void expectWindowShows(Window w, COffscreenContext& expected) {
        XSync(display, False);
        XImage* image = XGetImage(display, w, 0, 0, expected.getWidth(), expected.getHeight(), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        int differing = 0;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x) {
                unsigned long p = XGetPixel(image, x, y);
                CColor want = expected.getPixel(x, y);
                CColor got{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
                if (got != want) ++differing;
            }
        XDestroyImage(image);
        EXPECT_EQ(differing, 0);
    }
};
} // namespace

TEST_F(X11Host, FrameIsAChildWindowShowingExactlyTheOffscreenRender) {
    CFrame frame(CRect(0, 0, 200, 150), parentId(), nullptr);
    ASSERT_EQ(frame.getOffscreen(), nullptr) << "a real parent gives an X11 window";
    frame.addView(new Scene);
    frame.idle();

    std::vector<Window> kids = children(parent);
    ASSERT_EQ(kids.size(), 1u);
    XWindowAttributes a;
    XGetWindowAttributes(display, kids[0], &a);
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 150);
    EXPECT_EQ(a.map_state, IsViewable);

    CFrame reference(CRect(0, 0, 200, 150), nullptr, nullptr);
    reference.addView(new Scene);
    reference.idle();
    expectWindowShows(kids[0], *reference.getOffscreen());

    // Wipe the window and expose it: the next idle shows the picture again, without redrawing the view.
    auto* scene = static_cast<Scene*>(frame.getView(0));
    XClearArea(display, kids[0], 0, 0, 0, 0, True);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    frame.idle();
    expectWindowShows(kids[0], *reference.getOffscreen());
    EXPECT_EQ(scene->draws, 1);
}

namespace {
int hostErrorHandler(Display*, XErrorEvent*) { return 0; }
} // namespace

TEST_F(X11Host, OpenAndClose200TimesLeavesNothingBehind) {
    XSetErrorHandler(hostErrorHandler);
    for (int i = 0; i < 200; ++i) {
        auto* frame = new CFrame(CRect(0, 0, 200, 150), parentId(), nullptr);
        ASSERT_EQ(frame->getOffscreen(), nullptr);
        frame->addView(new Scene);
        frame->idle();
        delete frame;
    }
    EXPECT_TRUE(children(parent).empty());
    EXPECT_EQ(XSetErrorHandler(nullptr), hostErrorHandler) << "the host's error handler is back";
}

TEST_F(X11Host, NoWindowToOpenOnGivesAnOffscreenFrame) {
    CFrame frame(CRect(0, 0, 50, 50), reinterpret_cast<void*>(uintptr_t(0x3fffffe)), nullptr);
    EXPECT_NE(frame.getOffscreen(), nullptr);
}

TEST_F(X11Host, ParentDestroyedByTheHostLeavesAnInertFrame) {
    auto* frame = new CFrame(CRect(0, 0, 200, 150), parentId(), nullptr);
    auto* scene = new Scene;
    frame->addView(scene);
    frame->idle();
    XDestroyWindow(display, parent);
    XSync(display, False);
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0); // for TearDown
    frame->setDirty();
    frame->idle();
    CDrawContext* c = frame->getContext();
    EXPECT_EQ(c->getMouseButtons(), 0);
    EXPECT_FALSE(c->waitDrag());
    Chosen listener;
    auto* menu = new COptionMenu(CRect(), &listener, 0);
    menu->addEntry("a");
    frame->addView(menu);
    menu->takeFocus(c);
    EXPECT_TRUE(listener.choices.empty());
    delete frame;
}

TEST_F(X11Host, ClickAndDragFromTheUser) {
    CFrame frame(CRect(0, 0, 200, 150), parentId(), nullptr);
    auto* scene = new Scene;
    frame.addView(scene);
    frame.idle();
    Window w = children(parent).at(0);
    std::string win = " --window " + std::to_string(w) + " ";
    xdotool("keydown shift mousemove" + win + "10 12 click 3 keyup shift");
    idleUntilPressed(frame, *scene);
    ASSERT_EQ(scene->presses.size(), 1u);
    EXPECT_EQ(scene->presses[0], CPoint(10, 12));
    EXPECT_EQ(scene->pressButtons, kRButton | kShift);
    EXPECT_TRUE(scene->drags.empty());

    scene->presses.clear();
    xdotool("mousemove" + win + "20 20 mousedown 1 sleep 0.3 mousemove" + win + "60 45 sleep 0.3 mousemove" + win +
                "250 190 sleep 0.3 mouseup 1",
            true);
    idleUntilPressed(frame, *scene);
    ASSERT_EQ(scene->presses.size(), 1u);
    EXPECT_EQ(scene->pressButtons, kLButton);
    EXPECT_EQ(scene->drags, (std::vector<CPoint>{{60, 45}, {250, 190}})) << "released outside the window";
    EXPECT_EQ(frame.getContext()->getMouseButtons(), 0);
    EXPECT_TRUE(nobodyGrabs());
}

TEST_F(X11Host, WindowClosedByTheHostDuringADragLeavesNoGrab) {
    auto* frame = new CFrame(CRect(0, 0, 200, 150), parentId(), nullptr);
    auto* scene = new Scene;
    scene->remember(); // to read it after the close
    frame->addView(scene);
    frame->idle();
    std::string win = " --window " + std::to_string(children(parent).at(0)) + " ";
    scene->onDrag = [&] { delete frame; frame = nullptr; }; // the host closes the editor from its idle
    xdotool("mousemove" + win + "20 20 mousedown 1 sleep 0.3 mousemove" + win + "60 45 sleep 0.5 mousemove" + win +
                "80 45 sleep 0.3 mouseup 1",
            true);
    for (int i = 0; i < 100 && scene->presses.empty(); ++i) {
        frame->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(scene->drags.size(), 1u) << "the drag ended with the window";
    EXPECT_TRUE(children(parent).empty());
    EXPECT_TRUE(nobodyGrabs());
    scene->forget();
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // let xdotool finish
}

namespace {
// The editor's menu shape with a scene view that pops it up on a right click.
struct MenuWindow {
    Chosen listener;
    CFrame frame;
    Scene* scene = new Scene;
    COptionMenu* main = new COptionMenu(CRect(200, 150, 200, 150), &listener, 0);
    COptionMenu* types = new COptionMenu(CRect(), &listener, 11);
    explicit MenuWindow(void* parent) : frame(CRect(0, 0, 200, 150), parent, nullptr) {
        frame.addView(scene);
        frame.addView(main);
        scene->menu = main;
        types->addEntry("Usecka");
        types->addEntry("Lomena cara");
        types->addEntry("Bezeirova krivka");
        auto* points = new COptionMenu(CRect(), &listener, 10);
        points->addEntry("0");
        main->addEntry(points, "Vyber kontrolni bod");
        main->addEntry(types, "Nastav druh krivky");
        main->addEntry("Rozdel krivku");
        main->addEntry("Odeber krivku");
        frame.idle();
    }
    // The popup's width, as it sizes itself to its longest entry.
    static int32_t width(COptionMenu* menu) {
        CImageDrawContext measure(1, 1);
        int32_t w = 60;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            w = std::max(w, measure.getStringWidth(menu->getEntryText(i)) + 32);
        return w;
    }
};
// Root coordinates of entry i of a popup whose top-left is (x, y).
std::string entryAt(int32_t x, int32_t y, int32_t i) {
    return std::to_string(x + 20) + " " + std::to_string(y + 18 * i + 9);
}
} // namespace

TEST_F(X11Host, PopupMenuDrivenByTheUser) {
    MenuWindow m(parentId());
    // The parent is at the root's origin; the menu opens one pixel off the click at (30, 40).
    const int32_t x = 31, y = 41;
    const std::string click = "mousemove --window " + std::to_string(children(parent).at(0)) + " 30 40 click 3 ";
    struct Case {
        const char* what;
        std::string user;
        std::vector<std::pair<int32_t, int32_t>> choices;
    };
    const int32_t subX = x + MenuWindow::width(m.main);
    const Case cases[] = {
        {"a plain entry", "sleep 0.5 mousemove " + entryAt(x, y, 2) + " sleep 0.2 click 1", {{0, 2}}},
        {"an entry of a submenu opening beside its entry",
         "sleep 0.5 mousemove " + entryAt(x, y, 1) + " sleep 0.3 mousemove " + entryAt(subX, y + 18, 2) +
             " sleep 0.2 click 1",
         {{11, 2}}},
        {"Escape dismisses", "sleep 0.5 mousemove " + entryAt(x, y, 1) + " sleep 0.2 key Escape", {}},
        {"a click outside dismisses", "sleep 0.5 mousemove 280 190 sleep 0.2 click 1", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m.scene->presses.clear();
        m.listener.choices.clear();
        xdotool(click + k.user, true);
        idleUntilPressed(m.frame, *m.scene);
        ASSERT_EQ(m.scene->presses.size(), 1u);
        EXPECT_EQ(m.listener.choices, k.choices);
        EXPECT_EQ(popups(), 0);
        EXPECT_TRUE(nobodyGrabs());
    }
}

TEST_F(X11Host, ResizedWhileOpenTheWindowShowsTheScaledRenderAndMapsTheMouse) {
    XSetErrorHandler(hostErrorHandler);
    CFrame frame(CRect(0, 0, 200, 150), parentId(), nullptr);
    auto* scene = new Scene;
    frame.addView(scene);
    frame.idle();
    frame.setScaling(CScaling{2.0});
    frame.idle();
    // The host follows the plug-in's request: what its larger window uncovers is exposed, then shown.
    XResizeWindow(display, parent, 400, 300);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    frame.idle();
    const Window w = children(parent).at(0);
    XWindowAttributes a;
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 300);
    CFrame reference(CRect(0, 0, 200, 150), nullptr, nullptr);
    reference.setScaling(CScaling{2.0});
    reference.addView(new Scene);
    reference.idle();
    expectWindowShows(w, *reference.getOffscreen());

    const std::string win = " --window " + std::to_string(w) + " ";
    xdotool("mousemove" + win + "21 25 click 1 keydown shift click 4 keyup shift click 5");
    idleUntilPressed(frame, *scene, 2);
    EXPECT_EQ(scene->presses, (std::vector<CPoint>{{10, 12}}));
    EXPECT_EQ(scene->wheels, (std::vector<Scene::Wheel>{{{10, 12}, 1.0f, kShift}, {{10, 12}, -1.0f, 0}}));

    frame.setScaling(CScaling{1.5});
    frame.setScaling(CScaling{1.0});
    frame.idle();
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 150);
    EXPECT_TRUE(nobodyGrabs());
}
