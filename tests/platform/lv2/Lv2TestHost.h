#pragma once
// A small LV2 host for the tests: loads the bundle's module as hosts do,
// instantiates the plug-in at a rate, connects every port to its own buffer
// and runs it, with a URID map and a worker as its features. The glue's own
// instance is reached through the handle (what instance access hands a UI),
// for a look at the effect behind it.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "lv2/atom/atom.h"
#include "lv2/core/lv2.h"
#include "lv2/urid/urid.h"
#include "lv2/worker/worker.h"
#include "platform/lv2/Lv2Effect.h"

class CLv2TestHost {
public:
    explicit CLv2TestHost(double rate, int maxFrames = 4096);
    ~CLv2TestHost();

    // The control port's value, by its symbol.
    float& control(const std::string& symbol);
    float* in(int channel) { return audio[channel].data(); }
    float* out(int channel) { return audio[2 + channel].data(); }
    // Hands the notify port its empty buffer, as hosts do, then runs; then
    // does the work run() scheduled, unless workAfterRun is off.
    void run(int frames);
    // The worker's turn: the plug-in's work for what run() scheduled, as a
    // host's worker thread does it.
    void work();
    bool workAfterRun = true;
    std::atomic<int> workScheduled{0}; // requests from run() not yet worked
    const LV2_Atom_Sequence* notify() const { return reinterpret_cast<const LV2_Atom_Sequence*>(notifyBuffer.data()); }
    LV2_URID map(const std::string& uri);
    std::string unmap(LV2_URID urid) const { return urid > 0 && urid <= uris.size() ? uris[urid - 1] : ""; }
    // The latency port's value after the last run (-1 before any).
    float latency() const { return latencyPort; }
    // The effect's display text of a parameter, as a number ("-oo": -inf).
    double display(int parameter) const;

    LV2_Handle handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    AEffect* effect() const { return static_cast<CLv2Effect*>(handle)->effect(); }

private:
    void* library = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    float latencyPort = -1.0f;
    std::vector<uint64_t> notifyBuffer = std::vector<uint64_t>(64);
    std::vector<std::string> uris; // URID n is uris[n - 1]
    LV2_URID_Map mapFeature{this, [](LV2_URID_Map_Handle h, const char* uri) {
                                return static_cast<CLv2TestHost*>(h)->map(uri);
                            }};
    LV2_Worker_Schedule scheduleFeature{this, [](LV2_Worker_Schedule_Handle h, uint32_t, const void*) {
                                            ++static_cast<CLv2TestHost*>(h)->workScheduled;
                                            return LV2_WORKER_SUCCESS;
                                        }};
    const LV2_Worker_Interface* worker = nullptr;
};

// A text's leading number, minus infinity for "-oo".
double displayedNumber(const std::string& text);
