#include "curve/StaticCurve.h"
#include "curve/Log10.h"
#include "curve/PiecewiseLinearCurve.h"
#include "curve/PowerOf10.h"
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

CStaticCurve::CStaticCurve(CControlPointSet* set) : controlPointSet(set) {
    const uint16_t n = set->getPointCount();
    for (uint16_t k = 0; k + 3 < n; k += 3)
        segments.push_back(new CPiecewiseLinearCurve(kLine, set->getPoint(k), set->getPoint(k + 1),
                                                     set->getPoint(k + 2), set->getPoint(k + 3)));
    segmentCount = static_cast<uint16_t>(segments.size());
    activeBreakpoints.assign(segmentCount + 1, segments[0]->getControlPoint(0)->levelPosition->x);
    spareBreakpoints = activeBreakpoints;
    lastOutputLevel = segments.back()->getControlPoint(3)->levelPosition->y;
    for (uint16_t i = 0; i < segmentCount; ++i) {
        const CControlPoint* end = segments[i]->getControlPoint(3);
        joints.push_back(*end->pixelPosition);
        activeBreakpoints[i + 1] = spareBreakpoints[i + 1] = end->levelPosition->x;
    }
    for (C3OrderCurve* s : segments) s->recompute();
    set->attachEditLock(&editLock);
}

CStaticCurve::~CStaticCurve() {
    delete controlPointSet;
    for (C3OrderCurve* s : segments) delete s;
}

float CStaticCurve::gainFor(float level) {
    if (!editLock.tryLockForLookup()) return lastGain; // an edit is in progress
    float gain;
    lookup(&level, 1, &gain);
    editLock.unlockFromLookup();
    return gain;
}

void CStaticCurve::gainsFor(const float* levels, int32_t n, float* gains) {
    if (!editLock.tryLockForLookup()) {
        for (int32_t i = 0; i < n; ++i) gains[i] = gainFor(levels[i]);
        return;
    }
    for (int32_t done = 0; done < n; done += kLookupRun)
        lookup(levels + done, std::min(kLookupRun, n - done), gains + done);
    editLock.unlockFromLookup();
}

// The segment whose level range holds `in` (the first whose right end is at
// or above it), or segmentCount above the last point.
inline uint16_t CStaticCurve::segmentFor(float in) const {
    const float* breakpoints = activeBreakpoints.data();
    uint16_t i = 0;
    while (i < segmentCount && !(breakpoints[i + 1] >= in)) ++i;
    return i;
}

inline bool CStaticCurve::isStraightLine(const C3OrderCurve& segment) {
    return segment.getType() == kLine && segment.getObjectKind() == SegmentClass::piecewiseLinear;
}

namespace {

// All ones in the lanes of the four levels at the floor.
__m128 floorMask(const bool* atFloor)
{
    int32_t four;
    std::memcpy(&four, atFloor, sizeof four);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    return _mm_castsi128_ps(_mm_cmpgt_epi32(lanes, zero));
}

// The exponents (output - input) / 20, four at a time.
__m128 exponentsOf(__m128 inputDb, __m128 outputDb)
{
    return _mm_div_ps(_mm_sub_ps(outputDb, inputDb), _mm_set1_ps(20.0f));
}

// The floor's gain 0.01 as a power of ten: 10^-2 rounds to 0.01f.
constexpr float kFloorExponent = -2.0f;

} // namespace

// The exponent at and below the first point: the design's cut, or the
// first point's own (output - input) / 20, as a level there would get it.
float CStaticCurve::floorExponent() const {
    if (getBelowCurve() == BelowCurve::cut40dB) return kFloorExponent;
    const FloatPoint first = *segments[0]->getControlPoint(0)->levelPosition;
    return (first.y - first.x) / 20.0f;
}

// Runs with the edit lock held, for at most kLookupRun levels. A NaN level
// (or a negative one, whose logarithm is NaN), a segment that cannot answer,
// or a non-finite result keep lastGain, so the audio path always gets a
// finite, non-negative gain. Each step runs over all levels before the next
// (logarithms, decibels and their range, exponents, powers), so that the
// processor overlaps neighbouring levels' work; the values are those of one
// level after the other.
void CStaticCurve::lookup(const float* levels, int32_t n, float* gains) {
    float inputDb[kLookupRun], exponent[kLookupRun];
    log10OfLevels(levels, n, inputDb, lanes);
    const LevelRange range = toDecibels(inputDb, n);
    if (const C3OrderCurve* line = lineHolding(range))
        exponentsOnLine(*line, inputDb, n, exponent);
    else
        exponentsOfEach(inputDb, n, exponent);
    powersKeepingLastGain(exponent, n, gains);
}

