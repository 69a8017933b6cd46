/*
 * Runs a sound file through a CLAP plug-in block by block and writes the result, with optional
 * meter, plot and curve files and a summary. Everything is checked and opened first; then the
 * plug-in is activated, given its parameters and started, and the block loop feeds it interleaved
 * file frames as planar port buffers. The loop's running totals, value log and loudness scans are
 * what the summary reads at the end. Output goes to pending files that are committed only after
 * the whole run has succeeded, so the order of the steps matters.
 */
#include "host/ClapRun.h"

#include "host/AutomationLog.h"
#include "host/ClapCurveOptions.h"
#include "host/ClapModule.h"
#include "host/ClapParameterLookup.h"
#include "host/ClapRunParts.h"
#include "host/InterruptWatch.h"
#include "host/LoudnessScan.h"
#include "host/MetersCsv.h"
#include "host/PendingFile.h"
#include "host/PlotWriter.h"
#include "host/ProgressLine.h"
#include "host/RunSummary.h"
#include "host/RunVariation.h"
#include "host/WavFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// CPU time of the calling thread alone, so time spent waiting, or work the plug-in does on threads
// of its own, is not counted.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Compares device and inode, so a link or another spelling of the path is still recognised. An
// output that does not exist yet fails stat and counts as different.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// One port's planar buffers; an input port left unconnected has no pointers.
struct SPortBuffers {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    // The pointers lead into the channels' heap storage, which stays put when the struct is moved,
    // as when a vector of ports grows. A copy would still point at the original's samples.
    SPortBuffers(uint32_t count, int block, bool connected) : channels(connected ? count : 0, std::vector<float>(block)) {
        for (auto& c : channels) pointers.push_back(c.data());
    }
};

struct SRunTotals {
    long long frames = 0, blocks = 0;
    double cpuSeconds = 0.0;
    float inPeak[2] = {0, 0}, outPeak[2] = {0, 0};
};

// Good for one run: totals, log and files are never reset. The options are held by reference and
// must outlive the object.
class CClapOfflineRun {
public:
    explicit CClapOfflineRun(const SHostOptions& o) : opt(o) {}
    int run();

private:
    int prepare();
    int applyParameters();
    int processBlocks();
    void feed(std::vector<SPortBuffers>& in, long long frames);
    void record(const std::vector<SClapValue>& sent, long long frames);
    int finish();
    int interrupted();
    SRunSummary summary();

    const SHostOptions& opt;
    CInterruptWatch interrupt; // outlives the pending files, which remove themselves
    CClapModule plugin;
    CWavReader reader, sideReader;
    CWavWriter writer;
    CMetersCsv csv;
    CPlotWriter plot;
    CPendingFile outputFile, metersFile, plotFile;
    CClapCurveOptions curve{opt};
    SClapPorts ports;
    CClapLanes lanes;
    std::unique_ptr<CRunVariation> variation;
    std::vector<const SClapParameter*> writable; // what --vary may change
    std::vector<SAppliedParam> applied;
    std::unique_ptr<CLoudnessScan> inLoudness, outLoudness;
    CAutomationLog log; // the plug-in's value events, by the parameter's place in the list
    std::vector<float> fileIn, sideIn, fileOut;
    int rate = 0, outChannels = 0;
    SRunTotals totals;
};

// Each step returns 0 or an exit code, and the first failure skips the steps after it. Once
// activation has succeeded, stop() is reached on every path, before any file is committed.
int CClapOfflineRun::run() {
    const auto start = std::chrono::steady_clock::now();
    if (int code = prepare()) return code;
    std::string error;
    if (!plugin.activate(rate, uint32_t(opt.block), error)) return clapFail("plug-in " + opt.plugin + " " + error);
    int code = curve.apply(plugin, error) ? applyParameters() : clapFail(error);
    if (code == 0 && !plugin.startProcessing()) code = clapFail("plug-in " + opt.plugin + " refused to start processing");
    if (code == 0) code = processBlocks();
    plugin.stop();
    if (code == 0) code = finish();
    if (code == 0) {
        SRunSummary s = summary();
        s.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (opt.json ? printRunSummaryJson : printRunSummary)(s, stdout);
    }
    return code;
}

