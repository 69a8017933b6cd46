#pragma once
// The work storage of the audio pass: the scratch copy of the measured
// channel, the loudness values and true-peak positions of one block, the
// oversampled block, and float copies of a double-precision block. Sized
// ahead for a block size and oversampling factor; prepare() grows it only
// when a larger block arrives, so the audio thread allocates at most once
// per new maximum and never in steady state.
#include <cstddef>
#include <cstdint>
#include <vector>

class CBlockBuffers {
public:
    // Makes room for blocks of `frames` at `oversampling` values per frame.
    void prepare(int32_t frames, int32_t oversampling);
    // Makes room for the float copies of a double-precision block.
    void prepareDouble(int32_t frames);

    std::vector<float> scratch;
    std::vector<float> loudnessValues;
    std::vector<int32_t> peakPositions;
    std::vector<float> oversampled;
    std::vector<float> channels[4]; // in left, in right, out left, out right

private:
    size_t frameCapacity = 0;
    size_t oversampledCapacity = 0;
    size_t doubleCapacity = 0;
};