// inputDb times 20 in place, with the lowest and the highest of them, four
// in SIMD lanes for runs of whole groups of four. Without a NaN, the lanes'
// minimum and maximum are the run's (a zero's sign may differ, which no
// comparison with them sees).
CStaticCurve::LevelRange CStaticCurve::toDecibels(float* inputDb, int32_t n) {
    if (n < 4 || n % 4 != 0) {
        for (int32_t k = 0; k < n; ++k) inputDb[k] *= 20.0f;
        return {0.0f, 0.0f, false};
    }
    __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY), nan = _mm_setzero_ps();
    for (int32_t k = 0; k < n; k += 4) {
        const __m128 x = _mm_mul_ps(_mm_loadu_ps(inputDb + k), _mm_set1_ps(20.0f));
        _mm_storeu_ps(inputDb + k, x);
        nan = _mm_or_ps(nan, _mm_cmpunord_ps(x, x));
        low = _mm_min_ps(low, x);
        high = _mm_max_ps(high, x);
    }
    alignas(16) float lows[4], highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    return {std::min({lows[0], lows[1], lows[2], lows[3]}), std::max({highs[0], highs[1], highs[2], highs[3]}),
            _mm_movemask_ps(nan) == 0};
}

// The straight segment that holds every level of the range (a level moves
// little from one sample to the next, so most runs lie on one), or null.
// The lowest and the highest level finding the same segment means every
// level between them finds it too.
const C3OrderCurve* CStaticCurve::lineHolding(const LevelRange& range) const {
    if (!range.valid || !(range.lowest > activeBreakpoints[0])) return nullptr;
    const uint16_t i = segmentFor(range.lowest);
    if (i >= segmentCount || segmentFor(range.highest) != i || !isStraightLine(*segments[i])) return nullptr;
    return segments[i];
}

// The exponents of a run on one straight segment (no floor), four in SIMD
// lanes with the arithmetic of levelOnLine.
void CStaticCurve::exponentsOnLine(const C3OrderCurve& line, const float* inputDb, int32_t n, float* exponent) {
    const FloatPoint a = *line.getControlPoint(0)->levelPosition;
    const FloatPoint b = *line.getControlPoint(3)->levelPosition;
    const __m128 ax = _mm_set1_ps(a.x), ay = _mm_set1_ps(a.y), dy = _mm_set1_ps(b.y - a.y), dx = _mm_set1_ps(b.x - a.x);
    for (int32_t k = 0; k < n; k += 4) {
        const __m128 in = _mm_loadu_ps(inputDb + k);
        const __m128 out = _mm_add_ps(ay, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(in, ax), dy), dx));
        _mm_storeu_ps(exponent + k, exponentsOf(in, out));
    }
}

// The exponents of any run: each level's output level, then the divisions
// four in SIMD lanes, where they take turns with each other instead of with
// the search.
void CStaticCurve::exponentsOfEach(const float* inputDb, int32_t n, float* exponent) {
    float outputDb[kLookupRun];
    bool atFloor[kLookupRun];
    evaluateEach(inputDb, n, outputDb, atFloor);
    const float below = floorExponent();
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 floor = floorMask(atFloor + k);
        const __m128 e = exponentsOf(_mm_loadu_ps(inputDb + k), _mm_loadu_ps(outputDb + k));
        _mm_storeu_ps(exponent + k, _mm_or_ps(_mm_andnot_ps(floor, e), _mm_and_ps(floor, _mm_set1_ps(below))));
    }
    for (; k < n; ++k) exponent[k] = atFloor[k] ? below : (outputDb[k] - inputDb[k]) / 20.0f;
}

namespace {

// The powers of whole groups of four, whatever the exponents; all ones in
// the lanes where one was off the plain path. Built once for each form of
// the lanes.
[[gnu::always_inline]] inline __m128 plainPowersOfGroups(const float* exponent, int32_t groups, float* gains)
{
    __m128 offPlainPath = _mm_setzero_ps();
    for (int32_t k = 0; k < 4 * groups; k += 4) {
        const __m128 e = _mm_loadu_ps(exponent + k);
        offPlainPath = _mm_or_ps(offPlainPath, powerOf10::notPlain(e));
        _mm_storeu_ps(gains + k, powerOf10::plainPowers(e));
    }
    return offPlainPath;
}

__m128 plainPowersOfGroupsBaseline(const float* exponent, int32_t groups, float* gains)
{
    return plainPowersOfGroups(exponent, groups, gains);
}

QV_TARGET_AVX2 __m128 plainPowersOfGroupsAvx2(const float* exponent, int32_t groups, float* gains)
{
    return plainPowersOfGroups(exponent, groups, gains);
}

} // namespace

