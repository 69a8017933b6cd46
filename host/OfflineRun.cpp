#include "host/OfflineRun.h"

#include "host/AutomationRamp.h"
#include "host/CurveOptions.h"
#include "host/HostContext.h"
#include "host/InterruptWatch.h"
#include "host/LoudnessScan.h"
#include "host/MetersCsv.h"
#include "host/ParameterLookup.h"
#include "host/PendingFile.h"
#include "host/PrintableText.h"
#include "host/PluginInfo.h"
#include "host/ProgressLine.h"
#include "host/PlotWriter.h"
#include "host/PluginModule.h"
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
#include <vector>

namespace {

int fail(const std::string& message) { return printError(message); }

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Planar buffers for the plug-in and the interleaved ones for the files.
struct SBuffers {
    SBuffers(int block, int fileChannels, int inputs, int outputs, int outChannels)
        : fileIn(static_cast<size_t>(block) * fileChannels), fileOut(static_cast<size_t>(block) * outChannels),
          in(inputs, std::vector<float>(block)), out(outputs, std::vector<float>(block)) {
        for (auto& c : in) inPtr.push_back(c.data());
        for (auto& c : out) outPtr.push_back(c.data());
    }
    std::vector<float> fileIn, fileOut;
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;
};

struct SRunTotals {
    long long frames = 0, blocks = 0;
    double cpuSeconds = 0.0;
    float inPeak[2] = {0, 0}, outPeak[2] = {0, 0};
    long long clipped = 0; // output samples beyond full scale in an integer file
};

class COfflineRun {
public:
    explicit COfflineRun(const SHostOptions& o) : opt(o) {}
    int run();

private:
    int prepare();
    int applyParameters();
    int processBlocks();
    int finish();
    int interrupted();
    SRunSummary summary();
    SRunSummary::Automated automated(VstInt32 index);

