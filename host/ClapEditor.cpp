// `qvhost PLUGIN.clap --editor ...`: the plug-in's gui embedded in an X11
// window of ours, run on this (the main) thread: its timers fired at their
// periods, its watched descriptors served when readable, its main-thread
// callbacks run, about 30 times a second. With IN.wav a second thread plays
// the file through the plug-in in a loop at real-time pace. The same
// options and lines as the VST editor run.
#include "host/AutomationLog.h"
#include "host/ClapCurveOptions.h"
#include "host/ClapModule.h"
#include "host/ClapParameterLookup.h"
#include "host/ClapRun.h"
#include "host/ClapRunParts.h"
#include "host/HostWindow.h"
#include "host/InterruptWatch.h"
#include "host/MetersCsv.h"
#include "host/PendingFile.h"
#include "host/PrintableText.h"
#include "host/PlotWriter.h"

#include <poll.h>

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

// One editor run, from loading the plug-in to the printed summary. The main thread owns the window
// and the gui. With an input file, play runs on a second thread; apart from calls into the
// plug-in, the two communicate through the atomics playing, framesPlayed and outPeak. sound, ports
// and rate are filled before that thread starts and are only read while it runs.
class CClapEditorRun {
public:
    explicit CClapEditorRun(const SHostOptions& o) : opt(o) {}
    ~CClapEditorRun();
    int run();

private:
    int prepare();
    int openWindow();
    bool resizeWindow(uint32_t newWidth, uint32_t newHeight);
    int showEditor();
    void serve(Clock::time_point now);
    void record(long long idle);
    void play();

    const SHostOptions& opt;
    CClapModule plugin;
    CHostWindow frame;
    uint32_t width = 0, height = 0;
    int rate = 44100, fileChannels = 0;
    bool guiCreated = false, scaleTaken = false;
    SClapPorts ports;
    std::vector<float> sound; // the whole input file, interleaved
    std::thread audio;
    std::atomic<bool> playing{false};
    std::atomic<long long> framesPlayed{0};
    std::atomic<float> outPeak{0.0f};
    CClapLanes lanes; // in seconds
    std::vector<Clock::time_point> timerDue; // by the place in plugin.timers
    CAutomationLog seen;
    std::vector<double> lastSeen;
    CMetersCsv csv;
    CPlotWriter plot;
    CPendingFile metersFile, plotFile;
    CClapCurveOptions curve{opt};
};

// run clears guiCreated once it has destroyed the gui, so this acts only if run was left earlier,
// and the gui is not destroyed twice.
CClapEditorRun::~CClapEditorRun() {
    if (guiCreated) plugin.gui()->destroy(plugin.record()); // before its window goes
}

// Once the plug-in is active, the first failure is kept in code and the remaining steps are
// skipped, but the shutdown in the middle runs in either case.
int CClapEditorRun::run() {
    if (int code = prepare()) return code;
    std::string error;
    if (!plugin.activate(rate, uint32_t(opt.block), error)) return clapFail("plug-in " + opt.plugin + " " + error);
    // The curve or preset is set before the parameters, so a parameter given by the user overrides
    // the preset's value.
    int code = curve.apply(plugin, error) ? 0 : clapFail(error);
    SAppliedParam applied;
    for (const SParamRequest& request : opt.params) {
        SClapValue value{};
        std::vector<SClapValue> ignored;
        if (code == 0 && !resolveClapParameter(plugin, request, value, applied, error)) code = clapFail(error);
        // Flushed one at a time, so each request is resolved against a plug-in that already has
        // the earlier ones.
        if (code == 0) plugin.flush({value}, ignored);
    }
    if (code == 0 && !sound.empty() && !plugin.startProcessing())
        code = clapFail("plug-in " + opt.plugin + " refused to start processing");
    if (code == 0) code = openWindow();
    if (code == 0) {
        if (!sound.empty()) {
            // Set before the thread starts, because play ends as soon as it reads false.
            playing = true;
            audio = std::thread(&CClapEditorRun::play, this);
        }
        code = showEditor();
        // The thread must have ended before the gui is destroyed and the plug-in stopped, since it
        // calls process and reads sound until then.
        playing = false;
        if (audio.joinable()) audio.join();
    }
    if (guiCreated) plugin.gui()->destroy(plugin.record());
    guiCreated = false;
    // The callback holds a pointer to this object and would resize the window, so it is removed
    // before the plug-in is stopped.
    plugin.requestResize = nullptr;
    plugin.stop();
    const std::string name = plugin.name();
    // All the outputs are completed before the first one is committed, so a failed write leaves
    // none of the three files committed.
    if (code == 0 && !csv.close()) code = clapFail("cannot complete " + opt.meters);
    if (code == 0 && !opt.plot.empty() && !plot.write(plotFile.path(), name + " at the window", error))
        code = clapFail("cannot complete " + opt.plot);
    if (code == 0 && !curve.write(plugin, error)) code = clapFail(error);
    for (CPendingFile* file : {&metersFile, &plotFile, &curve.saveFile()})
        if (code == 0 && !file->commit(error)) code = clapFail(error);
    if (code == 0) {
        const float peak = outPeak.load();
        std::printf("qvhost: editor of %s, %u x %u\n", printable(name).c_str(), width, height);
        if (opt.scale > 0)
            std::printf("  scale         %g asked, %s\n", opt.scale, scaleTaken ? "taken" : "not taken by the plug-in");
        // 88200 frames at 44100 Hz print as 2.000 s, and a peak of 0.5 as -6.02 dBFS. Silence is
        // given as minus infinity without taking a logarithm of 0.
        std::printf("  audio         %lld frames (%.3f s) played at %d Hz, output peak %.2f dBFS\n", framesPlayed.load(),
                    static_cast<double>(framesPlayed.load()) / rate, rate, peak > 0 ? 20 * std::log10(peak) : -INFINITY);
        for (const CClapLanes::SLane& l : lanes.lanes())
            std::printf("  automated     %u %s from %g to %g\n", l.parameter->id, printable(l.parameter->name).c_str(), l.lane.from,
                        l.lane.to);
        if (!opt.screenshot.empty()) std::printf("  screenshot    %s\n", printable(opt.screenshot).c_str());
    }
    return code;
}

