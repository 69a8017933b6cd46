#pragma once
// One instance of the LV2 face: our own effect, created through the module's
// VST entry and driven as a host drives it. The LV2 ports map onto the
// effect's audio and parameters; the effect's host callback is answered here.
//
// Threads: run() belongs to the audio thread. A port value of a parameter
// that is not to be set on the audio thread waits there, and the host's
// worker (when it offers one), the editor's idle, activation and the state
// calls set it, none of them on the audio thread. The editor (CLv2Ui) calls the
// effect from the UI thread, and the effect's automate calls made on that
// thread go to the UI; the others (the meters, from run()) need no answer:
// run() reads the meters from the effect. The host's port values that the
// UI receives reach the effect from the UI thread, as a VST host's
// automation does from any thread. The effect's editor state (for Quorvala
// the curve, detector and bypass) is saved and restored through the LV2
// state interface on the host's threads; the effect's notice that the user
// changed it (on the UI thread) raises a flag that the next run() turns
// into a state:StateChanged event on the notify port.
#include <atomic>
#include <cstdint>
#include <memory>

#include "lv2/atom/atom.h"
#include "lv2/core/lv2.h"
#include "lv2/state/state.h"
#include "lv2/urid/urid.h"
#include "lv2/worker/worker.h"
#include "platform/vst/DeferredParameters.h"
#include "platform/lv2/Lv2PluginData.h"
#include "platform/vst/AEffect.h"

class CLv2Effect {
public:
    // Null when the effect cannot be created.
    static CLv2Effect* create(double rate, const LV2_Feature* const* features);
    ~CLv2Effect(); // closes the effect, which deletes it
    CLv2Effect(const CLv2Effect&) = delete;
    CLv2Effect& operator=(const CLv2Effect&) = delete;

    void connect(uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(uint32_t frames);
    // The host's value of a control port, in the port's units: an input is
    // set as the host's parameter change unless the effect has it already
    // (the editor's own change coming back); a meter is shown.
    void takeHostValue(uint32_t control, float value);
    // Off the audio thread: the port values that run() left for it.
    void setWaitingValues();
    // How many times run() was called: a UI tells from it whether the
    // effect runs.
    uint32_t runCount() const { return runs.load(std::memory_order_relaxed); }

    AEffect* effect() const { return fx; }
    double rate() const { return sampleRate; }

    // The LV2 state interface: the effect's editor-state document as a
    // string under the plug-in's URI#editorState, POD and portable.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle state);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle state);
    static const LV2_State_Interface stateInterface;
    // The LV2 worker interface: its work sets the waiting values.
    static const LV2_Worker_Interface workerInterface;

private:
    explicit CLv2Effect(double rate);
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
    void applyControl(uint32_t control);
    void setControl(uint32_t control, float value, bool inRun);
    void writeMeter(uint32_t control);
    // The effect's value of a port in its units, as the port shows it.
    float portValue(uint32_t control) const;
    float unitsOf(uint32_t control, float normalised) const;
    void writeNotifications();
    void mapUris(const LV2_Feature* const* features);

    AEffect* fx = nullptr;
    double sampleRate;
    int32_t blockSize = 4096; // unless the host tells its largest block
    float* audio[kLv2AudioPorts] = {};
    std::unique_ptr<float*[]> controls; // per control port, the host's value
    // Per control port, at the last run: an input's host value, a meter's
    // stored value (the effect's, normalised) and what its port showed for it.
    std::unique_ptr<float[]> lastSeen;
    std::unique_ptr<float[]> meterShown;
    // The control ports in the order run() visits them: the inputs, then
    // the meters from firstMeter on.
    std::unique_ptr<uint32_t[]> runOrder;
    uint32_t firstMeter = 0;
    CDeferredParameters waiting;       // by parameter index, from run()
    bool leftInRun = false;            // run() left a value in this call
    const LV2_Worker_Schedule* worker = nullptr;
    std::atomic<uint32_t> runs{0}; // written by the audio thread alone
    bool editorState = false; // the effect has Tervane's editor-state extension
    LV2_Atom_Sequence* notify = nullptr;
    float* latency = nullptr; // the latency port, written every run
    std::atomic<bool> stateChanged{false};
    const LV2_URID_Map* map = nullptr; // null: no state, no notifications
    struct {
        LV2_URID string, literal, sequence, object, stateChanged, editorStateKey;
    } urids{};
};
