#include "host/EditorWindow.h"
#include "host/CurveOptions.h"

#include "host/AutomationLog.h"
#include "host/AutomationRamp.h"
#include "host/Drawing.h"
#include "host/HostContext.h"
#include "host/HostWindow.h"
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

int fail(const std::string& message) { return printError(message); }

class CEditorRun {
public:
    explicit CEditorRun(const SHostOptions& o) : opt(o) {}
    int run();

private:
    int prepare();
    bool editorSize();
    bool resizeWindow(int newWidth, int newHeight);
    int openWindow();
    int showEditor();
    void record(long long idle);
    void play();

    const SHostOptions& opt;
    CHostContext host;
    CPluginModule plugin;
    CHostWindow frame;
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

int CEditorRun::run() {
    if (int code = prepare()) return code;
    plugin.start(static_cast<float>(rate), opt.block);
    int code = 0;
    std::string error;
    SAppliedParam applied;
    if (!curve.apply(plugin, error) || !ramp.lookUpUnits(plugin, error)) code = fail(error);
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
    SLoopSound loop;
    if (!loadLoopSound(opt, loop, rate, error)) return fail(error);
    sound = std::move(loop.samples);
    fileChannels = loop.channels;
    host.sampleRate = static_cast<float>(rate);
    host.blockSize = opt.block;
    if (!frame.connect()) return fail("cannot open the X display (is DISPLAY set?)");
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
    if (!frame.resize(newWidth, newHeight)) return false;
    width = newWidth;
    height = newHeight;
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
    frame.open(width, height, "qvhost - " + plugin.text(effGetEffectName));
    host.sizeWindow = [this](int w, int h) { return resizeWindow(w, h); };
    plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(frame.window));
    if (!sized && !editorSize()) return fail("plug-in " + opt.plugin + " reports no editor size");
    resizeWindow(width, height);
    return 0;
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
        if (frame.closed() || interrupt.requested()) break;
        const auto now = Clock::now();
        const bool done = timed ? now >= end : !opt.screenshot.empty() && idle + 1 >= kFirstDrawIdles;
        // The lane reaches its end value by the last idle.
        if (sound.empty()) ramp.apply(plugin.effect(), std::chrono::duration<double>(now - start).count());
        plugin.dispatch(effEditIdle);
        record(idle);
        if (done) {
            std::string error;
            if (!opt.screenshot.empty() && !writeScreenshot(frame.display, frame.window, width, height, opt.screenshot, error))
                code = fail(error);
            break;
        }
        next += kEditorIdlePeriod;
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
