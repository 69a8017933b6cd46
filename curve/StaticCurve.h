#pragma once
// The transfer-curve model: the chain of segments, the breakpoints the audio
// thread searches, and the per-sample gain lookup. Owns its segments and the
// control-point set.
//
// Concurrency. One edit lock guards everything gainFor reads (segments,
// points' level positions, breakpoints, Bezier approximations).
// - gainFor (audio thread) only tries it, with one atomic exchange; when an
//   edit holds it, gainFor returns lastGain untouched. It never waits.
//   gainsFor tries it once for a run of levels (the audio pass's chunk of
//   64), so a writer waits at most for one run of lookups.
// - Every writer holds it: the entry points marked "locks" below, and
//   dragSelected / setSelected of the set, take it by themselves. Anything
//   else that changes a point or a segment (refreshPosition, moveTo,
//   setType, setPrecision on a segment, ...) must run inside an
//   `CStaticCurve::EditLock guard(curve);`.
// - The lock is recursive per thread, so a writer may wrap several locking
//   calls (a whole drag step: dragSelected, moveBreakpoint,
//   setLastOutputLevel) in one guard, and the audio thread then sees the
//   joint and its breakpoint move together. Writers never hold it across
//   anything slow (no waiting, no file or window calls).
#include "curve/3OrderCurve.h"
#include "curve/ControlPointSet.h"
#include "curve/CurveShape.h"
#include "curve/EditLock.h"
#include "curve/FloatPoint.h"
#include "dsp/InstructionSet.h"
#include "platform/gui/DrawContext.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// What the lookup gives at and below the curve's first point: by design a
// fixed 40 dB cut, whatever the curve; or the gain at the first point, so
// that the curve's start carries on down to silence.
enum class BelowCurve { cut40dB, firstPointGain };

class CStaticCurve {
public:
    class EditLock : public CEditLock::Guard {
    public:
        explicit EditLock(CStaticCurve& curve) : CEditLock::Guard(&curve.editLock) {}
    };

    // Takes ownership of the set and builds one line per three points.
    explicit CStaticCurve(CControlPointSet* set);
    ~CStaticCurve();
    CStaticCurve(const CStaticCurve&) = delete;
    CStaticCurve& operator=(const CStaticCurve&) = delete;

    // Audio thread: linear detector level to linear gain. Never blocks,
    // allocates or throws; always finite and non-negative.
    float gainFor(float level);
    // Audio thread: gainFor of n levels, trying the edit lock once for the
    // run instead of once per level. While an edit holds it, each level goes
    // through gainFor, so the run sees the edit end as single lookups would.
    void gainsFor(const float* levels, int32_t n, float* gains);

    void setSelectedPrecision(float precision); // locks
    float getPrecisionOf(const CControlPoint* p); // locks
    float getPrecisionAt(uint16_t index);        // locks
    int16_t findSegment(const CControlPoint* p) const;

    void rebuildBreakpoints();      // locks
    void rebuildSpareBreakpoints(); // caller holds the lock
    void moveBreakpoint(uint16_t k, float inputDb); // locks
    void setLastOutputLevel(float outputDb);       // locks
    void drawCurve(VSTGUI::CDrawContext* ctx, const CControlPoint* point, bool skipRecompute); // locks

    // Structural edits (the curve's editing code defines them); each locks.
    CControlPoint* splitSegment(uint16_t pointIndex, float t, FloatPoint* out1, FloatPoint* out2);
    CControlPoint* removeSegment(uint16_t pointIndex, FloatPoint* out1, FloatPoint* out2);
    std::vector<CControlPoint*> changeSegmentType(uint16_t pointIndex, int16_t type);
    void insertSegment(C3OrderCurve* segment, C3OrderCurve* before);

    // The curve as data, in the plot's pixels (locks).
    CurveShape getShape();
    CurvePlot getPlot() const;
    // A new curve of that shape on the same plot, built off to the side (no
    // lock, no reader yet); the shape must pass checkCurveShape.
    std::unique_ptr<CStaticCurve> buildLike(const CurveShape& shape) const;
    // Takes the other curve's points and segments in one edit (locks): the
    // lookup sees the old curve or the new one. This curve and its set stay
    // the same objects, so whoever holds them keeps them; the points and
    // segments replaced are kept until the next replacement (a view may
    // still hold one of its points until it sees the generation change),
    // then freed on the replacing thread.
    void replaceWith(std::unique_ptr<CStaticCurve> other);
    // Counts the replacements: a view that holds a point drops it when this moved.
    uint32_t getGeneration() const { return generation.load(std::memory_order_acquire); }

    // Any thread; the lookup reads it once per run of levels.
    void setBelowCurve(BelowCurve choice) { belowCurve.store(choice, std::memory_order_relaxed); }
    BelowCurve getBelowCurve() const { return belowCurve.load(std::memory_order_relaxed); }

    CControlPointSet* getControlPointSet() const { return controlPointSet; }
    uint16_t getSegmentCount() const { return segmentCount; }
    C3OrderCurve* getSegment(uint16_t i) const { return i < segmentCount ? segments[i] : nullptr; }
    const std::vector<FloatPoint>& getJoints() const { return joints; }
    const std::vector<float>& getActiveBreakpoints() const { return activeBreakpoints; }
    const std::vector<float>& getSpareBreakpoints() const { return spareBreakpoints; }
    float getLastOutputLevel() const { return lastOutputLevel; }
    float getLastGain() const { return lastGain; }
    // The lookup takes its logarithms and powers in the lanes of the widest
    // build the processor has; this keeps them in a narrower build's (the
    // same bits either way), never a wider one. Called before the audio
    // thread's lookups start, as a build choice is.
    void useBuild(InstructionSet narrower) { lanes = std::min(lanes, narrower); }

private:
    static constexpr int32_t kLookupRun = 64;
    struct LevelRange {
        float lowest, highest;
        bool valid; // a run of whole groups of four without a NaN
    };
    void lookup(const float* levels, int32_t n, float* gains);
    static LevelRange toDecibels(float* inputDb, int32_t n);
    const C3OrderCurve* lineHolding(const LevelRange& range) const;
    static void exponentsOnLine(const C3OrderCurve& line, const float* inputDb, int32_t n, float* exponent);
    void exponentsOfEach(const float* inputDb, int32_t n, float* exponent);
    float floorExponent() const;
    void powersKeepingLastGain(const float* exponent, int32_t n, float* gains);
    uint16_t segmentFor(float inputDb) const;
    void evaluateEach(const float* inputDb, int32_t n, float* outputDb, bool* atFloor);
    static bool isStraightLine(const C3OrderCurve& segment);
    std::vector<CControlPoint*> applySegmentType(uint16_t d, int16_t type);
    void placePoints(const std::vector<FloatPoint>& pixels);

    std::vector<FloatPoint> joints; // pixels: entry i is segment i's right end
    uint16_t segmentCount = 0;
    std::vector<C3OrderCurve*> segments;
    CControlPointSet* controlPointSet;
    std::vector<float> activeBreakpoints; // dB; the only array gainFor reads
    std::vector<float> spareBreakpoints;
    float lastOutputLevel = 0.0f;
    float lastGain = 1.0f; // neutral until the first successful lookup
    InstructionSet lanes = widestInstructionSet();
    CEditLock editLock;
    std::unique_ptr<CStaticCurve> replaced; // the points and segments of the last replacement
    std::atomic<uint32_t> generation{0};
    std::atomic<BelowCurve> belowCurve{BelowCurve::cut40dB};
};
