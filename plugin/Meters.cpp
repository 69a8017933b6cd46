#include "plugin/Meters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "curve/StaticCurve.h"
#include "dsp/FloatingWindow.h"
#include "dsp/SimpleFilter.h"
#include "dsp/SingleChannelLKFS.h"
#include "dsp/TruePeak.h"
#include "dsp/TruePeakCeiling.h"
#include "editor/StaticCurveEditor.h"
#include "plugin/FactoryPresets.h"
#include "platform/vst/EditorStateExtension.h"
#include "core/EffectDescription.h"
#include "plugin/EditorState.h"

namespace {

// The stored values are kept in this order of parameter indices; the
// header's slot table is its inverse.
constexpr int32_t kStorageOrder[kNumParameters] = {8, 7, 9, 10, 2, 3, 5, 6, 0, 1, 4};

constexpr bool slotsInvertStorageOrder()
{
    for (int32_t s = 0; s < kNumParameters; ++s)
        if (CMeters::kSlotOf[kStorageOrder[s]] != s)
            return false;
    return true;
}
static_assert(slotsInvertStorageOrder());

} // namespace

// The VST 2.4 face keeps its eleven parameters; in the others the record
// counts every id, so that the faces reach the later ones too.
CMeters::CMeters(audioMasterCallback host, uint8_t face)
    : AudioEffectX(host, 1, face == kFaceVst2 ? kNumParameters : kParameterIds)
{
    for (auto& v : values)
        v.store(0.0f, std::memory_order_relaxed);

    smoother = std::make_unique<CSimpleSmooth>(0.005f, 0.015f, 48000.0f, 0.0f);
    peakDetector = std::make_unique<CSimplePeak>(0.00225f, 0.005f, 48000.0f, 0.0f);
    rmsDetector = std::make_unique<CSimpleRMS>(0.003f, 0.0f, 48000.0f, 0.0f);
    makeUpGain.store(1.0f, std::memory_order_relaxed);
    // Starts from peak mode with gain 0 stored, so the selection re-sends the
    // gain (0) and drops the peak meter to 0, both through the host.
    selectRmsDetector();

    canProcessReplacing(true);
    canDoubleReplacing(true);
    setNumInputs(channelCount);
    setNumOutputs(channelCount);
    setUniqueID(effectDescription().uniqueId);
    std::strcpy(programName, "Default");

    for (const SParameter& row : kParameterRows)
        store(int32_t(row.id), row.defaultNormalised);

    kWeighting = std::make_unique<CSingleChannelLKFS>(0, getSampleRate());
    window = std::make_unique<CFloatingWindow>(windowLengthFor(stored(kWindowLength), getSampleRate()), 0.0f);
    truePeak = std::make_unique<CTruePeak>(getSampleRate());
    kWeightingRight = std::make_unique<CSingleChannelLKFS>(0, getSampleRate());
    truePeakRight = std::make_unique<CTruePeak>(getSampleRate());
    ceiling = std::make_unique<CTruePeakCeiling>(getSampleRate());
    for (CDelayLine& line : lookaheadLines)
        line.reserve(lookaheadRoomFor(getSampleRate()));
    measuredRate = getSampleRate();
    buffers.prepare(blockSize, truePeak->getOversamplingFactor());

    // The editor attaches itself to the effect and builds the default curve,
    // which is ours from here on.
    // The editor shows the rows of the face the host sees.
    std::vector<SParameter> shown;
    for (int32_t i = 0; i < effectDescription().parameterCount; ++i)
        if (effectDescription().parameters[i].faces & face)
            shown.push_back(effectDescription().parameters[i]);
    curveEditor = new CStaticCurveEditor(this, this, shown.data(), int32_t(shown.size()));
    curve.reset(curveEditor->getCurve());
}

CMeters::~CMeters()
{
    peakDetector.reset();
    rmsDetector.reset();
    smoother.reset();
    curve.reset();
    truePeak.reset();
    window.reset();
    kWeighting.reset();
    truePeakRight.reset();
    kWeightingRight.reset();
    ceiling.reset();
}

void CMeters::setPassOptions(const CAudioPassOptions& options)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    detectorInput.store(options.detectorInput, relaxed);
    stereoLoudness.store(options.stereoLoudness, relaxed);
    lookaheadMs.store(options.lookaheadMs, relaxed);
    ceilingOn.store(options.ceilingOn, relaxed);
    ceilingDbtp.store(options.ceilingDbtp, relaxed);
    curve->setBelowCurve(options.belowCurve);
}

