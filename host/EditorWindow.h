#pragma once
// `qvhost PLUGIN.so --editor [--screenshot FILE.png] [--for SECONDS] [IN.wav]`:
// shows the plug-in's editor in an X11 top-level window of its own, as a
// Linux DAW does: the editor opens inside that window and is idled about 30
// times a second on this (the user-interface) thread. With IN.wav a second
// thread plays the file (its first ten minutes) through the plug-in in a loop
// at real-time pace, so meters move. --screenshot writes the window to PNG after the first draws
// (at the end of --for when given) and closes. --meters and --plot record
// what the user-interface thread sees of the parameters at each idle.
// Returns the process exit code.
#include "host/HostOptions.h"

#include <string>

struct _XDisplay; // Xlib's Display

int runEditor(const SHostOptions& options);

// The window's pixels as an RGB24 PNG; false with a reason (also for a
// window larger than the screen, whose pixels the server cannot read).
bool writeScreenshot(_XDisplay* display, unsigned long window, int width, int height, const std::string& path,
                     std::string& error);
