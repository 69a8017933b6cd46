#include "host/EditorWindow.h"
#include "host/CurveOptions.h"

#include "host/AutomationLog.h"
#include "host/AutomationRamp.h"
#include "host/Drawing.h"
#include "host/HostContext.h"
#include "host/InterruptWatch.h"
#include "host/MetersCsv.h"
#include "host/ParameterLookup.h"
#include "host/PendingFile.h"
#include "host/PrintableText.h"
#include "host/PlotWriter.h"
#include "host/PluginModule.h"
#include "host/WavFile.h"
#include "platform/vst/AEffEditor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kIdlePeriod = std::chrono::milliseconds(33); // about 30 idles a second
// Idles before a screenshot without --for: the editor has drawn by then,
// even in hosts' worst case of a late first expose.
constexpr int kFirstDrawIdles = 10;
constexpr long long kMaxLoopSeconds = 600;

int fail(const std::string& message) { return printError(message); }

// The window's pixels as an RGB24 PNG; false with a reason.
bool writeScreenshot(Display* display, Window window, int width, int height, const std::string& path,
                     std::string& error) {
    XSync(display, False);
    // The server reads a window's pixels only where it is on the screen.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    if (width > screenWidth || height > screenHeight) {
        error = "the window (" + std::to_string(width) + " x " + std::to_string(height) +
                ") is larger than the screen (" + std::to_string(screenWidth) + " x " + std::to_string(screenHeight) +
                "): no screenshot";
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) {
        error = "cannot read the window's pixels for " + path;
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0ul;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long top = mask >> shift;
        return ((pixel & mask) >> shift) * 255 / top;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint32_t rgb = (channel(p, image->red_mask) << 16) | (channel(p, image->green_mask) << 8) |
                           channel(p, image->blue_mask);
            std::memcpy(data + y * stride + 4 * x, &rgb, 4);
        }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    return writePngAndDestroy(surface, path, error);
}

class CEditorRun {
public:
    explicit CEditorRun(const SHostOptions& o) : opt(o) {}
    ~CEditorRun();
    int run();

private:
    int prepare();
    bool editorSize();
    bool resizeWindow(int newWidth, int newHeight);
    int openWindow();
    int showEditor();
    bool windowClosed();
    void record(long long idle);
    void play();

    const SHostOptions& opt;
    CHostContext host;
    CPluginModule plugin;
    Display* display = nullptr;
    Window window = 0;
    Atom deleteMessage = 0;
    int width = 0, height = 0, rate = 44100, fileChannels = 0;
    bool scaleTaken = false;
    std::vector<float> sound; // the whole input file, interleaved
    std::thread audio;
    std::atomic<bool> playing{false};
    std::atomic<long long> framesPlayed{0};
    std::atomic<float> outPeak{0.0f};
    CAutomationRamp ramp; // in seconds: before each block with a file, else before each idle
    CAutomationLog seen; // parameter changes seen at each idle
    std::vector<float> lastSeen;
    CMetersCsv csv;
    CPlotWriter plot;
    CPendingFile metersFile, plotFile;
    CCurveOptions curve{opt};
};

CEditorRun::~CEditorRun() {
    if (window) XDestroyWindow(display, window);
    if (display) XCloseDisplay(display);
}

int CEditorRun::run() {
    if (int code = prepare()) return code;
    plugin.start(static_cast<float>(rate), opt.block);
    int code = 0;
    std::string error;
    SAppliedParam applied;
    if (!curve.apply(plugin, error)) code = fail(error);
    for (const SParamRequest& request : opt.params)
        if (code == 0 && !applyParameter(plugin, request, applied, error)) code = fail(error);
    if (code == 0) code = openWindow();
    if (code == 0) {
        if (!sound.empty()) {
            playing = true;
            audio = std::thread(&CEditorRun::play, this);
        }
        code = showEditor();
        playing = false;
        if (audio.joinable()) audio.join();
    }
    plugin.stop();
    if (code == 0 && !csv.close()) code = fail("cannot complete " + opt.meters);
    if (code == 0 && !opt.plot.empty() && !plot.write(plotFile.path(), plugin.text(effGetEffectName) + " at the window", error))
        code = fail("cannot complete " + opt.plot);
    if (code == 0 && !curve.write(plugin, error)) code = fail(error);
    for (CPendingFile* file : {&metersFile, &plotFile, &curve.saveFile()})
        if (code == 0 && !file->commit(error)) code = fail(error);
    if (code == 0) {
        const float peak = outPeak.load();
        std::printf("qvhost: editor of %s, %d x %d\n", printable(plugin.text(effGetEffectName)).c_str(), width, height);
        if (opt.scale > 0)
            std::printf("  scale         %g asked, %s\n", opt.scale, scaleTaken ? "taken" : "not taken by the plug-in");
        std::printf("  audio         %lld frames (%.3f s) played at %d Hz, output peak %.2f dBFS\n", framesPlayed.load(),
                    static_cast<double>(framesPlayed.load()) / rate, rate, peak > 0 ? 20 * std::log10(peak) : -INFINITY);
        ramp.print(plugin, stdout);
        if (!opt.screenshot.empty()) std::printf("  screenshot    %s\n", printable(opt.screenshot).c_str());
    }
    plugin.close();
    return code;
}