CAudioPassOptions CMeters::getPassOptions() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    CAudioPassOptions options;
    options.detectorInput = detectorInput.load(relaxed);
    options.stereoLoudness = stereoLoudness.load(relaxed);
    options.lookaheadMs = lookaheadMs.load(relaxed);
    options.ceilingOn = ceilingOn.load(relaxed);
    options.ceilingDbtp = ceilingDbtp.load(relaxed);
    options.belowCurve = curve->getBelowCurve();
    return options;
}

void CMeters::setParameter(int32_t index, float value)
{
    switch (index) {
    case kAttack:
        store(index, value);
        smoother->setAttack(smootherTimeFor(attackTimeFor(value)), getSampleRate());
        break;
    case kRelease:
        store(index, value);
        smoother->setRelease(smootherTimeFor(releaseTimeFor(value)), getSampleRate());
        break;
    case kGain:
        store(index, value);
        makeUpGain.store(makeUpGainFor(value), std::memory_order_relaxed);
        break;
    case kPrecision:
        // A negative value records, without re-applying, a precision the
        // curve already has.
        if (value >= 0.0f) {
            curve->setSelectedPrecision(precisionFor(value));
            store(index, value);
        } else {
            store(index, value + 2.0f);
        }
        break;
    case kWindowLength:
        applyWindowLength(value, true);
        break;
    case kWindowOverlap: {
        // At most 75 %: beyond it the hop shrinks toward one sample and the
        // window work per block toward the window length per sample.
        float requested = requestedOverlapFor(value);
        if (std::isnan(requested))
            requested = 0.0f;
        const float achieved = window->setOverlap(std::min(requested, 0.75f));
        store(index, achieved / 0.75f);
        break;
    }
    case kControlSignal:
    case kRmsLevel:
    case kPeakLevel:
    case kLoudness:
    case kTruePeak:
        showMeter(index, value);
        return;
    default: {
        // A later row's value is kept for what its processing reads.
        const SParameter* row = parameterRow(index);
        if (!row)
            return;
        if (row->kind == EParameterKind::kMeter) {
            showMeter(index, value);
            return;
        }
        store(index, value);
        applyPassOption(*row, value);
        break;
    }
    }
    // Whoever set it (the host's automation, on any thread, or the editor's
    // own fader), the open window shows it at its next idle.
    if (curveEditor)
        curveEditor->parameterChanged(index);
}

// The later rows that choose how the pass runs set their field of the
// options (plain atomics: any thread, the audio thread too). Values beyond
// a range are held to it; not a number is the row's default.
void CMeters::applyPassOption(const SParameter& row, float value)
{
    const float plain = std::isnan(value) ? unitsFor(row, row.defaultNormalised, 0.0) : unitsFor(row, value, 0.0);
    constexpr auto relaxed = std::memory_order_relaxed;
    switch (row.id) {
    case kLookahead:
        lookaheadMs.store(std::clamp(plain, 0.0f, CAudioPassOptions::kLongestLookaheadMs), relaxed);
        break;
    case kCeiling:
        ceilingOn.store(labelFor(row, plain) == nullptr, relaxed);
        ceilingDbtp.store(clampedCeiling(plain), relaxed);
        break;
    case kBelowCurve:
        curve->setBelowCurve(plain >= 0.5f ? BelowCurve::firstPointGain : BelowCurve::cut40dB);
        break;
    default:
        break;
    }
}

// Every time constant holds in seconds at every rate: the detectors keep
// their design times, the smoother the current attack and release; at
// 48000 Hz the coefficients are those of construction. Only atomics change
// (the coefficients, the window's length and hop), so a host may tell the
// rate while the audio thread runs.
void CMeters::setSampleRate(float rate)
{
    const bool changed = rate != getSampleRate();
    AudioEffectX::setSampleRate(rate);
    smoother->setSampleRate(rate);
    peakDetector->setSampleRate(rate);
    rmsDetector->setSampleRate(rate);
    // One "Delka okna" value means one duration at every rate.
    if (changed)
        applyWindowLength(stored(kWindowLength), false);
}

