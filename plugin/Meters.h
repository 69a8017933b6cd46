#pragma once
// Quorvala's plug-in object: the one instance the host creates through the
// entry point. It owns every processing object (detectors, smoother,
// K-weighting, loudness window, true-peak detector) and the transfer curve,
// defines the eleven host parameters and runs the audio pass.
//
// Threads: the host's audio thread runs processReplacing, which reports the
// meters to the host at the end of each block; setParameter and the rate
// also arrive from the host's other threads, setParameter from the editor.
// Every value that more than one thread reads or writes is a relaxed 32-bit
// atomic (the stored parameter values, rmsMode, bypass, makeUpGain, the
// base's sample rate). The work buffers belong to the audio thread alone.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dsp/DelayLine.h"
#include "dsp/InstructionSet.h"
#include "dsp/SimpleFilter.h"
#include "editor/DynamicsSwitches.h"
#include "editor/StaticCurveEditor.h"
#include "platform/vst/AudioEffectX.h"
#include "plugin/AudioPassOptions.h"
#include "plugin/BlockBuffers.h"
#include "plugin/Parameters.h"

class CSingleChannelLKFS;
class CFloatingWindow;
class CTruePeak;
class CTruePeakCeiling;
class CStaticCurve;

// Final: the audio pass reports meters past the virtual setParameter.
class CMeters final : public AudioEffectX, public CDynamicsSwitches {
public:
    // face: the one the host sees (EFace); its editor shows that face's rows.
    explicit CMeters(audioMasterCallback host, uint8_t face = kFaceVst2);
    ~CMeters() override;

    // Sizes the audio pass's buffers for the announced block size and rate;
    // processing has not started yet (or is suspended) when the host calls it.
    void resume() override;
    // Redesigns the detectors' and the smoother's coefficients for the new
    // rate, whether processing runs or not, and keeps the window's duration.
    // An overlap that re-snaps to another value at the new length reaches
    // the host later (see reportOverlapIfDue): hosts build the state their
    // callback needs around their configuration calls and do not expect one
    // from inside.
    void setSampleRate(float rate) override;
    // The host's calls; an editor idle also brings a due overlap report.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void processDoubleReplacing(double** inputs, double** outputs, int32_t frames) override;
    // processReplacing with a sidechain for the detector: two channels, the
    // second may be null (a mono sidechain), or none at all (null).
    void processWithSidechain(float** inputs, const float* const* sidechain, float** outputs, int32_t frames);

    // The choices beyond the design (any thread). Each field crosses on its
    // own, so a block may see one new field before another: every mix is a
    // valid setting. The pass takes them at the start of a block.
    void setPassOptions(const CAudioPassOptions& options);
    CAudioPassOptions getPassOptions() const;
    // The samples the audio leaves late with the current options and rate.
    int32_t getLatencySamples() const { return latencyFor(getPassOptions(), getSampleRate()); }
    // The pass and the curve's lanes run the widest build the processor
    // has (all give the same bits); this keeps both on a narrower one, never
    // a wider one. Call before processing starts.
    void useBuild(InstructionSet narrower);

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    // The editor-state extension (platform/vst/EditorStateExtension.h).
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // The editor-state document of what the editor holds now.
    std::string getEditorState();
    // Applies a document whole (any thread but the audio thread, also while
    // audio runs), or refuses it whole with the reason in error and changes
    // nothing. Never calls the host.
    bool setEditorState(std::string_view text, std::string& error);

    // Which detector drives the curve, and the bypass; the curve view
    // switches them.
    void selectRmsDetector() override;
    void selectPeakDetector() override;
    bool isBypassed() const override { return bypass.load(std::memory_order_relaxed); }
    void setBypass(bool on) override { bypass.store(on, std::memory_order_relaxed); }
    void editedByUser() override;
    int32_t factoryPresetCount() const override;
    const char* factoryPresetName(int32_t preset) const override;
    bool applyFactoryPresetCurve(int32_t preset) override;
    float factoryPresetValue(int32_t preset, int32_t index) const override;
    bool isRmsMode() const { return rmsMode.load(std::memory_order_relaxed); }

    CStaticCurve* getCurve() const { return curve.get(); }

