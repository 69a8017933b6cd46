#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "dsp/StereoLoudness.h"

// K-weighting of ITU-R BS.1770 for one channel (a high-shelf biquad, then a
// high-pass biquad, direct form II in single precision), and the mean square
// of a run of samples against a fixed window length.
//
// The plug-in owns one instance that filters the measured channel block by
// block; the loudness window uses further instances only as accumulators of
// one open window each (their filter parts never run).
class CSingleChannelLKFS
{
public:
    struct Biquad
    {
        float w1 = 0.0f, w2 = 0.0f;
        float b0, b1, b2, a0, a1, a2;
    };

    // The stages are designed for sampleRate; at 48000 Hz they hold exactly
    // the coefficients published in BS.1770.
    explicit CSingleChannelLKFS(uint32_t windowLength, float sampleRate = 48000.0f);
    virtual ~CSingleChannelLKFS() = default;

    // Redesigns both stages for a new rate; the filter state is kept.
    void setSampleRate(float sampleRate);

    void applyShelfStage(int32_t n, float* samples);
    void applyHighPassStage(int32_t n, float* samples);

    // Both stages, the shelf then the high pass (the values of one stage
    // after the other), and the running sum of squares of the weighted
    // samples, a sample at a time, for a loop that does other work as well,
    // so that the recursions overlap: a copy of the stages that writes the
    // weighted sample and sumOfSquares of the weighted samples so far for
    // each sample handed to it, in order, from the start of `weighted` and
    // `sums`. The first sample goes to start(), the others to operator();
    // finish() writes the last one, and keep() takes the state back.
    //
    // The two stages run side by side in the two lanes of one register, a
    // sample apart: lane 1 the shelf on the sample handed in, lane 0 the
    // high pass on the shelf's value of the sample before, the one written.
    // Each lane does step()'s operations in step()'s order, so every value
    // is rounded where step() rounds it. The written lane is lane 0, so the
    // stores and the running sum take it without a shuffle.
    //
    // CombinedStepsAndSums also reads `partner`, the other channel's
    // weighted samples of the same frames: each written sample is the two's
    // combined power (combinePower) and the sums are of those, so that the
    // stereo meter's combining overlaps this channel's recursions too.
    template <bool WithPartner>
    class Steps
    {
    public:
        // Only the shelf has a sample yet.
        [[gnu::always_inline]] void start(float x)
        {
            const __m128d in = _mm_set1_pd(x);
            const __m128d w = filteredOf(in);
            last = _mm_cvtps_pd(outputsOf(in));
            moveLaneOn(1, w);
            started = true;
        }
        [[gnu::always_inline]] void operator()(float x)
        {
            // [the shelf's value of the sample before, x]
            const __m128d in = _mm_shuffle_pd(last, _mm_set_sd(x), 1);
            const __m128d w = filteredOf(in);
            const __m128 y = outputsOf(in);
            last = _mm_cvtps_pd(y);
            w2 = w1;
            w1 = w;
            write(y);
        }
        // The high pass on the shelf's value of the last sample.
        [[gnu::always_inline]] void finish()
        {
            if (!started)
                return;
            const __m128d in = _mm_unpackhi_pd(last, last);
            const __m128d w = filteredOf(in);
            const __m128 y = outputsOf(in);
            last = _mm_cvtps_pd(y);
            moveLaneOn(0, w);
            write(y);
        }

