#pragma once
// One instance of the VST 3 face: a single component that is the audio
// processor and its edit controller at once, wrapping our own effect, which it
// creates through the module's VST entry and drives as a host drives it.
// VST 3 parameter ids are the effect's parameter indices; the host's bypass
// is one more parameter, tied to the effect's bypass switch through the
// editor-state extension, as is the state's document.
//
// Threads: process() belongs to the audio thread and allocates, locks and
// calls nothing but the effect's audio pass and parameter setters; a change
// of a parameter that is not to be set there waits, without the audio thread
// waiting, for the next call on the UI thread (the view's idle, the
// controller's parameter calls, a state call), which sets it. The rest is
// the host's UI thread. The effect's automate calls made on that thread
// while the view drives the editor (a fader drag) go out as begin, perform
// and end edit; its other calls (the meters from the audio pass, a
// configuration call's own reports) are not expected and need no answer:
// process() compares each of the effect's values with what the host has and
// sends those that differ as output parameter changes, once per block: the
// meters, and a value the effect made of another's change (the overlap it
// snaps to a new window length). restartComponent only for a new latency,
// from the editor's idle or a state load, never from a parameter call: a
// host loading a program may wait on it for good.
#include <atomic>
#include <string>
#include <vector>

#include "platform/vst/AEffect.h"
#include "core/EffectDescription.h"
#include "core/StateCodec.h"
#include "platform/vst/DeferredParameters.h"
#include "platform/vst3/Vst3Interfaces.h"

namespace vst3 {

class CVst3View;

// The host's bypass parameter ('byps'), after the effect's own.
constexpr ParamID kBypassId = 0x62797073;
// The factory presets as the host's program list ('prgm'): a program-change
// parameter whose steps are named after them, last of all.
constexpr ParamID kProgramId = 0x7072676d;

class CVst3Effect final : public IComponent,
                          public IAudioProcessor,
                          public IProcessContextRequirements,
                          public IEditController {
public:
    // One reference, the caller's; null when the effect cannot be created.
    static CVst3Effect* create();

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IPluginBase, once for both halves.
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // IComponent
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode) override { return kResultOk; }
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;

    // IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 size) override;
    // The effect's latency now, which the host then has; a later change is
    // told with restartComponent (tellLatency) from the editor's idle and
    // after a state load, never from inside setParamNormalized: a host
    // loading a program may wait on the restart for good there.
    uint32 getLatencySamples() override;
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override { return 0; }

    // IProcessContextRequirements: the effect reads the sample rate alone,
    // which the setup gives, so no field of the process context.
    uint32 getProcessContextRequirements() override { return 0; }

    // IEditController. Its setState and getState are the component's (one
    // signature, one slot of each half): the controller keeps nothing of its
    // own and reads the effect, so the component's state is all there is.
    tresult setComponentState(IBStream*) override { return kResultOk; }
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    // For the view: a call into the effect's editor on the UI thread; the
    // edits it made go out to the host when it returns.
    // On the UI thread, outside the host's parameter calls: a latency that
    // differs from what the host heard is told now.
    void tellLatency();
    VstIntPtr dispatchFromUi(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                             float opt = 0.0f);
    // The view that shows the editor, or null; the effect's own resize
    // requests go to it.
    void setOpenView(CVst3View* view) { openView = view; }
    CVst3View* getOpenView() const { return openView; }
    // The effect behind this instance, for a look from tests and benchmarks.
    AEffect* effect() const { return fx; }

    CVst3Effect(const CVst3Effect&) = delete;
    CVst3Effect& operator=(const CVst3Effect&) = delete;

private:
    CVst3Effect();
    ~CVst3Effect();
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
    bool hasExtension() const { return extension; }
    const SParameter* userParameter(ParamID id) const;
    const SParameter* anyParameter(ParamID id) const;
    float unitsIn(const SParameter& p, float normalised) const;
    void applyChange(ParamID id, float value); // audio thread
    void setDeferred(); // UI thread: the changes process() left
    void runPart(ProcessData& data, int32 start, int32 frames);
    void reportChanges(IParameterChanges* changes, int32 frames);
    void heardBy(int32 index, float value) { heard[index].store(value, std::memory_order_relaxed); }
    void automated(VstInt32 index, float value);
    void finishUiCall();
    void followBypass();
    core::SStateFormat stateFormat() const;
    void setBypass(bool on);
    void loadProgram(ParamValue value);
    uint32 effectLatency() const;

    const SEffectDescription& description;
    std::vector<const SParameter*> shown; // the rows this face shows, in id order
    std::vector<const SParameter*> meters; // those of them that are meters
    AEffect* fx = nullptr;
    std::atomic<uint32> references{1};
    bool extension = false; // the effect has the editor-state extension
    IComponentHandler* handler = nullptr;
    IComponentHandler2* handler2 = nullptr;
    std::atomic<double> rate;
    int32 maxBlock = 4096; // until the host tells its largest block
    bool active = false;
    std::atomic<bool> bypassed{false};
    int32 program = 0; // the factory preset last loaded
    // Per parameter, the value the host has: what it set or was told last.
    // Written after the effect's value, so that a block in between sends the
    // new value once more at worst.
    std::atomic<float> heard[64];
    // Set after every call that may change a user parameter (the host's, the
    // editor's, a state load): only then are they compared, the meters always.
    std::atomic<bool> valuesTouched{true};
    bool editing[64] = {}; // per parameter, an edit begun in the current UI call
    int uiDepth = 0;
    std::atomic<bool> documentChanged{false};
    CDeferredParameters deferred; // from process() to the UI thread
    CVst3View* openView = nullptr;
    uint32 heardLatency = 0; // UI thread: what the host last asked and heard
};

} // namespace vst3