int CClapEditorRun::prepare() {
    std::string error;
    SLoopSound loop;
    if (!loadLoopSound(opt, loop, rate, error)) return clapFail(error);
    sound = std::move(loop.samples);
    fileChannels = loop.channels;
    if (!frame.connect()) return clapFail("cannot open the X display (is DISPLAY set?)");
    if (!plugin.load(opt.plugin, error)) return clapFail(error);
    const clap_plugin_gui_t* gui = plugin.gui();
    // The last argument asks about a floating window; false asks for an embedded one, which is
    // what openWindow creates.
    if (!gui || !gui->is_api_supported || !gui->is_api_supported(plugin.record(), kClapWindowApiX11, false))
        return clapFail("plug-in " + opt.plugin + " has no editor (an embedded X11 gui)");
    if (!sound.empty() && !chooseClapPorts(plugin, opt.plugin, fileChannels, 0, ports, error)) return clapFail(error);
    // sound counts samples over all channels, so the division by the channels comes first: 88200
    // stereo samples are 44100 frames, one second at 44100 Hz.
    const double fileSeconds = sound.empty() ? 0.0 : static_cast<double>(sound.size() / fileChannels) / rate;
    // The time the lanes span: with a file of 10 s and a limit of 4 s it is 4, with a limit of 30
    // s it is 10, although the file goes on looping.
    const double seconds = sound.empty()          ? opt.forSeconds
                           : opt.forSeconds > 0 ? std::min(opt.forSeconds, fileSeconds)
                                                : fileSeconds;
    if (!lanes.resolve(plugin, opt.automations, seconds, error)) return clapFail(error);
    // csv.open gives no reason of its own, so an empty error text means that it was the one to
    // fail.
    if (!opt.meters.empty() && (!metersFile.create(opt.meters, error) || !csv.open(metersFile.path())))
        return clapFail(error.empty() ? "cannot write " + opt.meters : error);
    if (!opt.plot.empty() && !plotFile.create(opt.plot, error)) return clapFail(error);
    if (!curve.prepare(plugin, error)) return clapFail(error);
    seen.resize(int32_t(plugin.parameters().size()));
    // NaN stands for "not seen yet", so the first idle records the parameters' starting values.
    lastSeen.assign(plugin.parameters().size(), NAN);
    return 0;
}

// The gui's request for another size: the window follows, as a DAW's does.
bool CClapEditorRun::resizeWindow(uint32_t newWidth, uint32_t newHeight) {
    // The limit also keeps both sizes within int for the casts. width and height change only after
    // the window has followed, so they hold its real size for the screenshot and the summary.
    if (newWidth > 16384 || newHeight > 16384 || !frame.resize(int(newWidth), int(newHeight))) return false;
    width = newWidth;
    height = newHeight;
    return true;
}

