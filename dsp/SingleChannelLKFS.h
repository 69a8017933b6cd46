#pragma once

#include <cstdint>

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
    // Both stages in one pass, the same values as one stage after the other.
    void applyBothStages(int32_t n, float* samples);
    // applyBothStages, and sums[i] = sumOfSquares(i + 1, samples) of the
    // weighted samples, in the same loop: the three recursions overlap.
    void applyBothStagesAndSum(int32_t n, float* samples, float* sums);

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
    uint32_t getWindowLength() const { return windowLength; }

    float accumulated = 0.0f; // running mean square of an open window

private:
    static float addSquare(float sum, float x) { return static_cast<float>(sum + static_cast<double>(x) * x); }
    static void apply(Biquad& stage, int32_t n, float* samples);
    static float step(Biquad& stage, double c1, double c2, float x);

    Biquad shelf;
    Biquad highPass;
    uint32_t windowLength;
};