VstIntPtr CMeters::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == effEditIdle)
        reportOverlapIfDue();
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

void CMeters::reportOverlapIfDue()
{
    // The exchange only when a report is due: the audio thread asks every block.
    if (!overlapDue.load(std::memory_order_relaxed) || !overlapDue.exchange(false, std::memory_order_acq_rel))
        return;
    automate(kWindowOverlap, stored(kWindowOverlap));
}

void CMeters::applyWindowLength(float value, bool tellHost)
{
    store(kWindowLength, value);
    window->setNextStart(0);
    // Lengths beyond the bounds (host values outside 0..1) are held at the
    // nearest bound: the window needs a count of samples.
    window->setLength(windowLengthFor(value, getSampleRate()));
    const float overlap = stored(kWindowOverlap);
    if (tellHost) {
        setParameterAutomated(kWindowOverlap, overlap);
        return;
    }
    // The host hears of the overlap only if it snapped to another value.
    setParameter(kWindowOverlap, overlap);
    if (!sameBits(stored(kWindowOverlap), overlap))
        overlapDue.store(true, std::memory_order_release);
}

float CMeters::getParameter(int32_t index)
{
    return parameterRow(index) ? stored(index) : 0.0f;
}

void CMeters::getParameterName(int32_t index, char* text)
{
    if (const SParameter* row = parameterRow(index))
        std::strcpy(text, row->name);
}

void CMeters::getParameterLabel(int32_t index, char* label)
{
    if (const SParameter* row = parameterRow(index))
        std::strcpy(label, row->unit);
}

void CMeters::getParameterDisplay(int32_t index, char* text)
{
    const SParameter* row = parameterRow(index);
    if (!row)
        return;
    const float v = stored(index);
    if (row->kind == EParameterKind::kMeter) {
        dB2string(meterToLevel(v, meterScaleOf(*row)), text, 8);
        return;
    }
    switch (index) {
    case kAttack:
        float2string(attackTimeFor(v) * 1000.0f, text, 8);
        break;
    case kRelease:
        float2string(releaseTimeFor(v) * 1000.0f, text, 8);
        break;
    case kGain:
        dB2string(makeUpGain.load(std::memory_order_relaxed), text, 8);
        break;
    case kWindowLength:
        ms2string(float(window->getLength()), text, 8);
        break;
    case kWindowOverlap:
        float2string(float(0.75 * v) * 100.0f, text, 8);
        break;
    default: { // the value in its row's units (the precision: the stored value itself), or its text
        const double units = plainOf(*row, v, getSampleRate());
        if (index < kNumParameters) {
            float2string(float(units), text, 8);
            break;
        }
        // Later rows reach only our own faces and editor, which have room
        // for 24 characters: their texts, or the value to the hundredth
        // (a ceiling of -1 dBTP is stored as -0.99999...).
        if (const char* label = labelFor(*row, units))
            std::snprintf(text, kVstMaxParamStrLen + 16, "%s", label);
        else
            std::snprintf(text, kVstMaxParamStrLen + 16, "%.2f", units + 0.0); // a zero reads "0.00"
        break;
    }
    }
}

void CMeters::setProgramName(char* name)
{
    std::strncpy(programName, name, 24);
    programName[24] = '\0';
}

void CMeters::getProgramName(char* name)
{
    std::memcpy(name, programName, 24); // zero-filled after the name's end
    name[24] = '\0';
}

// The identity strings are written with their terminator only: nothing
// beyond what the text needs lands in the host's buffer.
bool CMeters::getEffectName(char* name)
{
    std::strcpy(name, effectDescription().name);
    return true;
}

bool CMeters::getProductString(char* text)
{
    std::strcpy(text, effectDescription().name);
    return true;
}

bool CMeters::getVendorString(char* text)
{
    std::strcpy(text, effectDescription().vendor);
    return true;
}

int32_t CMeters::getVendorVersion() { return effectDescription().vendorVersion; }

void CMeters::resendGain()
{
    const float x = getParameter(kGain);
    const float g = 9.0f * x + 1.0f;
    setParameterAutomated(kGain, (g - 1.0f) / 9.0f);
}

