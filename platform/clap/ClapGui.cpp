#include "platform/clap/ClapGui.h"

#include "platform/clap/ClapPlugin.h"
#include "platform/vst/AEffEditor.h"

namespace {

// The editor's idle rate, which also paces its meters.
constexpr uint32_t kIdlePeriodMs = 30;

} // namespace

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
    // The watch ends before the editor closes the connection it watches.
    if (watchedFd >= 0)
        fds->unregister_fd(plugin.host(), watchedFd);
    if (timer != kClapInvalidId)
        timers->unregister_timer(plugin.host(), timer);
    if (editorOpen)
        plugin.editorCall(effEditClose);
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
    if (!timers->register_timer(plugin.host(), kIdlePeriodMs, &timer)) {
        timer = kClapInvalidId;
        return false;
    }
    plugin.editorCall(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent)));
    editorOpen = true;
    watchEditorEvents();
    return true;
}

// Each of the editor's X events wakes the host's watch, which idles the
// editor at once; the timer idles it in any case.
void CClapGui::watchEditorEvents()
{
    if (!fds)
        return;
    const int fd = int(plugin.editorCall(effVendorSpecific, kVstEditorEventsIndex, kVstEditorEventsValue)) - 1;
    if (fd >= 0 && fds->register_fd(plugin.host(), fd, kClapPosixFdRead))
        watchedFd = fd;
}

void CClapGui::onTimer(clap_id id)
{
    if (id == timer)
        idle();
}

void CClapGui::onFd(int fd)
{
    if (fd == watchedFd)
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
