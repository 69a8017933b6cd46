#pragma once
// The work storage of the audio pass: the scratch copy of the measured
// channel, the channel K-weighted and its running sums of squares, the
// loudness values of one block, the oversampled block (its first frame
// apart), and float copies of a double-precision block. Sized ahead for a block size and oversampling factor; prepare()
// grows it only when a larger block arrives, so the audio thread allocates
// at most once per new maximum and never in steady state. A new rate never
// grows them on the audio thread: the oversampled block may then hold fewer
// frames than a block has, and the true-peak path measures the block in
// parts.
#include <cstddef>
#include <cstdint>
#include <vector>

class CBlockBuffers {
public:
    // Makes room for blocks of `frames` at `oversampling` values per frame.
    void prepare(int32_t frames, int32_t oversampling);
    // The same at the oversampling last prepared for.
    void prepare(int32_t frames) { prepare(frames, preparedOversampling); }
    // The most frames whose oversampled block at `oversampling` values per
    // frame (and the one carried value) fits in the storage; at least 1.
    int32_t framesAt(int32_t oversampling) const;
    // Makes room for the float copies of a double-precision block.
    void prepareDouble(int32_t frames);

    std::vector<float> scratch;
    std::vector<float> weighted;
    std::vector<float> sumsOfSquares;
    std::vector<float> combined; // in stereo, both weighted channels' combined power
    std::vector<float> detector; // the detector's signal, where it mixes channels
    std::vector<float> delayed[2]; // the audio ahead of the curve's gain
    std::vector<float> loudnessValues;
    std::vector<float> oversampled;
    std::vector<float> firstOversampled; // a block's first frame, at any factor
    std::vector<float> channels[4]; // in left, in right, out left, out right

private:
    size_t frameCapacity = 0;
    size_t oversampledCapacity = 0;
    size_t doubleCapacity = 0;
    int32_t preparedOversampling = 1;
};
