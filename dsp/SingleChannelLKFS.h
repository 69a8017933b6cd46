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

    // Both stages, the shelf then the high pass (the values of one stage
    // after the other), and the running sum of squares of the weighted
    // samples, a sample at a time, for a loop that does other work as well,
    // so that the recursions overlap: a copy of the stages that writes the
    // weighted sample and sumOfSquares of the weighted samples so far for
    // each sample handed to it, in order, from the start of `weighted` and
    // `sums`; keep() takes its state back.
    class StepsAndSums
    {
    public:
        void operator()(float x)
        {
            const float y = step(second, d1, d2, step(first, c1, c2, x));
            *weighted++ = y;
            *sums++ = sum = addSquare(sum, y);
        }

    private:
        friend class CSingleChannelLKFS;
        Biquad first, second;
        double c1, c2, d1, d2;
        float sum = 0.0f;
        float* weighted;
        float* sums;
    };
    StepsAndSums stepsAndSums(float* weighted, float* sums) const;
    void keep(const StepsAndSums& steps);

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