    // Each of the first release's parameters' place in the storage order of
    // the values; the later ones follow them by id.
    static constexpr int32_t kSlotOf[kNumParameters] = {8, 9, 4, 5, 10, 6, 7, 1, 0, 2, 3};
    const CFloatingWindow& loudnessWindow() const { return *window; }

private:
    // index: the id of a row.
    static size_t slotOf(int32_t index)
    {
        const uint32_t id = uint32_t(index);
        return id < uint32_t(kNumParameters) ? size_t(kSlotOf[id]) : size_t(id);
    }
    float stored(int32_t index) const { return values[slotOf(index)].load(std::memory_order_relaxed); }
    void store(int32_t index, float value) { values[slotOf(index)].store(value, std::memory_order_relaxed); }
    void resendGain();
    void applyPassOption(const SParameter& row, float value);
    // tellHost: report the re-applied overlap at once, as a parameter change
    // does; otherwise, if it snapped to another value, it is due for the
    // next block or editor idle.
    void applyWindowLength(float value, bool tellHost);
    // Sends a due overlap report once, with the value getParameter gives,
    // from whichever of the audio thread or the editor's idle comes first.
    void reportOverlapIfDue();
    void followHostRate();
    // showMeter stores a meter and hands it to the editor. reportMeter is
    // how the audio pass tells of a meter, once per block with its latest
    // value: what setParameterAutomated does for a meter (the meter's case
    // of setParameter, then the host's automate call), except that the host
    // is called only when the value differs from the stored one, which is
    // what the host last heard (a report, its own setParameter, a detector
    // switch). No host needs a meter more often, and each call may cost it
    // a redraw or mark its session as modified.
    void showMeter(int32_t index, float value)
    {
        store(index, value);
        if (curveEditor)
            curveEditor->setParameter(index, value);
    }
    void reportMeter(int32_t index, float value)
    {
        const bool changed = !sameBits(value, stored(index));
        showMeter(index, value);
        if (changed)
            automate(index, value);
    }
    // Bit for bit, so that a NaN meter is not sent again either.
    static bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    void copyThrough(float** inputs, float** outputs, int32_t frames);
    // What one block runs with: the options taken at its start, their delays
    // at the rate, the sidechain's channels (null when none).
    struct BlockSetting {
        CAudioPassOptions options;
        CPassDelays delays;
        const float* sidechain[2];
    };
    BlockSetting settingFor(const float* const* sidechain);
    void pass(float** inputs, float** outputs, int32_t frames, bool bypassed, const BlockSetting& setting);
    void passForAvx512(float** inputs, float** outputs, int32_t frames, bool bypassed, const BlockSetting& setting);
    void passForAvx2(float** inputs, float** outputs, int32_t frames, bool bypassed, const BlockSetting& setting);
    void passForBaseline(float** inputs, float** outputs, int32_t frames, bool bypassed, const BlockSetting& setting);
    void delayAhead(float** inputs, float** delayed, int32_t frames);
    struct DynamicsChunk;
    void runDynamics(const float* detected, float** inputs, float** outputs, int32_t frames);
    void drainDynamics(float** inputs, float** outputs, DynamicsChunk& last, bool rms);
    void applyGains(float** inputs, float** outputs, int32_t start, const float* gain, int32_t count);
    void measure(const float* left, const float* right, int32_t frames, bool stereo);
    template <class Steps>
    void weighAndFindTruePeak(const float* signal, int32_t frames, CTruePeak& peak, Steps& loudnessSteps);
    void reportMeasurements(bool stereo);

    // Made at construction; their own members say which thread may use what
    // (the smoother's and detectors' coefficients and the window's length and
    // hop are atomics that any thread sets, the curve publishes its breakpoints).
    std::unique_ptr<CSingleChannelLKFS> kWeighting;
    std::unique_ptr<CFloatingWindow> window;
    std::unique_ptr<CTruePeak> truePeak;
    std::unique_ptr<CStaticCurve> curve;
    // The right channel's meters, run in stereo measurement only.
    std::unique_ptr<CSingleChannelLKFS> kWeightingRight;
    std::unique_ptr<CTruePeak> truePeakRight;
    std::unique_ptr<CTruePeakCeiling> ceiling;
    // Held by their final types, so that the audio pass calls process directly.
    std::unique_ptr<CSimpleSmooth> smoother;
    std::unique_ptr<CSimplePeak> peakDetector;
    std::unique_ptr<CSimpleRMS> rmsDetector;
    CStaticCurveEditor* curveEditor = nullptr; // owned by the effect base
    int32_t channelCount = 2;
    // Any thread: relaxed 32-bit atomics, each read and written whole.
    std::atomic<bool> rmsMode{false};
    std::atomic<bool> bypass{false};
    std::atomic<float> makeUpGain{1.0f};
    std::atomic<float> values[kParameterIds]; // in storage order (slotOf)
    std::atomic<bool> overlapDue{false}; // changed without telling the host
    std::atomic<DetectorInput> detectorInput{DetectorInput::left};
    std::atomic<bool> stereoLoudness{false};
    std::atomic<float> lookaheadMs{0.0f};
    std::atomic<bool> ceilingOn{false};
    std::atomic<float> ceilingDbtp{0.0f};
    // The host's configuration thread, while the audio does not run.
    char programName[25] = {};
    InstructionSet build = widestInstructionSet(); // the pass's build for this processor
    // Audio thread.
    CBlockBuffers buffers; // scratch and queues of the audio pass
    CDelayLine lookaheadLines[2]; // the audio ahead of the curve's gain
    float measuredRate = 0.0f; // the rate the meters are designed for
    bool ceilingRan = false;   // the ceiling ran in the last block
};