// Sound files are checked before the plug-in is loaded, and the plug-in's ports and lanes before
// any output is created, so a refused run leaves existing files alone.
int CClapOfflineRun::prepare() {
    std::string error;
    if (!reader.open(opt.input, error)) return clapFail(error);
    if (reader.channels() > 2)
        return clapFail(opt.input + " has " + std::to_string(reader.channels()) + " channels; qvhost takes mono or stereo");
    // --rate replaces the file's rate without converting samples: 441000 frames recorded at 44100
    // Hz count as 9.1875 seconds at 48000.
    rate = opt.rate ? opt.rate : reader.sampleRate();
    if (rate < kMinRate || rate > kMaxRate)
        return clapFail(opt.input + " has a sample rate of " + std::to_string(rate) + " Hz; give --rate 8000 to 384000");
    if (!opt.sidechain.empty()) {
        if (!sideReader.open(opt.sidechain, error)) return clapFail(error);
        if (sideReader.channels() > 2)
            return clapFail(opt.sidechain + " has " + std::to_string(sideReader.channels()) +
                            " channels; --sidechain takes mono or stereo");
        // Every block reads as many sidechain frames as input frames, so the sidechain must last
        // at least as long; what it has beyond that is not used.
        if (sideReader.frames() < reader.frames())
            return clapFail(opt.sidechain + " is shorter than " + opt.input + " (" + std::to_string(sideReader.frames()) +
                            " frames, " + std::to_string(reader.frames()) + " needed)");
        if (sideReader.sampleRate() != reader.sampleRate())
            return clapFail(opt.sidechain + " has a sample rate of " + std::to_string(sideReader.sampleRate()) + " Hz, " +
                            opt.input + " " + std::to_string(reader.sampleRate()) + " Hz");
    }
    if (!plugin.load(opt.plugin, error)) return clapFail(error);
    const int sideChannels = opt.sidechain.empty() ? 0 : sideReader.channels();
    if (!chooseClapPorts(plugin, opt.plugin, reader.channels(), sideChannels, ports, error)) return clapFail(error);
    if (!lanes.resolve(plugin, opt.automations, static_cast<double>(reader.frames()), error)) return clapFail(error);
    if (sameFile(opt.input, opt.output)) return clapFail(opt.output + " is the input file; choose another output");
    const int pluginOutputs = int(plugin.outputPorts()[size_t(ports.mainOut)].channels);
    if (opt.channels > pluginOutputs)
        return clapFail("plug-in " + opt.plugin + " has one output; --channels 2 needs two");
    // Without --channels the output is no wider than the input: a mono file through a stereo
    // plug-in gives a mono file holding the first channel, and --channels 2 keeps both.
    outChannels = opt.channels ? opt.channels : std::min(reader.channels(), pluginOutputs);
    // These point into the plug-in's parameter list, and the variation is given their count
    // because it answers with a place in this list, not with an id.
    for (const SClapParameter& p : plugin.parameters())
        if (!p.readOnly()) writable.push_back(&p);
    if (opt.vary) variation = std::make_unique<CRunVariation>(opt.varySeed, opt.block, int(writable.size()));
    log.resize(int32_t(plugin.parameters().size()));
    inLoudness = std::make_unique<CLoudnessScan>(reader.channels(), rate);
    outLoudness = std::make_unique<CLoudnessScan>(outChannels, rate);
    if (!outputFile.create(opt.output, error)) return clapFail(error);
    if (!writer.open(outputFile.path(), outChannels, rate, opt.outputFormat, error))
        return clapFail("cannot write " + opt.output + ": " + error);
    // Only create() reports through error, so an empty error here means the CSV itself could not
    // be opened.
    if (!opt.meters.empty() && (!metersFile.create(opt.meters, error) || !csv.open(metersFile.path())))
        return clapFail(error.empty() ? "cannot write " + opt.meters : error);
    if (!opt.plot.empty() && !plotFile.create(opt.plot, error)) return clapFail(error);
    if (!curve.prepare(plugin, error)) return clapFail(error);
    return 0;
}

// Through the parameters' flush, while the plug-in is active and not yet processing.
int CClapOfflineRun::applyParameters() {
    std::string error;
    // One flush per request, in the order given, so the plug-in already has the earlier values
    // when a later one is resolved, and a repeated parameter ends at its last value.
    for (const SParamRequest& request : opt.params) {
        SClapValue value{};
        applied.emplace_back();
        if (!resolveClapParameter(plugin, request, value, applied.back(), error)) return clapFail(error);
        // Events the plug-in sends back here are dropped; the log covers processing only.
        std::vector<SClapValue> ignored;
        plugin.flush({value}, ignored);
    }
    plugin.runCallbacks();
    return 0;
}

// Mono feeds both channels of a port; channels beyond the file's two get silence.
void CClapOfflineRun::feed(std::vector<SPortBuffers>& in, long long frames) {
    // The sample index stops at the file's last channel: for frame 3, channel 1 is sample 7 of a
    // stereo file and sample 3 of a mono one. Only the first frames samples are written, so a
    // short block leaves older ones behind them.
    auto spread = [frames](const std::vector<float>& file, int fileChannels, SPortBuffers& port) {
        for (size_t c = 0; c < port.channels.size(); ++c)
            for (long long i = 0; i < frames; ++i)
                port.channels[c][size_t(i)] =
                    c < 2 ? file[size_t(i * fileChannels + std::min<int>(int(c), fileChannels - 1))] : 0.0f;
    };
    if (ports.mainIn >= 0) spread(fileIn, reader.channels(), in[size_t(ports.mainIn)]);
    if (ports.side >= 0 && !opt.sidechain.empty()) spread(sideIn, sideReader.channels(), in[size_t(ports.side)]);
}

