// Hosts build the state their callback needs around their configuration
// calls (effOpen, the rate, the block size, mains on and off, ...) and some
// crash when the plug-in calls back from inside one. A strict host double
// drives the effect in the orders real hosts use, at the rates users run,
// and fails on any callback made during such a call; a value the effect
// changed there still reaches the host afterwards, once.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/FloatingWindow.h"
#include "plugin/Meters.h"

namespace {

class CStrictHost {
public:
    CStrictHost()
    {
        constructing = this;
        fx = (new CMeters(&callback))->getAeffect(); // deleted by effClose
        constructing = nullptr;
        fx->user = this;
    }
    ~CStrictHost()
    {
        call(effStopProcess);
        call(effMainsChanged, 0, 0);
        call(effClose);
    }

    // A configuration or query call: no callback may come from inside it.
    VstIntPtr call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        inCall = opcode;
        const VstIntPtr result = fx->dispatcher(fx, opcode, index, value, ptr, opt);
        inCall = -1;
        return result;
    }
    // What some hosts do after effOpen: every parameter's name, display and
    // value, then the values of a saved session written back.
    void readAndRestoreParameters()
    {
        char text[64];
        for (VstInt32 i = 0; i < fx->numParams; ++i) {
            call(effGetParamName, i, 0, text);
            call(effGetParamLabel, i, 0, text);
            call(effGetParamDisplay, i, 0, text);
            call(effCanBeAutomated, i);
        }
        for (VstInt32 i = 0; i < fx->numParams; ++i)
            fx->setParameter(fx, i, fx->getParameter(fx, i));
    }
    void process(int frames)
    {
        std::vector<float> l(size_t(frames), 0.1f), r(size_t(frames), 0.1f), ol(l.size()), orr(l.size());
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        fx->processReplacing(fx, in, out, frames);
    }
    float overlap() { return fx->getParameter(fx, kWindowOverlap); }
    CMeters& plugin() { return *static_cast<CMeters*>(static_cast<AudioEffect*>(fx->object)); }

    AEffect* fx = nullptr;
    std::vector<std::string> faults; // callbacks made inside a configuration call
    int overlapReports = 0;
    float lastOverlapReport = -1.0f;

private:
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
    {
        if (opcode == audioMasterVersion)
            return kVstVersion; // the entry's question, before the host knows the effect
        // The constructor reports before the host can set the record's user field.
        CStrictHost* host = effect && effect->user ? static_cast<CStrictHost*>(effect->user) : constructing;
        if (host->inCall >= 0)
            host->faults.push_back("opcode " + std::to_string(opcode) + " (index " + std::to_string(index) +
                                   ") from inside dispatcher opcode " + std::to_string(host->inCall));
        else if (opcode == audioMasterAutomate && index == kWindowOverlap) {
            ++host->overlapReports;
            host->lastOverlapReport = opt;
        }
        return 0;
    }

    static inline CStrictHost* constructing = nullptr;
    VstInt32 inCall = -1;
};

// The load orders of the hosts Quorvala is used in, from their sources.
const std::pair<const char*, std::function<void(CStrictHost&, float)>> kOrders[] = {
    {"MusE",
     [](CStrictHost& h, float rate) {
         h.call(effOpen);
         h.readAndRestoreParameters();
         h.call(effSetSampleRate, 0, 0, nullptr, rate);
         h.call(effSetBlockSize, 0, 1024);
         h.call(effMainsChanged, 0, 1);
         h.call(effStartProcess);
     }},
    {"Ardour",
     [](CStrictHost& h, float rate) {
         h.call(effOpen);
         h.call(effGetVstVersion);
         char bypass[] = "bypass";
         h.call(effCanDo, 0, 0, bypass);
         h.call(effSetSampleRate, 0, 0, nullptr, rate);
         h.call(effSetBlockSize, 0, 1024);
         h.call(effSetProgram, 0, 0);
         h.readAndRestoreParameters();
         h.call(effMainsChanged, 0, 1);
         // A new buffer size: off, the size, on again.
         h.call(effMainsChanged, 0, 0);
         h.call(effSetBlockSize, 0, 256);
         h.call(effMainsChanged, 0, 1);
     }},
    {"Audacity",
     [](CStrictHost& h, float rate) {
         h.call(effOpen);
         h.call(effGetVstVersion);
         h.call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
         h.call(effSetBlockSize, 0, 8192);
         h.call(effMainsChanged, 0, 1);
         h.call(effStartProcess);
         h.readAndRestoreParameters();
         h.call(effSetSampleRate, 0, 0, nullptr, rate); // the project's rate, while processing is on
     }},
    {"qvhost",
     [](CStrictHost& h, float rate) {
         h.call(effOpen);
         char name[64];
         h.call(effGetEffectName, 0, 0, name);
         h.call(effSetSampleRate, 0, 0, nullptr, rate);
         h.call(effSetBlockSize, 0, 512);
         h.call(effMainsChanged, 0, 1);
         h.call(effStartProcess);
     }},
};

TEST(ConfigurationCalls, noCallbackFromInsideAndTheOverlapIsReportedOnceAfterwards)
{
    for (const auto& [host, configure] : kOrders) {
        for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
            SCOPED_TRACE(testing::Message() << host << " at " << rate << " Hz");
            CStrictHost h;
            h.fx->setParameter(h.fx, kWindowOverlap, 0.5f);
            const float requested = h.overlap();
            configure(h, rate);
            for (const std::string& fault : h.faults)
                ADD_FAILURE() << fault;
            // The value the host reads at once is the one re-applied to the
            // window's length at the new rate.
            const float overlap = h.overlap();
            EXPECT_FLOAT_EQ(overlap, h.plugin().loudnessWindow().getOverlap() / 0.75f);
            // A new window length snaps the overlap to another value.
            const bool changed = overlap != requested;
            EXPECT_EQ(changed, rate != 44100.0f);
            const int before = h.overlapReports;
            for (int block = 0; block < 4; ++block)
                h.process(512);
            EXPECT_EQ(h.overlapReports - before, changed ? 1 : 0);
            if (changed) {
                EXPECT_EQ(h.lastOverlapReport, overlap);
            }
        }
    }
}

TEST(ConfigurationCalls, anEditorIdleBringsTheOverlapWhenNothingIsProcessed)
{
    CStrictHost h;
    h.fx->setParameter(h.fx, kWindowOverlap, 0.5f);
    h.call(effOpen);
    h.call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_TRUE(h.faults.empty());
    EXPECT_EQ(h.overlapReports, 0);
    // Idles come from the host's own loop, outside its configuration calls.
    h.fx->dispatcher(h.fx, effEditIdle, 0, 0, nullptr, 0.0f);
    h.fx->dispatcher(h.fx, effEditIdle, 0, 0, nullptr, 0.0f);
    h.process(64);
    EXPECT_EQ(h.overlapReports, 1);
    EXPECT_EQ(h.lastOverlapReport, h.overlap());

    // No overlap (the default) stays none at every length: nothing to tell.
    CStrictHost fresh;
    fresh.call(effOpen);
    fresh.call(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    fresh.fx->dispatcher(fresh.fx, effEditIdle, 0, 0, nullptr, 0.0f);
    fresh.process(64);
    EXPECT_EQ(fresh.overlapReports, 0);
}

} // namespace