void CMeters::selectRmsDetector()
{
    if (!rmsMode.load(std::memory_order_relaxed) && makeUpGain.load(std::memory_order_relaxed) <= 10.0f)
        resendGain();
    rmsMode.store(true, std::memory_order_relaxed);
    setParameterAutomated(kPeakLevel, 0.0f);
}

void CMeters::selectPeakDetector()
{
    if (rmsMode.load(std::memory_order_relaxed) && makeUpGain.load(std::memory_order_relaxed) >= 1.0f)
        resendGain();
    rmsMode.store(false, std::memory_order_relaxed);
    setParameterAutomated(kRmsLevel, 0.0f);
}

// ---- the editor state -------------------------------------------------------

VstInt32 CMeters::canDo(char* text)
{
    return std::strcmp(text, kEditorStateCanDo) == 0 ? 1 : 0;
}

std::string CMeters::getEditorState()
{
    SEditorState state;
    state.rmsDetector = isRmsMode();
    state.bypass = isBypassed();
    state.curve = curve->getShape();
    return writeEditorState(state, curve->getPlot());
}

// The new curve is built before anything changes, so a refused document
// leaves all as it was; the switches are plain atomics and the curve goes
// in with one edit, so the audio thread sees each before or after. The
// detector switches without the editor's host calls (the gain re-send, the
// idle detector's meter through automation): this is a call of the host.
bool CMeters::setEditorState(std::string_view text, std::string& error)
{
    SEditorState state;
    if (!parseEditorState(text, curve->getPlot(), state, error))
        return false;
    std::unique_ptr<CStaticCurve> replacement = curve->buildLike(state.curve);
    if (state.rmsDetector != isRmsMode()) {
        rmsMode.store(state.rmsDetector, std::memory_order_relaxed);
        showMeter(state.rmsDetector ? kPeakLevel : kRmsLevel, 0.0f);
    }
    setBypass(state.bypass);
    curve->replaceWith(std::move(replacement));
    if (curveEditor)
        curveEditor->editorStateChanged();
    return true;
}

void CMeters::editedByUser()
{
    if (audioMaster)
        audioMaster(&cEffect, audioMasterVendorSpecific, kEditorStateIndex, kEditorStateChanged, nullptr, 0.0f);
}

int32_t CMeters::factoryPresetCount() const { return kFactoryPresetCount; }

const char* CMeters::factoryPresetName(int32_t preset) const
{
    return preset >= 0 && preset < kFactoryPresetCount ? kFactoryPresets[preset].name : "";
}

bool CMeters::applyFactoryPresetCurve(int32_t preset)
{
    std::string error;
    return preset >= 0 && preset < kFactoryPresetCount && setEditorState(presetText(kFactoryPresets[preset]), error);
}

float CMeters::factoryPresetValue(int32_t preset, int32_t index) const
{
    return preset >= 0 && preset < kFactoryPresetCount ? presetValue(kFactoryPresets[preset], index) : 0.0f;
}

namespace {

void refuse(SEditorStateRequest& request, const std::string& why)
{
    const size_t n = std::min(why.size(), sizeof request.message - 1);
    std::memcpy(request.message, why.data(), n);
    request.message[n] = '\0';
}

} // namespace

VstIntPtr CMeters::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (index != kEditorStateIndex)
        return 0;
    auto* request = static_cast<SEditorStateRequest*>(ptr);
    switch (value) {
    case kGetEditorState: {
        if (!request)
            return 0;
        const std::string document = getEditorState();
        request->size = int64_t(document.size());
        if (!request->text || request->size > request->capacity)
            return 0;
        std::memcpy(request->text, document.data(), document.size());
        return 1;
    }
    case kSetEditorState: {
        if (!request)
            return 0;
        std::string error;
        if (request->size < 0 || (request->size > 0 && !request->text))
            error = "no document was given";
        else if (request->size > kMaxEditorStateSize)
            error = "the document is larger than " + std::to_string(kMaxEditorStateSize / 1024) + " KiB";
        else if (setEditorState(std::string_view(request->text, size_t(request->size)), error))
            return 1;
        refuse(*request, error);
        return 0;
    }
    case kGetBypass:
        return isBypassed() ? 1 : 0;
    case kGetLatency:
        return getLatencySamples();
    case kSetBypass:
        setBypass(opt >= 0.5f);
        if (curveEditor)
            curveEditor->editorStateChanged();
        return 1;
    default:
        return 0;
    }
}