int CClapOfflineRun::processBlocks() {
    std::vector<SPortBuffers> in, out;
    // A side port without a --sidechain file stays unconnected. Input ports other than the main
    // and side ones keep their zeroed buffers, which feed() never fills.
    for (size_t p = 0; p < plugin.inputPorts().size(); ++p)
        in.emplace_back(plugin.inputPorts()[p].channels, opt.block, int(p) != ports.side || !opt.sidechain.empty());
    for (const SClapPort& p : plugin.outputPorts()) out.emplace_back(p.channels, opt.block, true);
    std::vector<std::vector<float*>> inPointers, outPointers;
    for (auto& p : in) inPointers.push_back(p.pointers);
    for (auto& p : out) outPointers.push_back(p.pointers);
    fileIn.resize(size_t(opt.block) * reader.channels());
    sideIn.resize(size_t(opt.block) * std::max(sideReader.channels(), 1));
    fileOut.resize(size_t(opt.block) * outChannels);
    const SPortBuffers& mainOut = out[size_t(ports.mainOut)];
    CProgressLine progress(reader.frames(), rate);
    auto stop = [&](const std::string& message) {
        progress.erase();
        return clapFail(message);
    };
    std::vector<SClapValue> events, sent;
    for (;;) {
        if (interrupt.requested()) {
            progress.erase();
            return interrupted();
        }
        events.clear();
        sent.clear();
        int index;
        float value;
        // The variation's change goes in before the lanes' values, all at time 0, so on a
        // parameter that has both, the lane's value follows.
        if (variation && !writable.empty() && variation->nextParameter(index, value))
            events.push_back({0, writable[size_t(index)]->id, clapPlainValue(*writable[size_t(index)], value)});
        // Lanes are read at the block's first frame and hold for the block. In 1000 frames by
        // blocks of 256 they are taken at 0, 0.256, 0.512 and 0.768 of the ramp.
        lanes.add(static_cast<double>(totals.frames), events);
        // The last block may be short. Zero frames end the run, and the events gathered for that
        // pass are never sent.
        const long long frames = reader.read(fileIn.data(), variation ? variation->nextBlock() : opt.block);
        if (frames < 0) return stop("cannot read " + opt.input + ": " + reader.lastError());
        if (frames == 0) return 0;
        if (!opt.sidechain.empty() && sideReader.read(sideIn.data(), frames) != frames)
            return stop("cannot read " + opt.sidechain + ": " + sideReader.lastError());
        feed(in, frames);
        // Clears the whole buffers, so a channel the plug-in leaves untouched comes out silent
        // instead of repeating the block before.
        for (auto& port : out)
            for (auto& channel : port.channels) std::fill(channel.begin(), channel.end(), 0.0f);

        log.startBlock();
        const double start = threadSeconds();
        const clap_process_status status = plugin.process(uint32_t(frames), inPointers, outPointers, events, sent);
        totals.cpuSeconds += threadSeconds() - start;
        // Error is the one status that ends the run; after any other the loop goes on to the end
        // of the input. The output is as long as the input, with no shift for latency.
        if (status == kClapProcessError) return stop("plug-in " + opt.plugin + " failed to process a block");
        plugin.runCallbacks();

        for (long long i = 0; i < frames; ++i) {
            for (int c = 0; c < reader.channels(); ++c)
                totals.inPeak[c] = std::max(totals.inPeak[c], std::fabs(fileIn[size_t(i * reader.channels() + c)]));
            for (int c = 0; c < outChannels; ++c) {
                const float v = mainOut.channels[size_t(c)][size_t(i)];
                fileOut[size_t(i * outChannels + c)] = v;
                totals.outPeak[c] = std::max(totals.outPeak[c], std::fabs(v));
            }
        }
        inLoudness->add(fileIn.data(), frames);
        outLoudness->add(fileOut.data(), frames);
        if (!writer.write(fileOut.data(), frames)) return stop("cannot write " + opt.output + ": " + writer.lastError());
        // Must come before the totals advance: record() takes them as this block's number and
        // first frame.
        record(sent, frames);
        totals.frames += frames;
        ++totals.blocks;
        progress.update(totals.frames);
    }
}

