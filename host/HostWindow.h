#pragma once
// What qvhost's editor runs share, whatever the plug-in's format: the
// top-level X11 window the editor opens in (fixed to the editor's size, as a
// DAW's is), the pace of the idle loop, and the file looped while it is open.
#include "host/HostOptions.h"

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

constexpr auto kEditorIdlePeriod = std::chrono::milliseconds(33); // about 30 idles a second
// Idles before a screenshot without --for: the editor has drawn by then,
// even in hosts' worst case of a late first expose.
constexpr int kFirstDrawIdles = 10;

class CHostWindow {
public:
    CHostWindow() = default;
    ~CHostWindow();
    CHostWindow(const CHostWindow&) = delete;
    CHostWindow& operator=(const CHostWindow&) = delete;

    // False when there is no X display.
    bool connect();
    // Creates and maps the window.
    void open(int width, int height, const std::string& title);
    // The window takes a new fixed size; false for an impossible one or before open.
    bool resize(int width, int height);
    // True once the user closed the window or it was destroyed.
    bool closed();

    Display* display = nullptr;
    Window window = 0; // 0 once destroyed
private:
    Atom deleteMessage = 0;
};

// The window's pixels as an RGB24 PNG; false with a reason (also for a
// window larger than the screen, whose pixels the server cannot read).
bool writeScreenshot(Display* display, Window window, int width, int height, const std::string& path,
                     std::string& error);

// --editor's IN.wav: its first ten minutes, interleaved, and the run's rate
// (--rate, else the file's, else 44100). False with a one-line reason.
struct SLoopSound {
    std::vector<float> samples;
    int channels = 0;
};
bool loadLoopSound(const SHostOptions& options, SLoopSound& sound, int& rate, std::string& error);
