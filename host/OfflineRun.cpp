#include "host/OfflineRun.h"

#include "host/AutomationRamp.h"
#include "host/HostContext.h"
#include "host/MetersCsv.h"
#include "host/PluginInfo.h"
#include "host/PlotWriter.h"
#include "host/PluginModule.h"
#include "host/RunVariation.h"
#include "host/WavFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "qvhost: %s\n", message.c_str());
    return 1;
}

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

std::string dBFS(float peak) {
    char text[32];
    if (peak <= 0.0f)
        return "-inf dBFS";
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(peak));
    return text;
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
};

class COfflineRun {
public:
    explicit COfflineRun(const SHostOptions& o) : opt(o) {}
    int run();

private:
    int prepare();
    int processBlocks();
    void printSummary();
    void printParameter(VstInt32 index);

    const SHostOptions& opt;
    CHostContext host;
    CPluginModule plugin;
    CWavReader reader;
    CWavWriter writer;
    CMetersCsv csv;
    CPlotWriter plot;
    std::unique_ptr<CRunVariation> variation;
    CAutomationRamp ramp; // over the file's frames
    int rate = 0, outChannels = 0;
    SRunTotals totals;
};

int COfflineRun::run() {
    if (int code = prepare())
        return code;
    AEffect* e = plugin.effect();
    // As real hosts do: started first, then the user's values.
    plugin.start(static_cast<float>(rate), opt.block);
    for (const auto& [index, value] : opt.params)
        e->setParameter(e, index, value);
    host.setRecording(true);
    int code = processBlocks();
    host.setRecording(false);
    plugin.stop();
    if (code == 0 && !writer.close())
        code = fail("cannot complete " + opt.output + ": " + writer.lastError());
    if (code == 0 && !csv.close())
        code = fail("cannot complete " + opt.meters);
    std::string error;
    if (code == 0 && !opt.plot.empty() && !plot.write(opt.plot, plugin.text(effGetEffectName) + " over " + opt.input, error))
        code = fail(error);
    if (code == 0)
        printSummary();
    plugin.close();
    return code;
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
    for (const auto& param : opt.params)
        if (param.first >= e->numParams)
            return fail("--param " + std::to_string(param.first) + ": the plug-in has " +
                        std::to_string(e->numParams) + " parameters");
    if (!CAutomationRamp::checkIndices(opt.automations, e->numParams, error))
        return fail(error);
    ramp = CAutomationRamp(opt.automations, static_cast<double>(reader.frames()));
    if (sameFile(opt.input, opt.output))
        return fail(opt.output + " is the input file; choose another output");
    outChannels = std::min(e->numOutputs, 2);
    if (opt.vary)
        variation = std::make_unique<CRunVariation>(opt.varySeed, opt.block, e->numParams);
    if (!writer.open(opt.output, outChannels, rate, error))
        return fail(error);
    if (!opt.meters.empty() && !csv.open(opt.meters))
        return fail("cannot write " + opt.meters);
    return 0;
}

int COfflineRun::processBlocks() {
    AEffect* e = plugin.effect();
    const int fileChannels = reader.channels();
    SBuffers b(opt.block, fileChannels, e->numInputs, e->numOutputs, outChannels);
    for (;;) {
        int index;
        float value;
        if (variation && variation->nextParameter(index, value))
            e->setParameter(e, index, value);
        ramp.apply(e, static_cast<double>(totals.frames));
        long long frames = reader.read(b.fileIn.data(), variation ? variation->nextBlock() : opt.block);
        if (frames < 0)
            return fail("cannot read " + opt.input + ": " + reader.lastError());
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

        for (long long i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) {
                float in = b.fileIn[i * fileChannels + std::min(c, fileChannels - 1)];
                totals.inPeak[c] = std::max(totals.inPeak[c], std::fabs(in));
                if (c < outChannels) {
                    b.fileOut[i * outChannels + c] = b.out[c][i];
                    totals.outPeak[c] = std::max(totals.outPeak[c], std::fabs(b.out[c][i]));
                }
            }
        if (!writer.write(b.fileOut.data(), frames))
            return fail("cannot write " + opt.output + ": " + writer.lastError());
        if (csv.isOpen())
            csv.writeBlock(totals.blocks, totals.frames, host.log, plugin);
        if (!opt.plot.empty())
            plot.addBlock(static_cast<double>(totals.frames + frames) / rate, host.log, plugin);
        totals.frames += frames;
        ++totals.blocks;
    }
}

void COfflineRun::printSummary() {
    const double seconds = static_cast<double>(totals.frames) / rate;
    std::printf("qvhost: %s -> %s through %s\n", opt.input.c_str(), opt.output.c_str(),
                plugin.text(effGetEffectName).c_str());
    std::printf("  audio         %lld frames (%.3f s) at %d Hz, %d -> %d channels, %lld blocks of %s%d\n",
                totals.frames, seconds, rate, reader.channels(), outChannels, totals.blocks,
                variation ? "up to " : "", opt.block);
    std::printf("  input peak    %s, %s\n", dBFS(totals.inPeak[0]).c_str(), dBFS(totals.inPeak[1]).c_str());
    std::printf("  output peak   %s, %s\n", dBFS(totals.outPeak[0]).c_str(),
                outChannels > 1 ? dBFS(totals.outPeak[1]).c_str() : "-");
    std::printf("  processing    %.3f ms CPU in processReplacing, %.4f us per frame, %.0fx real time\n",
                totals.cpuSeconds * 1e3, totals.frames ? totals.cpuSeconds * 1e6 / totals.frames : 0.0,
                totals.cpuSeconds > 0 ? seconds / totals.cpuSeconds : 0.0);
    std::printf("  automation    %lld calls", static_cast<long long>(host.log.totalCalls()));
    if (host.log.outOfRange())
        std::printf(", %lld with an index out of range", static_cast<long long>(host.log.outOfRange()));
    std::printf("\n");
    for (VstInt32 i = 0; i < host.log.size(); ++i)
        if (host.log.totals(i).calls)
            printParameter(i);
    ramp.print(plugin, stdout);
    if (variation)
        std::printf("  varied        %lld parameter changes (seed %u)\n", variation->changes, opt.varySeed);
    if (opt.reenter)
        std::printf("  reentered     %lld times\n", static_cast<long long>(host.reentries));
    if (!opt.meters.empty())
        std::printf("  meters        %s\n", opt.meters.c_str());
    if (!opt.plot.empty())
        std::printf("  plot          %s (%zu panels)\n", opt.plot.c_str(), plot.panelCount());
}

// The plug-in formats only its current value, so the extremes are shown by
// setting them for a moment after processing; the last value is set back.
void COfflineRun::printParameter(VstInt32 index) {
    AEffect* e = plugin.effect();
    const CAutomationLog::Totals& t = host.log.totals(index);
    std::string label = plugin.parameterLabel(index);
    auto shown = [&] {
        std::string text = plugin.parameterDisplay(index);
        return label.empty() ? text : text + " " + label;
    };
    std::printf("    %d %s: %lld calls, last %.9g (%s)", index, plugin.parameterName(index).c_str(),
                static_cast<long long>(t.calls), t.last, shown().c_str());
    if (t.ranged) {
        e->setParameter(e, index, t.minimum);
        std::string minText = shown();
        e->setParameter(e, index, t.maximum);
        std::string maxText = shown();
        e->setParameter(e, index, t.last);
        std::printf(", min %.9g (%s), max %.9g (%s)", t.minimum, minText.c_str(), t.maximum, maxText.c_str());
    }
    std::printf("\n");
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