int CEditorRun::prepare() {
    std::string error;
    if (!opt.input.empty()) {
        CWavReader reader;
        if (!reader.open(opt.input, error)) return fail(error);
        if (reader.channels() > 2)
            return fail(opt.input + " has " + std::to_string(reader.channels()) + " channels; qvhost takes mono or stereo");
        fileChannels = reader.channels();
        rate = opt.rate ? opt.rate : reader.sampleRate();
        // The loop is held in memory: at most its first ten minutes.
        const long long frames = std::min<long long>(reader.frames(), kMaxLoopSeconds * reader.sampleRate());
        sound.resize(static_cast<size_t>(frames) * fileChannels);
        if (reader.read(sound.data(), frames) != frames)
            return fail("cannot read " + opt.input + ": " + reader.lastError());
        if (sound.empty()) return fail(opt.input + " holds no audio");
    } else if (opt.rate) {
        rate = opt.rate;
    }
    if (rate < kMinRate || rate > kMaxRate)
        return fail(opt.input + " has a sample rate of " + std::to_string(rate) + " Hz; give --rate 8000 to 384000");
    host.sampleRate = static_cast<float>(rate);
    host.blockSize = opt.block;
    display = XOpenDisplay(nullptr);
    if (!display) return fail("cannot open the X display (is DISPLAY set?)");
    if (!plugin.load(opt.plugin, CHostContext::callback, error)) return fail(error);
    AEffect* e = plugin.effect();
    host.attach(e);
    if (!(e->flags & effFlagsHasEditor)) return fail("plug-in " + opt.plugin + " has no editor");
    if (!sound.empty() && (!(e->flags & effFlagsCanReplacing) || !e->processReplacing))
        return fail("plug-in " + opt.plugin + " cannot processReplacing (32-bit float)");
    std::vector<SAutomationLane> lanes = opt.automations;
    if (!CAutomationRamp::resolve(lanes, plugin, error)) return fail(error);
    // Over --for or the file, whichever is shorter.
    const double fileSeconds = sound.empty() ? 0.0 : static_cast<double>(sound.size() / fileChannels) / rate;
    const double seconds = sound.empty()          ? opt.forSeconds
                           : opt.forSeconds > 0 ? std::min(opt.forSeconds, fileSeconds)
                                                : fileSeconds;
    ramp = CAutomationRamp(lanes, seconds);
    if (!opt.meters.empty() && (!metersFile.create(opt.meters, error) || !csv.open(metersFile.path())))
        return fail(error.empty() ? "cannot write " + opt.meters : error);
    if (!opt.plot.empty() && !plotFile.create(opt.plot, error)) return fail(error);
    if (!curve.prepare(plugin, error)) return fail(error);
    seen.resize(e->numParams);
    lastSeen.assign(e->numParams, NAN);
    return 0;
}

// The editor's size, or false while the plug-in does not know it.
bool CEditorRun::editorSize() {
    ERect* r = nullptr;
    plugin.dispatch(effEditGetRect, 0, 0, &r);
    if (!r || r->right - r->left <= 0 || r->bottom - r->top <= 0) return false;
    width = r->right - r->left;
    height = r->bottom - r->top;
    return true;
}

// The plug-in's audioMasterSizeWindow: the window follows, as a DAW's does.
bool CEditorRun::resizeWindow(int newWidth, int newHeight) {
    if (!window || newWidth <= 0 || newHeight <= 0 || newWidth > 16384 || newHeight > 16384) return false;
    width = newWidth;
    height = newHeight;
    XSizeHints* hints = XAllocSizeHints(); // the editor has a fixed size
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    XResizeWindow(display, window, width, height);
    XSync(display, False);
    return true;
}