// The plug-in's value events of one block, as the VST runs record automate calls.
void CClapOfflineRun::record(const std::vector<SClapValue>& sent, long long frames) {
    const auto& list = plugin.parameters();
    for (const SClapValue& v : sent) {
        // The log works by place in the parameter list, so ids are translated first; an id not in
        // the list is passed on as -1.
        const auto it = std::find_if(list.begin(), list.end(), [&](const SClapParameter& p) { return p.id == v.id; });
        log.record(it == list.end() ? -1 : int32_t(it - list.begin()), float(v.value));
    }
    // However many events a parameter had in the block, it gets one row and one point, with its
    // last value. The row carries the block's start and the point its end: for 256 frames from 512
    // at 48000 Hz, frame 512 and 0.016 seconds.
    int32_t count = 0;
    const int32_t* touched = log.touchedInBlock(count);
    for (int32_t i = 0; i < count; ++i) {
        const SClapParameter& p = list[size_t(touched[i])];
        const float value = log.blockLast(touched[i]);
        if (csv.isOpen()) csv.writeRow(totals.blocks, totals.frames, int(p.id), value, plugin.text(p.id, value));
        if (!opt.plot.empty())
            plot.addValue(int(p.id), p.name, unitOfText(plugin.text(p.id, value)),
                          static_cast<double>(totals.frames + frames) / rate, value);
    }
}

// Everything is closed and written in full before the first commit, so a failure up to there
// leaves no file under its final name. csv is closed even without --meters, so close() has to
// accept one never opened.
int CClapOfflineRun::finish() {
    if (!writer.close()) return clapFail("cannot complete " + opt.output + ": " + writer.lastError());
    if (!csv.close()) return clapFail("cannot complete " + opt.meters);
    std::string error;
    if (!opt.plot.empty() && !plot.write(plotFile.path(), plugin.name() + " over " + opt.input, error))
        return clapFail("cannot complete " + opt.plot);
    if (!curve.write(plugin, error)) return clapFail(error);
    // The last look at an interrupt; from here on the files are committed one after another.
    if (interrupt.requested()) return interrupted();
    for (CPendingFile* file : {&outputFile, &metersFile, &plotFile, &curve.saveFile()})
        if (!file->commit(error)) return clapFail(error);
    return 0;
}

int CClapOfflineRun::interrupted() {
    clapFail("interrupted; " + opt.output + " was not written");
    // The interrupt's own exit code replaces the one clapFail returns.
    return interrupt.exitCode();
}

// Runs after stop(), but the plug-in is still loaded and is asked for its name, latency and value
// texts.
SRunSummary CClapOfflineRun::summary() {
    SRunSummary s;
    s.plugin = opt.plugin;
    s.effect = plugin.name();
    s.input = {opt.input, reader.channels(), {totals.inPeak[0], totals.inPeak[1]}, inLoudness->result()};
    s.output = {opt.output, outChannels, {totals.outPeak[0], totals.outPeak[1]}, outLoudness->result()};
    s.frames = totals.frames;
    s.blocks = totals.blocks;
    s.rate = rate;
    s.block = opt.block;
    s.cpuSeconds = totals.cpuSeconds;
    s.processCall = "process";
    if (plugin.hasLatency()) s.latency = plugin.latency();
    s.parameters = applied;
    s.automationCalls = log.totalCalls();
    s.outOfRange = log.outOfRange();
    const auto& list = plugin.parameters();
    // The log was sized to the parameter list, so one index serves both. Parameters that sent
    // nothing are left out, and the texts for the extremes are fetched only where a range was
    // recorded.
    for (int32_t i = 0; i < log.size(); ++i) {
        const CAutomationLog::Totals& t = log.totals(i);
        if (!t.calls) continue;
        const SClapParameter& p = list[size_t(i)];
        SRunSummary::Automated a{int(p.id), p.name, static_cast<long long>(t.calls), t.last, t.minimum, t.maximum,
                                 plugin.text(p.id, t.last), "", "", t.ranged};
        if (t.ranged) {
            a.minimumShown = plugin.text(p.id, t.minimum);
            a.maximumShown = plugin.text(p.id, t.maximum);
        }
        s.automated.push_back(a);
    }
    for (const CClapLanes::SLane& l : lanes.lanes())
        s.lanes.push_back({int(l.parameter->id), l.parameter->name, l.lane.from, l.lane.to});
    s.varied = variation != nullptr;
    s.variedChanges = variation ? variation->changes : 0;
    s.seed = opt.varySeed;
    s.meters = opt.meters;
    s.plot = opt.plot;
    s.plotPanels = opt.plot.empty() ? 0 : plot.panelCount();
    return s;
}

} // namespace

// Leaving this function destroys the run, which unloads the plug-in and removes pending files that
// were not committed.
int runClapOffline(const SHostOptions& options) {
    CClapOfflineRun run(options);
    return run.run();
}
