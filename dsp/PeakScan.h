#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

// The true-peak meter's scan of oversampled values for new held peaks, one
// pass of it (a block, or part of one): the meter starts it from its state,
// feeds it the values in order and takes the state back with its fields.
//
// The slope sign s = |d|/d is +1, -1 or NaN (d zero or not finite), and
// "slopeSign > s" holds only for +1 followed by -1: a local maximum at the
// previous value, where the held peak becomes (held < previous) ? previous
// : held; elsewhere it decays. Tracking "has risen" gives the same decisions
// without the division, and products by exact 0 or 1 give each value a
// factor and a floor: 1 - decay is exact, so the factor is exactly 1 at a
// maximum, and a NaN floor off a maximum loses the comparison as 0 would.
//
// Magnitudes, slopes, maxima, factors and floors do not depend on the held
// peak: four values go through them at once in SIMD lanes (the same
// operations, lane by lane). What is left runs from one held peak to the
// next: a multiplication, and a comparison whose branch the processor
// predicts (a new held peak is rare once the peak is held).
//
// A plain value type, cheap to copy: a loop keeps a local copy in registers,
// with the steps always inlined into it.
class CPeakScan
{
public:
    // `previous` is the last magnitude before the values; `wasRising` whether
    // the slope into it rose. Positions count from 0 for `previous`; they
    // are appended to `positions` unless it is null.
    CPeakScan(float decay, float held, float previous, bool wasRising, std::vector<int32_t>* positions)
        : decayLanes(_mm_set1_ps(decay)), stayLanes(_mm_set1_ps(1.0f - decay)),
          fourDecaysAtLeast(decay * decay * decay * decay * 0.999f), last(_mm_set1_ps(previous)),
          rose(wasRising ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps()), heldPeak(held),
          found(positions)
    {
    }

    // Four values, oldest in the lowest lane: stores their magnitudes at out.
    [[gnu::always_inline]] void four(__m128 values, float* out)
    {
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), values);
        _mm_storeu_ps(out, magnitude);
        const __m128 before = eachLaneBefore(magnitude, last);
        slopes = _mm_sub_ps(magnitude, before);
        const __m128 rising = _mm_and_ps(_mm_cmpgt_ps(slopes, _mm_setzero_ps()),
                                         _mm_cmplt_ps(slopes, _mm_set1_ps(INFINITY)));
        // After a finite rise the value is finite, so the slope from it is
        // never -inf: "falling" needs no test of that where it counts.
        const __m128 falling = _mm_cmplt_ps(slopes, _mm_setzero_ps());
        // As the products by 1 or 0 of one(), with the mask itself: equal
        // factors, and floors that differ only where one() has NaN off a
        // maximum, which loses every comparison as the 0 here does.
        const __m128 atMaximum = _mm_and_ps(eachLaneBefore(rising, rose), falling);
        const __m128 floors = _mm_and_ps(atMaximum, before);
        const __m128 factors = _mm_add_ps(decayLanes, _mm_and_ps(atMaximum, stayLanes));
        // No floor above the held peak times decay^4 (less a margin far
        // above the products' roundings; every factor is at least the
        // decay): no new held peak among the four, and only the products
        // remain, in their order.
        if (_mm_movemask_ps(_mm_cmpgt_ps(floors, _mm_set1_ps(heldPeak * fourDecaysAtLeast))) == 0)
            heldPeak = heldPeak * _mm_cvtss_f32(factors) * laneOf<1>(factors) * laneOf<2>(factors) * lastOf(factors);
        else
        {
            // Rare: stored only here, so that the common case keeps them in registers.
            alignas(16) float factor[4], floor[4];
            _mm_store_ps(factor, factors);
            _mm_store_ps(floor, floors);
            for (int32_t k = 0; k < 4; ++k)
                advance(factor[k], floor[k], index + k);
        }
        index += 4;
        last = magnitude;
        rose = rising;
    }

    // four, as the interpolator hands its values on.
    [[gnu::always_inline]] void operator()(__m128 values, float* out) { four(values, out); }

    // One value at a time, for what is left over from fours.
    [[gnu::always_inline]] void one(float& value)
    {
        const float magnitude = std::fabs(value);
        value = magnitude;
        const float previous = lastOf(last), slope = magnitude - previous;
        const bool wasRising = _mm_movemask_ps(rose) & 8;
        const float atMaximum = static_cast<float>(wasRising & (slope < 0.0f) & (slope > -INFINITY));
        const float factor = lastOf(decayLanes) + lastOf(stayLanes) * atMaximum;
        advance(factor, previous * atMaximum, index);
        ++index;
        last = _mm_set1_ps(magnitude);
        slopes = _mm_set1_ps(slope);
        rose = ((slope > 0.0f) & (slope < INFINITY)) ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
    }

    int32_t scanned() const { return index; }
    float held() const { return heldPeak; }
    float lastMagnitude() const { return lastOf(last); }
    // +1, -1 or NaN from the last slope; only meaningful once a value was scanned.
    float slopeSign() const
    {
        const float slope = lastOf(slopes);
        return std::fabs(slope) / slope;
    }

private:
    template <int lane>
    static float laneOf(__m128 lanes) { return _mm_cvtss_f32(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(lane, lane, lane, lane))); }
    static float lastOf(__m128 lanes) { return laneOf<3>(lanes); }
    // [earlier[3], now[0], now[1], now[2]]: for each lane, the lane before it.
    static __m128 eachLaneBefore(__m128 now, __m128 earlier)
    {
        const __m128 joint = _mm_shuffle_ps(earlier, now, _MM_SHUFFLE(0, 0, 3, 3));
        return _mm_shuffle_ps(joint, now, _MM_SHUFFLE(2, 1, 2, 0));
    }

    [[gnu::always_inline]] void advance(float factor, float floor, int32_t previousIndex)
    {
        const float decayed = heldPeak * factor; // held itself at a maximum
        if (decayed < floor) // only at a maximum above the held peak
        {
            if (found)
                found->push_back(previousIndex); // by value: the scan's address stays its own
            heldPeak = floor;
        }
        else
            heldPeak = decayed;
    }

    __m128 decayLanes, stayLanes;
    float fourDecaysAtLeast; // decay^4, less a margin
    __m128 last;                       // the magnitudes of the last four (or one, in every lane)
    __m128 rose;                       // their slopes rose (lane 3 is the last value's)
    __m128 slopes = _mm_setzero_ps(); // their slopes
    float heldPeak;
    int32_t index = 0; // of the value before the next one
    std::vector<int32_t>* found;
};