// gains = 10^exponent, each one that is not finite (from a NaN exponent)
// replaced by the last finite gain before it. Whole groups of four with
// plain exponents, the common run, take the powers in SIMD lanes (AVX2's
// in the wider builds), whose results are always finite; any other
// run goes one level at a time through the library from its first
// exponent off that path.
void CStaticCurve::powersKeepingLastGain(const float* exponent, int32_t n, float* gains) {
    const __m128 offPlainPath = lanes >= InstructionSet::avx2 ? plainPowersOfGroupsAvx2(exponent, n / 4, gains)
                                          : plainPowersOfGroupsBaseline(exponent, n / 4, gains);
    int32_t k = n / 4 * 4;
    if (_mm_movemask_ps(offPlainPath) != 0)
        k = 0;
    else if (k > 0)
        lastGain = gains[k - 1];
    float last = lastGain; // in a register, not reloaded after each store to gains
    for (; k < n; ++k) {
        const float gain = std::pow(10.0f, exponent[k]);
        if (std::isfinite(gain)) last = gain;
        gains[k] = last;
    }
    lastGain = last;
}

// Each level's output level, NaN where it keeps lastGain (a NaN level, the
// floor, a segment that cannot answer).
void CStaticCurve::evaluateEach(const float* inputDb, int32_t n, float* outputDb, bool* atFloor) {
    const float floorLevel = activeBreakpoints[0];
    for (int32_t k = 0; k < n; ++k) {
        const float in = inputDb[k];
        // The floor at and below the curve's first point, silence included.
        atFloor[k] = floorLevel >= in;
        outputDb[k] = NAN; // keeps lastGain
        if (std::isnan(in) || atFloor[k]) continue;
        const uint16_t i = segmentFor(in);
        float out = lastOutputLevel; // held above the last point
        bool answered = true;
        if (i < segmentCount) {
            const C3OrderCurve& segment = *segments[i];
            // A straight line, the common segment, without the two virtual
            // calls: the arithmetic of its evaluate.
            if (isStraightLine(segment))
                out = levelOnLine(*segment.getControlPoint(0)->levelPosition,
                                  *segment.getControlPoint(3)->levelPosition, in);
            else
                answered = segments[i]->tryEvaluate(in, out);
        }
        if (answered) outputDb[k] = out;
    }
}


void CStaticCurve::setSelectedPrecision(float precision) {
    EditLock guard(*this);
    const int16_t i = findSegment(controlPointSet->getSelected());
    if (i >= 0) segments[i]->setPrecision(precision);
}

float CStaticCurve::getPrecisionOf(const CControlPoint* p) {
    EditLock guard(*this);
    const int16_t i = findSegment(p);
    return i >= 0 ? segments[i]->getPrecision() : -1.0f;
}

float CStaticCurve::getPrecisionAt(uint16_t index) {
    EditLock guard(*this);
    const CControlPoint* p = controlPointSet->getPoint(index);
    if (!p || p->index != index) return -1.0f;
    return getPrecisionOf(p);
}

int16_t CStaticCurve::findSegment(const CControlPoint* p) const {
    if (!p) return -1;
    for (uint16_t i = 0; i < segmentCount; ++i)
        for (int k = 0; k < 4; ++k)
            if (segments[i]->getControlPoint(k) == p) return static_cast<int16_t>(i);
    return -1;
}

void CStaticCurve::rebuildBreakpoints() {
    EditLock guard(*this);
    lastOutputLevel = segments[segmentCount - 1]->getControlPoint(3)->levelPosition->y;
    rebuildSpareBreakpoints();
    activeBreakpoints.swap(spareBreakpoints);
    rebuildSpareBreakpoints();
}

void CStaticCurve::rebuildSpareBreakpoints() {
    spareBreakpoints.resize(segmentCount + 1);
    spareBreakpoints[0] = segments[0]->getControlPoint(0)->levelPosition->x;
    for (uint16_t i = 0; i < segmentCount; ++i)
        spareBreakpoints[i + 1] = segments[i]->getControlPoint(3)->levelPosition->x;
}

void CStaticCurve::moveBreakpoint(uint16_t k, float inputDb) {
    EditLock guard(*this);
    if (k > segmentCount) return; // no such breakpoint
    spareBreakpoints[k] = inputDb;
    activeBreakpoints[k] = inputDb;
}

void CStaticCurve::setLastOutputLevel(float outputDb) {
    EditLock guard(*this);
    lastOutputLevel = outputDb;
}

void CStaticCurve::drawCurve(VSTGUI::CDrawContext* ctx, const CControlPoint* point, bool skipRecompute) {
    EditLock guard(*this);
    ctx->setFrameColor(VSTGUI::CColor{0, 0, 255, 255});
    if (point && !skipRecompute) {
        const int last = std::min<int>(point->spanLast / 3, segmentCount);
        for (int i = std::max(point->spanFirst / 3, 0); i < last; ++i) segments[i]->recompute();
    }
    for (uint16_t i = 0; i < segmentCount; ++i) {
        segments[i]->draw(ctx);
        joints[i] = *segments[i]->getControlPoint(3)->pixelPosition;
    }
}