int CClapEditorRun::openWindow() {
    const clap_plugin_gui_t* gui = plugin.gui();
    if (!gui->create(plugin.record(), kClapWindowApiX11, false))
        return clapFail("plug-in " + opt.plugin + " refused to create its editor");
    // Set at once, so a failure in any later step still leads to the gui being destroyed.
    guiCreated = true;
    // The scale goes before the size is asked: the editor then reports its scaled size.
    if (opt.scale > 0) scaleTaken = gui->set_scale(plugin.record(), opt.scale);
    if (!gui->get_size(plugin.record(), &width, &height) || width == 0 || height == 0)
        return clapFail("plug-in " + opt.plugin + " reports no editor size");
    if (width > 16384 || height > 16384) return clapFail("plug-in " + opt.plugin + " reports an impossible editor size");
    frame.open(int(width), int(height), "qvhost - " + plugin.name());
    // In place before the gui gets its parent and is shown, as it may ask for another size during
    // those calls.
    plugin.requestResize = [this](uint32_t w, uint32_t h) { return resizeWindow(w, h); };
    clap_window_t parent{};
    parent.api = kClapWindowApiX11;
    parent.x11 = frame.window;
    if (!gui->set_parent(plugin.record(), &parent)) return clapFail("plug-in " + opt.plugin + " refused our window");
    gui->show(plugin.record());
    // Uses the members and not the size first reported, as a request in the meantime may have
    // changed them.
    resizeWindow(width, height);
    return 0;
}

// The plug-in's timers that are due, its descriptors that are readable, its callbacks.
void CClapEditorRun::serve(Clock::time_point now) {
    const std::vector<CClapModule::STimer> timers = plugin.timers; // a timer may unregister itself
    // New places start as due now, so a newly registered timer fires in this same call. The resize
    // also cuts the list when timers have gone.
    timerDue.resize(timers.size(), now);
    for (size_t i = 0; i < timers.size(); ++i)
        if (now >= timerDue[i]) {
            // Counted from now and not from the missed time, so a late idle causes one firing and
            // no burst. A timer with a period shorter than the idle's fires once per idle.
            timerDue[i] = now + std::chrono::milliseconds(timers[i].periodMs);
            plugin.fireTimer(timers[i].id);
        }
    // A list of its own, since a handler may change plugin.fds while the results are being walked
    // through.
    std::vector<pollfd> watched;
    for (int fd : plugin.fds) watched.push_back({fd, POLLIN, 0});
    // The timeout of 0 makes poll return at once. A descriptor that hung up with data still to
    // read is reported as readable and as failed together.
    if (!watched.empty() && poll(watched.data(), watched.size(), 0) > 0)
        for (const pollfd& w : watched)
            if (w.revents)
                plugin.fdReady(w.fd, (w.revents & POLLIN ? uint32_t(kClapPosixFdRead) : 0u) |
                                         (w.revents & (POLLERR | POLLHUP) ? uint32_t(kClapPosixFdError) : 0u));
    plugin.runCallbacks();
    // While no file plays, what the plug-in has for the host goes out through a flush.
    std::vector<SClapValue> ignored;
    // With a file playing the request is not even taken, because the test stops at sound.empty();
    // process on the audio thread carries the events then.
    if (sound.empty() && plugin.takeFlushRequest()) plugin.flush({}, ignored);
}

// The parameters whose values changed since the last idle, as a host's automation lane sees them.
void CClapEditorRun::record(long long idle) {
    if (!csv.isOpen() && opt.plot.empty()) return;
    const auto& list = plugin.parameters();
    // Each idle counts as one block of the log, so the touched list holds just the parameters that
    // changed since the previous idle.
    seen.startBlock();
    for (size_t i = 0; i < list.size(); ++i) {
        const double v = plugin.value(list[i].id);
        // Compares the bits, because NaN is unequal to itself and a parameter stuck at NaN would
        // otherwise count as changed at every idle.
        if (std::memcmp(&v, &lastSeen[i], sizeof v) != 0) seen.record(int32_t(i), float(v));
        lastSeen[i] = v;
    }
    // Read once, so all the rows of one idle carry the same position while the audio thread keeps
    // counting.
    const long long frames = framesPlayed.load();
    int32_t count = 0;
    const int32_t* touched = seen.touchedInBlock(count);
    for (int32_t k = 0; k < count; ++k) {
        const SClapParameter& p = list[size_t(touched[k])];
        const float value = seen.blockLast(touched[k]);
        if (csv.isOpen()) csv.writeRow(idle, frames, int(p.id), value, plugin.text(p.id, value));
        if (!opt.plot.empty())
            plot.addValue(int(p.id), p.name, unitOfText(plugin.text(p.id, value)), static_cast<double>(frames) / rate,
                          value);
    }
}

