#include "platform/clap/ClapGui.h"

#include <algorithm>

#include "platform/clap/ClapPlugin.h"
#include "platform/vst/AEffEditor.h"

namespace {

// The editor's idle rate, which also paces its meters.
constexpr uint32_t kIdlePeriodMs = 30;

// A stale window id from the host must not end the process, as Xlib's
// default handler would: errors of the calls inside are ignored.
class CIgnoredXErrors {
public:
    explicit CIgnoredXErrors(Display* display) : display(display) { previous = XSetErrorHandler(ignore); }
    ~CIgnoredXErrors()
    {
        XSync(display, False);
        XSetErrorHandler(previous);
    }

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }
    Display* display;
    XErrorHandler previous;
};

} // namespace

std::vector<Window> CClapGui::childrenOf(Window window)
{
    CIgnoredXErrors guard(display);
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        found.assign(children, children + count);
    if (children)
        XFree(children);
    return found;
}

CClapGui* CClapGui::create(CClapPlugin& plugin)
{
    const auto* timers = plugin.hostExtension<clap_host_timer_support_t>(kClapExtTimerSupport);
    if (!timers || !timers->register_timer || !timers->unregister_timer)
        return nullptr;
    return new CClapGui(plugin, timers);
}

CClapGui::CClapGui(CClapPlugin& plugin, const clap_host_timer_support_t* timers) : plugin(plugin), timers(timers)
{
    fds = plugin.hostExtension<clap_host_posix_fd_support_t>(kClapExtPosixFdSupport);
    if (fds && (!fds->register_fd || !fds->unregister_fd))
        fds = nullptr;
    hostGui = plugin.hostExtension<clap_host_gui_t>(kClapExtGui);
}

CClapGui::~CClapGui()
{
    if (editorOpen)
        plugin.editorCall(effEditClose);
    if (timer != kClapInvalidId)
        timers->unregister_timer(plugin.host(), timer);
    if (watchedFd >= 0)
        fds->unregister_fd(plugin.host(), watchedFd);
    if (display)
        XCloseDisplay(display);
}

bool CClapGui::setScale(double scale)
{
    return plugin.editorCall(effVendorSpecific, kVstContentScaleIndex, kVstContentScaleValue, nullptr, float(scale)) == 1;
}

bool CClapGui::size(uint32_t& width, uint32_t& height)
{
    ERect* rect = nullptr;
    plugin.editorCall(effEditGetRect, 0, 0, &rect);
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return false;
    width = uint32_t(rect->right - rect->left);
    height = uint32_t(rect->bottom - rect->top);
    return true;
}

bool CClapGui::setParent(unsigned long parent)
{
    if (editorOpen || !parent)
        return false;
    if (!display)
        display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    if (!timers->register_timer(plugin.host(), kIdlePeriodMs, &timer)) {
        timer = kClapInvalidId;
        return false;
    }
    const std::vector<Window> before = childrenOf(Window(parent));
    plugin.editorCall(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent)));
    editorOpen = true;
    watchEditorWindow(Window(parent), before);
    return true;
}

// Our connection asks for the editor window's events too (a press stays the
// editor's alone, X gives it to one client only): each one wakes the host's
// watch, which idles the editor at once.
void CClapGui::watchEditorWindow(Window parent, const std::vector<Window>& before)
{
    if (!fds)
        return;
    {
        CIgnoredXErrors guard(display);
        for (Window child : childrenOf(parent))
            if (std::find(before.begin(), before.end(), child) == before.end())
                XSelectInput(display, child, ExposureMask | PointerMotionMask | ButtonReleaseMask | StructureNotifyMask);
    }
    const int fd = ConnectionNumber(display);
    if (fds->register_fd(plugin.host(), fd, kClapPosixFdRead))
        watchedFd = fd;
}

void CClapGui::onTimer(clap_id id)
{
    if (id == timer)
        idle();
}

void CClapGui::onFd(int fd)
{
    if (fd != watchedFd)
        return;
    // What woke us only says that the editor has events of its own to handle.
    XEvent event;
    while (XPending(display))
        XNextEvent(display, &event);
    idle();
}

void CClapGui::idle()
{
    if (editorOpen)
        plugin.editorCall(effEditIdle);
}

bool CClapGui::resized(uint32_t width, uint32_t height)
{
    return hostGui && hostGui->request_resize && hostGui->request_resize(plugin.host(), width, height);
}