    const SHostOptions& opt;
    // For the whole run, so that Ctrl-C at any point leaves no file; it
    // outlives the pending files, which remove themselves.
    CInterruptWatch interrupt;
    CHostContext host;
    CPluginModule plugin;
    CWavReader reader;
    CWavWriter writer;
    CMetersCsv csv;
    CPlotWriter plot;
    CPendingFile outputFile, metersFile, plotFile;
    CCurveOptions curve{opt};
    std::unique_ptr<CRunVariation> variation;
    std::vector<SAppliedParam> applied;
    std::unique_ptr<CLoudnessScan> inLoudness, outLoudness;
    CAutomationRamp ramp; // over the file's frames
    int rate = 0, outChannels = 0;
    const bool clips = clipsAtFullScale(opt.outputFormat);
    SRunTotals totals;
};

int COfflineRun::run() {
    const auto start = std::chrono::steady_clock::now();
    if (int code = prepare())
        return code;
    // As real hosts do: started first, then the user's values.
    plugin.start(static_cast<float>(rate), opt.block);
    std::string error;
    int code = curve.apply(plugin, error) && ramp.lookUpUnits(plugin, error) ? applyParameters() : fail(error);
    host.setRecording(true);
    if (code == 0)
        code = processBlocks();
    host.setRecording(false);
    plugin.stop();
    if (code == 0)
        code = finish();
    if (code == 0 && totals.clipped)
        std::fprintf(stderr, "qvhost: warning: %lld samples of %s were beyond full scale and clipped; "
                     "a .wav or .aif with --bits 32 (float) keeps them\n", totals.clipped, opt.output.c_str());
    if (code == 0) {
        SRunSummary s = summary();
        s.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (opt.json ? printRunSummaryJson : printRunSummary)(s, stdout);
    }
    plugin.close();
    return code;
}

// Completes every file and only then moves them into place together.
int COfflineRun::finish() {
    if (!writer.close())
        return fail("cannot complete " + opt.output + ": " + writer.lastError());
    if (!csv.close())
        return fail("cannot complete " + opt.meters);
    std::string error;
    if (!opt.plot.empty() && !plot.write(plotFile.path(), plugin.text(effGetEffectName) + " over " + opt.input, error))
        return fail("cannot complete " + opt.plot);
    if (!curve.write(plugin, error))
        return fail(error);
    if (interrupt.requested())
        return interrupted();
    for (CPendingFile* file : {&outputFile, &metersFile, &plotFile, &curve.saveFile()})
        if (!file->commit(error))
            return fail(error);
    return 0;
}

int COfflineRun::interrupted() {
    std::fprintf(stderr, "qvhost: interrupted; %s was not written\n", printable(opt.output).c_str());
    return interrupt.exitCode();
}

int COfflineRun::prepare() {
    std::string error;
    if (!reader.open(opt.input, error))
        return fail(error);
    if (reader.channels() > 2)
        return fail(opt.input + " has " + std::to_string(reader.channels()) + " channels; qvhost takes mono or stereo");
    rate = opt.rate ? opt.rate : reader.sampleRate();
    if (rate < kMinRate || rate > kMaxRate)
        return fail(opt.input + " has a sample rate of " + std::to_string(rate) + " Hz; give --rate 8000 to 384000");
    host.sampleRate = static_cast<float>(rate);
    host.blockSize = opt.block;
    host.setReenter(opt.reenter);
    if (!plugin.load(opt.plugin, CHostContext::callback, error))
        return fail(error);
    AEffect* e = plugin.effect();
    host.attach(e);
    if (!(e->flags & effFlagsCanReplacing) || !e->processReplacing)
        return fail("plug-in " + opt.plugin + " cannot processReplacing (32-bit float)");
    if (e->numOutputs < 1)
        return fail("plug-in " + opt.plugin + " has no outputs");
    if (e->numInputs == 1 && reader.channels() == 2)
        return fail("plug-in " + opt.plugin + " has one input and " + opt.input + " is stereo");
    std::vector<SAutomationLane> lanes = opt.automations;
    if (!CAutomationRamp::resolve(lanes, plugin, error))
        return fail(error);
    ramp = CAutomationRamp(lanes, static_cast<double>(reader.frames()));
    if (sameFile(opt.input, opt.output))
        return fail(opt.output + " is the input file; choose another output");
    // Mono in gives mono out (the left output), so that the summary
    // compares like with like, unless --channels asks otherwise.
    if (opt.channels > e->numOutputs)
        return fail("plug-in " + opt.plugin + " has one output; --channels 2 needs two");
    outChannels = opt.channels ? opt.channels : std::min(reader.channels(), e->numOutputs);
    if (opt.vary)
        variation = std::make_unique<CRunVariation>(opt.varySeed, opt.block, e->numParams);
    inLoudness = std::make_unique<CLoudnessScan>(reader.channels(), rate);
    outLoudness = std::make_unique<CLoudnessScan>(outChannels, rate);
    if (!outputFile.create(opt.output, error))
        return fail(error);
    if (!writer.open(outputFile.path(), outChannels, rate, opt.outputFormat, error))
        return fail("cannot write " + opt.output + ": " + error);
    if (!opt.meters.empty() && (!metersFile.create(opt.meters, error) || !csv.open(metersFile.path())))
        return fail(error.empty() ? "cannot write " + opt.meters : error);
    if (!opt.plot.empty() && !plotFile.create(opt.plot, error))
        return fail(error);
    if (!curve.prepare(plugin, error))
        return fail(error);
    return 0;
}

int COfflineRun::applyParameters() {
    std::string error;
    for (const SParamRequest& request : opt.params) {
        applied.emplace_back();
        if (!applyParameter(plugin, request, applied.back(), error))
            return fail(error);
    }
    return 0;
}

int COfflineRun::processBlocks() {
    AEffect* e = plugin.effect();
    const int fileChannels = reader.channels();
    SBuffers b(opt.block, fileChannels, e->numInputs, e->numOutputs, outChannels);
    CProgressLine progress(reader.frames(), rate);
    auto stop = [&](const std::string& message) {
        progress.erase();
        return fail(message);
    };
    for (;;) {
        if (interrupt.requested()) {
            progress.erase();
            return interrupted();
        }
        int index;
        float value;
        if (variation && variation->nextParameter(index, value))
            e->setParameter(e, index, value);
        ramp.apply(e, static_cast<double>(totals.frames));
        long long frames = reader.read(b.fileIn.data(), variation ? variation->nextBlock() : opt.block);
        if (frames < 0)
            return stop("cannot read " + opt.input + ": " + reader.lastError());
        if (frames == 0)
            return 0;
        // Mono feeds both inputs; inputs beyond the file's two get silence.
        for (int c = 0; c < e->numInputs; ++c)
            for (long long i = 0; i < frames; ++i)
                b.in[c][i] = c < 2 ? b.fileIn[i * fileChannels + std::min(c, fileChannels - 1)] : 0.0f;
        for (auto& channel : b.out)
            std::fill(channel.begin(), channel.end(), 0.0f);

        host.log.startBlock();
        double start = threadSeconds();
        e->processReplacing(e, b.inPtr.data(), b.outPtr.data(), static_cast<VstInt32>(frames));
        totals.cpuSeconds += threadSeconds() - start;

        for (long long i = 0; i < frames; ++i) {
            for (int c = 0; c < fileChannels; ++c)
                totals.inPeak[c] = std::max(totals.inPeak[c], std::fabs(b.fileIn[i * fileChannels + c]));
            for (int c = 0; c < outChannels; ++c) {
                // The file's own samples: an integer file holds full scale at most.
                float sample = b.out[c][i];
                if (clips && std::fabs(sample) > 1.0f) {
                    sample = std::copysign(1.0f, sample);
                    ++totals.clipped;
                }
                b.fileOut[i * outChannels + c] = sample;
                totals.outPeak[c] = std::max(totals.outPeak[c], std::fabs(sample));
            }
        }
        inLoudness->add(b.fileIn.data(), frames);
        outLoudness->add(b.fileOut.data(), frames);
        if (!writer.write(b.fileOut.data(), frames))
            return stop("cannot write " + opt.output + ": " + writer.lastError());
        if (csv.isOpen())
            csv.writeBlock(totals.blocks, totals.frames, host.log, plugin);
        if (!opt.plot.empty())
            plot.addBlock(static_cast<double>(totals.frames + frames) / rate, host.log, plugin);
        totals.frames += frames;
        ++totals.blocks;
        progress.update(totals.frames);
    }
}

SRunSummary COfflineRun::summary() {
    SRunSummary s;
    s.plugin = opt.plugin;
    s.effect = plugin.text(effGetEffectName);
    s.input = {opt.input, reader.channels(), {totals.inPeak[0], totals.inPeak[1]}, inLoudness->result()};
    s.output = {opt.output, outChannels, {totals.outPeak[0], totals.outPeak[1]}, outLoudness->result()};
    s.clipped = totals.clipped;
    s.preset = curve.presetName();
    s.curve = opt.curve;
    s.savedCurve = opt.saveCurve;
    s.frames = totals.frames;
    s.blocks = totals.blocks;
    s.rate = rate;
    s.block = opt.block;
    s.cpuSeconds = totals.cpuSeconds;
    s.parameters = applied;
    s.automationCalls = host.log.totalCalls();
    s.outOfRange = host.log.outOfRange();
    for (VstInt32 i = 0; i < host.log.size(); ++i)
        if (host.log.totals(i).calls)
            s.automated.push_back(automated(i));
    for (const SAutomationLane& lane : ramp.getLanes())
        s.lanes.push_back({lane.index, plugin.parameterName(lane.index), lane.from, lane.to});
    s.varied = variation != nullptr;
    s.variedChanges = variation ? variation->changes : 0;
    s.seed = opt.varySeed;
    s.reentered = opt.reenter;
    s.reentries = host.reentries;
    s.meters = opt.meters;
    s.plot = opt.plot;
    s.plotPanels = opt.plot.empty() ? 0 : plot.panelCount();
    return s;
}

// The plug-in formats only its current value, so the extremes are shown by
// setting them for a moment after processing; the last value is set back.
SRunSummary::Automated COfflineRun::automated(VstInt32 index) {
    AEffect* e = plugin.effect();
    const CAutomationLog::Totals& t = host.log.totals(index);
    const std::string label = plugin.parameterLabel(index);
    auto shown = [&](float value) {
        e->setParameter(e, index, value);
        std::string text = plugin.parameterDisplay(index);
        return label.empty() ? text : text + " " + label;
    };
    SRunSummary::Automated a{index, plugin.parameterName(index), static_cast<long long>(t.calls), t.last, t.minimum,
                             t.maximum, "", "", "", t.ranged};
    if (t.ranged) {
        a.minimumShown = shown(t.minimum);
        a.maximumShown = shown(t.maximum);
    }
    a.lastShown = shown(t.last);
    return a;
}

}  // namespace

int runOffline(const SHostOptions& options) {
    COfflineRun run(options);
    return run.run();
}

int runInfo(const SHostOptions& options) {
    CHostContext host;
    host.sampleRate = static_cast<float>(options.rate ? options.rate : 44100);
    CPluginModule plugin;
    std::string error;
    if (!plugin.load(options.plugin, CHostContext::callback, error))
        return fail(error);
    host.attach(plugin.effect());
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, host.sampleRate);
    plugin.dispatch(effSetBlockSize, 0, host.blockSize);
    SPluginInfo info = queryPluginInfo(plugin, options.plugin);
    plugin.close();
    if (options.json)
        printPluginInfoJson(info, stdout);
    else
        printPluginInfo(info, stdout);
    return 0;
}