int CEditorRun::openWindow() {
    // The content-scale request goes before the size is asked: the editor
    // then reports and opens at its scaled size.
    if (opt.scale > 0)
        scaleTaken = plugin.dispatch(effVendorSpecific, kVstContentScaleIndex, kVstContentScaleValue, nullptr,
                                     static_cast<float>(opt.scale)) != 0;
    // Some plug-ins know their size only once the editor is open: they get a
    // provisional window, resized after the open.
    const bool sized = editorSize();
    if (!sized) width = 640, height = 480;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                 WhitePixel(display, DefaultScreen(display)));
    const std::string title = "qvhost - " + plugin.text(effGetEffectName);
    XStoreName(display, window, title.c_str());
    deleteMessage = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteMessage, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    host.sizeWindow = [this](int w, int h) { return resizeWindow(w, h); };
    plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(window));
    if (!sized && !editorSize()) return fail("plug-in " + opt.plugin + " reports no editor size");
    resizeWindow(width, height);
    return 0;
}

bool CEditorRun::windowClosed() {
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteMessage) return true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
            window = 0;
            return true;
        }
    }
    return false;
}

// The parameters that changed since the last idle, as a host's automation lane sees them.
void CEditorRun::record(long long idle) {
    if (!csv.isOpen() && opt.plot.empty()) return;
    AEffect* e = plugin.effect();
    seen.startBlock();
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        const float v = e->getParameter(e, i);
        if (std::memcmp(&v, &lastSeen[i], sizeof v) != 0) seen.record(i, v);
        lastSeen[i] = v;
    }
    const long long frames = framesPlayed.load();
    if (csv.isOpen()) csv.writeBlock(idle, frames, seen, plugin);
    if (!opt.plot.empty()) plot.addBlock(static_cast<double>(frames) / rate, seen, plugin);
}

int CEditorRun::showEditor() {
    const auto start = Clock::now();
    const bool timed = opt.forSeconds > 0;
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opt.forSeconds));
    auto next = start;
    int code = 0;
    const CInterruptWatch interrupt;  // Ctrl-C closes the window as its close button would
    for (long long idle = 0;; ++idle) {
        if (windowClosed() || interrupt.requested()) break;
        const auto now = Clock::now();
        const bool done = timed ? now >= end : !opt.screenshot.empty() && idle + 1 >= kFirstDrawIdles;
        // The lane reaches its end value by the last idle.
        if (sound.empty()) ramp.apply(plugin.effect(), std::chrono::duration<double>(now - start).count());
        plugin.dispatch(effEditIdle);
        record(idle);
        if (done) {
            std::string error;
            if (!opt.screenshot.empty() && !writeScreenshot(display, window, width, height, opt.screenshot, error))
                code = fail(error);
            break;
        }
        next += kIdlePeriod;
        std::this_thread::sleep_until(next);
    }
    plugin.dispatch(effEditClose); // also after the window was destroyed: the editor lets its frame go
    host.sizeWindow = nullptr;
    return code;
}

// The audio thread: the file in a loop, block by block, at real-time pace.
void CEditorRun::play() {
    AEffect* e = plugin.effect();
    const long long frames = static_cast<long long>(sound.size()) / fileChannels;
    std::vector<std::vector<float>> in(e->numInputs, std::vector<float>(opt.block));
    std::vector<std::vector<float>> out(e->numOutputs, std::vector<float>(opt.block));
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in) inPtr.push_back(c.data());
    for (auto& c : out) outPtr.push_back(c.data());
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(opt.block) / rate));
    auto next = Clock::now();
    long long position = 0;
    float peak = 0.0f;
    while (playing.load(std::memory_order_relaxed)) {
        ramp.apply(e, static_cast<double>(framesPlayed.load(std::memory_order_relaxed)) / rate);
        for (int i = 0; i < opt.block; ++i, position = (position + 1) % frames)
            for (int c = 0; c < e->numInputs; ++c)
                in[c][i] = c < 2 ? sound[position * fileChannels + std::min(c, fileChannels - 1)] : 0.0f;
        e->processReplacing(e, inPtr.data(), outPtr.data(), opt.block);
        for (int c = 0; c < std::min(e->numOutputs, 2); ++c)
            for (float x : out[c]) peak = std::max(peak, std::fabs(x));
        outPeak.store(peak, std::memory_order_relaxed);
        framesPlayed.fetch_add(opt.block, std::memory_order_relaxed);
        next += blockTime;
        std::this_thread::sleep_until(next);
    }
}

} // namespace

int runEditor(const SHostOptions& options) {
    CEditorRun run(options);
    return run.run();
}
