#pragma once
// The effect's own editor as an embedded CLAP X11 gui: the editor opens in
// the host's window and runs on the host's main thread, idled by a timer the
// host runs and woken by the host's watch of the editor's X connection, whose
// descriptor the editor tells. No thread of our own. The size is the
// editor's, fixed at a scale; a new scale resizes the open editor and asks
// the host to follow.
#include <cstdint>

#include "platform/clap/ClapExtensions.h"

class CClapPlugin;

class CClapGui {
public:
    // Null unless the host runs timers for us.
    static CClapGui* create(CClapPlugin& plugin);
    ~CClapGui(); // closes the editor and stops the timer and the watch
    CClapGui(const CClapGui&) = delete;
    CClapGui& operator=(const CClapGui&) = delete;

    bool setScale(double scale);
    bool size(uint32_t& width, uint32_t& height);
    bool setParent(unsigned long parent);
    void onTimer(clap_id id);
    void onFd(int fd);
    // The editor took another size (a new scale) while open.
    bool resized(uint32_t width, uint32_t height);

private:
    CClapGui(CClapPlugin& plugin, const clap_host_timer_support_t* timers);
    void idle();
    void watchEditorEvents();

    CClapPlugin& plugin;
    const clap_host_timer_support_t* timers;
    const clap_host_posix_fd_support_t* fds = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    bool editorOpen = false;
    clap_id timer = kClapInvalidId;
    int watchedFd = -1;
};