int CClapEditorRun::showEditor() {
    const auto start = Clock::now();
    const bool timed = opt.forSeconds > 0;
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opt.forSeconds));
    auto next = start;
    int code = 0;
    const CInterruptWatch interrupt; // Ctrl-C closes the window as its close button would
    for (long long idle = 0;; ++idle) {
        if (frame.closed() || interrupt.requested()) break;
        const auto now = Clock::now();
        // With a time limit the clock decides. Without one, a requested screenshot ends the run
        // after kFirstDrawIdles idles, this one included since idle starts at 0. With neither, the
        // window stays until it is closed or the run is interrupted.
        const bool done = timed ? now >= end : !opt.screenshot.empty() && idle + 1 >= kFirstDrawIdles;
        // Without a file the lanes follow the clock from here. With one, play feeds them by frames
        // played, so they are never driven from both threads.
        if (sound.empty() && !lanes.lanes().empty()) {
            std::vector<SClapValue> events, ignored;
            lanes.add(std::chrono::duration<double>(now - start).count(), events);
            plugin.flush(events, ignored);
        }
        serve(now);
        record(idle);
        // Looked at only after serving and recording, so the last idle's drawing is in the
        // screenshot and its values are in the files.
        if (done) {
            std::string error;
            if (!opt.screenshot.empty() &&
                !writeScreenshot(frame.display, frame.window, int(width), int(height), opt.screenshot, error))
                code = clapFail(error);
            break;
        }
        // Steps from the previous deadline and not from the present time, so the work done in an
        // idle does not lengthen the period.
        next += kEditorIdlePeriod;
        std::this_thread::sleep_until(next);
    }
    return code;
}

// The audio thread: the file in a loop, block by block, at real-time pace.
void CClapEditorRun::play() {
    // Needs a non-empty sound, as position is taken modulo this number; run starts the thread only
    // then.
    const long long frames = static_cast<long long>(sound.size()) / fileChannels;
    std::vector<std::vector<std::vector<float>>> in, out;
    std::vector<std::vector<float*>> inPointers, outPointers;
    for (size_t p = 0; p < plugin.inputPorts().size(); ++p) {
        // Only the main input is connected: a sidechain gets no buffers.
        const bool connected = int(p) == ports.mainIn;
        // An unconnected port keeps its place with no channels, so the port indexes still match
        // the plug-in's.
        in.emplace_back(connected ? plugin.inputPorts()[p].channels : 0, std::vector<float>(size_t(opt.block)));
    }
    for (const SClapPort& p : plugin.outputPorts()) out.emplace_back(p.channels, std::vector<float>(size_t(opt.block)));
    for (auto* side : {&in, &out})
        for (auto& port : *side) {
            (side == &in ? inPointers : outPointers).emplace_back();
            // The pointers are taken after all the buffers exist. From here on in and out must not
            // be resized, or process would get dangling pointers.
            for (auto& c : port) (side == &in ? inPointers : outPointers).back().push_back(c.data());
        }
    // The time one block lasts: 512 frames at 44100 Hz take about 11.6 ms.
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(opt.block) / rate));
    auto next = Clock::now();
    long long position = 0;
    float peak = 0.0f;
    std::vector<SClapValue> events, sent;
    events.reserve(lanes.lanes().size());
    while (playing.load(std::memory_order_relaxed)) {
        events.clear();
        sent.clear();
        // Uses the total of frames played and not position, which returns to 0 at each loop of the
        // file; the lanes must not start again with it.
        lanes.add(static_cast<double>(framesPlayed.load(std::memory_order_relaxed)) / rate, events);
        // The wrap can fall inside a block: with 1000 frames and blocks of 512, the second block
        // takes frames 512 to 999 and then 0 to 23. A mono file feeds both of the first two
        // channels, further channels get silence, and a negative mainIn skips the copying.
        for (int i = 0; i < opt.block; ++i, position = (position + 1) % frames)
            for (size_t c = 0; ports.mainIn >= 0 && c < in[size_t(ports.mainIn)].size(); ++c)
                in[size_t(ports.mainIn)][c][size_t(i)] =
                    c < 2 ? sound[size_t(position * fileChannels + std::min<int>(int(c), fileChannels - 1))] : 0.0f;
        plugin.process(uint32_t(opt.block), inPointers, outPointers, events, sent);
        const auto& mainOut = out[size_t(ports.mainOut)];
        // The peak covers the whole run but only the first two channels. A NaN sample leaves it as
        // it is, because max returns its first argument when the comparison fails.
        for (size_t c = 0; c < std::min<size_t>(mainOut.size(), 2); ++c)
            for (float x : mainOut[c]) peak = std::max(peak, std::fabs(x));
        outPeak.store(peak, std::memory_order_relaxed);
        // Counted after process, so the lanes' next position is the start of the next block.
        // Relaxed order is enough, since no other data is published through the counter.
        framesPlayed.fetch_add(opt.block, std::memory_order_relaxed);
        // A block that took too long shortens the following sleeps until the schedule is met
        // again.
        next += blockTime;
        std::this_thread::sleep_until(next);
    }
}

} // namespace

int runClapEditor(const SHostOptions& options) {
    CClapEditorRun run(options);
    return run.run();
}
