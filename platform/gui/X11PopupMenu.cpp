#include "platform/gui/X11PopupMenu.h"
#include "platform/gui/ImageDrawContext.h"
#include "platform/gui/OptionMenu.h"
#include "platform/gui/X11Window.h"
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace VSTGUI {

namespace {
constexpr int32_t kItemHeight = 18;
constexpr int32_t kTextInset = 8;
constexpr int32_t kArrowWidth = 16;
constexpr CColor kHighlight{0, 90, 200, 255};

// One open menu: an override-redirect window at rect (root coordinates,
// device pixels), drawn in window pixels of width x height at the scale.
struct Level {
    COptionMenu* menu;
    CScaling scaling;
    CRect rect;
    int32_t width = 0, height = 0;
    Window window = 0;
    std::unique_ptr<CImageDrawContext> image;
    int32_t highlight = -1;

    int32_t itemAt(CPoint p) const {
        return rect.pointInside(p) ? scaling.toDesign(p.v - rect.top) / kItemHeight : -1;
    }
};

class Popup {
public:
    Popup(CX11Window& owner)
        : owner(owner), display(owner.getDisplay()), root(DefaultRootWindow(display)), scaling(owner.getScaling()) {}
    ~Popup() {
        // Every way out passes here: no grab and no window stays behind.
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        closeFrom(0);
        XSync(display, False);
    }

    bool run(COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex);

private:
    void open(COptionMenu* menu, int32_t x, int32_t y);
    void closeFrom(size_t depth);
    void paint(Level& level);
    bool grab();
    int32_t levelAt(CPoint p) const;
    void hover(CPoint p);

    CX11Window& owner;
    Display* display;
    Window root;
    const CScaling scaling; // the owner's: the menu is drawn at the editor's scale
    std::vector<std::unique_ptr<Level>> levels;
};

void Popup::open(COptionMenu* menu, int32_t x, int32_t y) {
    auto level = std::make_unique<Level>();
    level->menu = menu;
    level->scaling = scaling;
    CImageDrawContext measure(1, 1);
    int32_t width = 60;
    for (int32_t i = 0; i < menu->getNbEntries(); ++i)
        width = std::max(width, measure.getStringWidth(menu->getEntryText(i)) + 2 * kTextInset + kArrowWidth);
    level->width = width;
    level->height = std::max(1, menu->getNbEntries()) * kItemHeight;
    level->image = std::make_unique<CImageDrawContext>(level->width, level->height, scaling);
    width = level->image->getWidth();
    int32_t height = level->image->getHeight();
    // Stay on the screen: shift left or up where the menu would leave it.
    int32_t screenW = DisplayWidth(display, DefaultScreen(display));
    int32_t screenH = DisplayHeight(display, DefaultScreen(display));
    x = std::max(0, std::min(x, screenW - width));
    y = std::max(0, std::min(y, screenH - height));
    level->rect = CRect(x, y, x + width, y + height);

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    attributes.event_mask = ExposureMask;
    level->window = XCreateWindow(display, root, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, level->window);
    levels.push_back(std::move(level));
    paint(*levels.back());
}

void Popup::closeFrom(size_t depth) {
    while (levels.size() > depth) {
        Level& level = *levels.back();
        XDestroyWindow(display, level.window);
        levels.pop_back();
    }
}

void Popup::paint(Level& level) {
    CImageDrawContext& c = *level.image;
    int32_t width = level.width;
    c.setFillColor(kWhiteCColor);
    c.fillRect(CRect(-1, -1, width, level.height));
    c.setFont(kNormalFont, 12, kNormalFace);
    for (int32_t i = 0; i < level.menu->getNbEntries(); ++i) {
        CRect item(0, i * kItemHeight, width, (i + 1) * kItemHeight);
        if (i == level.highlight) {
            c.setFillColor(kHighlight);
            c.fillRect(CRect(item.left - 1, item.top - 1, item.right, item.bottom));
        }
        c.setFontColor(i == level.highlight ? kWhiteCColor : kBlackCColor);
        const char* text = level.menu->getEntryText(i);
        int32_t textWidth = c.getStringWidth(text);
        c.drawString(text, CRect(kTextInset, item.top, kTextInset + textWidth, item.bottom));
        if (level.menu->getSubMenu(i))
            c.drawString(">", CRect(width - kArrowWidth, item.top, width - kTextInset / 2, item.bottom));
    }
    c.setFrameColor(kBlackCColor);
    c.drawRect(CRect(0, 0, width, level.height));
    int screen = DefaultScreen(display);
    owner.blit(level.window, DefaultGC(display, screen), DefaultVisual(display, screen), DefaultDepth(display, screen),
               c.getSurface(), CRect(0, 0, c.getWidth(), c.getHeight()));
    XFlush(display);
}

bool Popup::grab() {
    // Another client may hold a grab for a moment: try for half a second.
    const unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (XGrabPointer(display, levels[0]->window, True, mask, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime) == GrabSuccess) {
            XGrabKeyboard(display, levels[0]->window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int32_t Popup::levelAt(CPoint p) const {
    for (int32_t i = static_cast<int32_t>(levels.size()) - 1; i >= 0; --i)
        if (levels[i]->rect.pointInside(p)) return i;
    return -1;
}

void Popup::hover(CPoint p) {
    int32_t depth = levelAt(p);
    if (depth < 0) return;
    Level& level = *levels[depth];
    int32_t item = level.itemAt(p);
    if (item != level.highlight) {
        level.highlight = item;
        paint(level);
        closeFrom(depth + 1);
        if (COptionMenu* sub = level.menu->getSubMenu(item)) {
            // Beside the entry, on the left when there is no room on the right.
            int32_t x = level.rect.right;
            int32_t subWidth = 0;
            CImageDrawContext measure(1, 1);
            for (int32_t i = 0; i < sub->getNbEntries(); ++i)
                subWidth = std::max(subWidth, measure.getStringWidth(sub->getEntryText(i)) + 2 * kTextInset + kArrowWidth);
            subWidth = scaling.toDevice(subWidth);
            if (x + subWidth > DisplayWidth(display, DefaultScreen(display))) x = level.rect.left - subWidth;
            open(sub, x, level.rect.top + scaling.toDevice(item * kItemHeight));
        }
    }
}

bool Popup::run(COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex) {
    int x = 0, y = 0;
    Window child;
    const CPoint device = scaling.toDevice(where);
    XTranslateCoordinates(display, owner.getWindow(), root, device.h, device.v, &x, &y, &child);
    // One pixel off the pointer, so that the release of the opening click
    // lands on no entry.
    open(menu, x + 1, y + 1);
    if (!grab()) return false;
    for (;;) {
        if (owner.isLost()) return false;
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        CPoint at(event.xbutton.x_root, event.xbutton.y_root);
        switch (event.type) {
        case Expose:
            for (auto& level : levels)
                if (level->window == event.xexpose.window) paint(*level);
            break;
        case MotionNotify:
            hover(CPoint(event.xmotion.x_root, event.xmotion.y_root));
            break;
        case ButtonPress:
            if (levelAt(at) < 0) return false; // a click outside dismisses
            hover(at);
            break;
        case ButtonRelease: {
            int32_t depth = levelAt(at);
            if (depth < 0) break;
            Level& level = *levels[depth];
            int32_t item = level.itemAt(at);
            if (item >= 0 && item < level.menu->getNbEntries() && !level.menu->getSubMenu(item)) {
                chosenMenu = level.menu;
                chosenIndex = item;
                return true;
            }
            break;
        }
        case KeyPress:
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape) return false;
            break;
        default: {
            CPoint unused;
            int32_t none;
            float noWheel;
            owner.handleEvent(event, unused, none, noWheel); // exposes of the editor window
        }
        }
    }
}
} // namespace

bool CX11PopupMenu::run(CX11Window& owner, COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu,
                        int32_t& chosenIndex) {
    Popup popup(owner);
    return popup.run(menu, where, chosenMenu, chosenIndex);
}

} // namespace VSTGUI