    private:
        friend class CSingleChannelLKFS;
        // w and y of step() in both lanes, each rounded to single precision
        // (w held in double).
        __m128d filteredOf(__m128d x) const
        {
            const __m128d w = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(a2, w2)), _mm_mul_pd(a1, w1));
            return _mm_cvtps_pd(_mm_cvtpd_ps(w));
        }
        __m128 outputsOf(__m128d x) const
        {
            return _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(c1, w1)), _mm_mul_pd(c2, w2)));
        }
        // The state of one lane moves on to w; the other lane's stays.
        void moveLaneOn(int lane, __m128d w)
        {
            const __m128d w1Moved = lane == 0 ? _mm_move_sd(w1, w) : _mm_move_sd(w, w1);
            w2 = lane == 0 ? _mm_move_sd(w2, w1) : _mm_move_sd(w1, w2);
            w1 = w1Moved;
        }
        // The weighted sample, lane 0 of y, and its running sum: addSquare()
        // on the same value in double, lane 0 of `last`.
        [[gnu::always_inline]] void write(__m128 y)
        {
            float written = _mm_cvtss_f32(y);
            double value = _mm_cvtsd_f64(last); // written, in double
            if constexpr (WithPartner)
                value = written = combinedPower(*partner++, written);
            *weighted++ = written;
            *sums++ = sum = static_cast<float>(sum + value * value);
        }

        __m128d a1, a2, b0, c1, c2; // [high pass, shelf]
        __m128d w1, w2;             // the states, as step() has them
        __m128d last;               // the outputs of the last step, in double
        bool started = false;
        float sum = 0.0f;
        float* weighted;
        float* sums;
        const float* partner;
    };
    using StepsAndSums = Steps<false>;
    using CombinedStepsAndSums = Steps<true>;
    StepsAndSums stepsAndSums(float* weighted, float* sums) const { return stepsFor<false>(weighted, sums, nullptr); }
    CombinedStepsAndSums combinedStepsAndSums(float* weighted, float* sums, const float* partner) const
    {
        return stepsFor<true>(weighted, sums, partner);
    }
    template <bool WithPartner>
    void keep(const Steps<WithPartner>& steps);

    // Sum of squares of n samples divided by windowLength; does not change
    // `accumulated`, the caller adds the result.
    float meanSquare(int32_t n, const float* samples) const { return meanOf(sumOfSquares(n, samples)); }
    float meanOf(float sumOfSquares) const { return sumOfSquares / static_cast<float>(windowLength); }
    // s = s + x^2 for each sample from s = `start`, rounded to single
    // precision after every addition; continuing from the sum of a run gives
    // the sum of the longer run.
    static float sumOfSquares(int32_t n, const float* samples, float start = 0.0f);

    // Resets filter state that became NaN or infinite; the audio pass calls it
    // once at the end of every block.
    void resetNonFinite();

    const Biquad& shelfStage() const { return shelf; }
    const Biquad& highPassStage() const { return highPass; }

    float accumulated = 0.0f; // running mean square of an open window

private:
    template <bool WithPartner>
    Steps<WithPartner> stepsFor(float* weighted, float* sums, const float* partner) const;
    static float addSquare(float sum, float x) { return static_cast<float>(sum + static_cast<double>(x) * x); }
    static void apply(Biquad& stage, int32_t n, float* samples);

    // w = x - a1*w1 - a2*w2 and y = b0*w + b1*w1 + b2*w2, written with x in
    // place of w and computed from the old w1 and w2, each rounded once to
    // single precision. The products are exact in double; subtracting the
    // older term first keeps the recursion through w1 short.
    static float step(Biquad& s, double c1, double c2, float x)
    {
        const float w = static_cast<float>((x - static_cast<double>(s.a2) * s.w2) - static_cast<double>(s.a1) * s.w1);
        const float y = static_cast<float>(static_cast<double>(s.b0) * x + c1 * s.w1 + c2 * s.w2);
        s.w2 = s.w1;
        s.w1 = w;
        return y;
    }
    // The coefficients of w1 and w2 in y once w is written with x.
    static double c1Of(const Biquad& s) { return static_cast<double>(s.b1) - static_cast<double>(s.a1) * s.b0; }
    static double c2Of(const Biquad& s) { return static_cast<double>(s.b2) - static_cast<double>(s.a2) * s.b0; }

    Biquad shelf;
    Biquad highPass;
    uint32_t windowLength;
};
