#pragma once
// Quorvala's plug-in object: the one instance the host creates through the
// entry point. It owns every processing object (detectors, smoother,
// K-weighting, loudness window, true-peak detector) and the transfer curve,
// defines the eleven host parameters and runs the audio pass.
//
// Threads: the host's audio thread runs processReplacing, which reports the
// meters through setParameterAutomated; setParameter also arrives from the
// host's parameter thread and from the editor. Every value that more than one
// thread reads or writes is a relaxed 32-bit atomic (the stored parameter
// values, rmsMode, bypass, makeUpGain, the window length bounds). The work
// buffers belong to the audio thread alone.
#include <atomic>
#include <cstdint>
#include <memory>

#include "editor/DynamicsSwitches.h"
#include "platform/vst/AudioEffectX.h"
#include "plugin/BlockBuffers.h"
#include "plugin/Parameters.h"

class CSimpleFilter;
class CSingleChannelLKFS;
class CFloatingWindow;
class CTruePeak;
class CStaticCurve;
class CStaticCurveEditor;

class CMeters : public AudioEffectX, public CDynamicsSwitches {
public:
    explicit CMeters(audioMasterCallback host);
    ~CMeters() override;

    // Sizes the audio pass's buffers for the announced block size and rate;
    // processing has not started yet (or is suspended) when the host calls it.
    void resume() override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void processDoubleReplacing(double** inputs, double** outputs, int32_t frames) override;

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

    // Which detector drives the curve, and the bypass; the curve view
    // switches them.
    void selectRmsDetector() override;
    void selectPeakDetector() override;
    bool isBypassed() const override { return bypass.load(std::memory_order_relaxed); }
    void setBypass(bool on) override { bypass.store(on, std::memory_order_relaxed); }
    bool isRmsMode() const { return rmsMode.load(std::memory_order_relaxed); }

    CStaticCurve* getCurve() const { return curve.get(); }
    const CFloatingWindow& loudnessWindow() const { return *window; }

private:
    float stored(int32_t index) const;
    void store(int32_t index, float value);
    void resendGain();
    void applyWindowLength(float value);
    void followHostRate();
    void copyThrough(float** inputs, float** outputs, int32_t frames);
    void runDynamics(float** inputs, float** outputs, int32_t frames);
    void measureLoudness(const float* signal, int32_t frames);
    void measureTruePeak(const float* signal, int32_t frames);

    std::unique_ptr<CSingleChannelLKFS> kWeighting;
    std::unique_ptr<CFloatingWindow> window;
    std::unique_ptr<CTruePeak> truePeak;
    std::unique_ptr<CStaticCurve> curve;
    CBlockBuffers buffers; // scratch and queues of the audio pass
    int32_t channelCount = 2;
    std::unique_ptr<CSimpleFilter> smoother;
    std::unique_ptr<CSimpleFilter> peakDetector;
    std::unique_ptr<CSimpleFilter> rmsDetector;
    std::atomic<bool> rmsMode{false};
    std::atomic<bool> bypass{false};
    std::atomic<float> makeUpGain{1.0f};
    std::atomic<uint32_t> minWindowLength{64};
    std::atomic<uint32_t> maxWindowLength{44100};
    std::atomic<float> values[kNumParameters];
    char programName[25] = {};
    CStaticCurveEditor* curveEditor = nullptr; // owned by the effect base
    float measuredRate = 0.0f; // audio thread: the rate the meters are designed for
};
