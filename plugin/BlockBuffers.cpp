#include "plugin/BlockBuffers.h"

#include <algorithm>

#include "dsp/Interpolator.h"
#include "plugin/Parameters.h"

// The shortest loudness hop is a quarter of the shortest window; a few
// more values come from windows still open across blocks.
static size_t loudnessCapacityFor(size_t frames) { return frames / (kShortestWindow / 4) + 8; }

void CBlockBuffers::prepare(int32_t frames, int32_t oversampling)
{
    const size_t n = frames > 0 ? size_t(frames) : 0;
    const size_t over = oversampling > 0 ? size_t(oversampling) : 1;
    preparedOversampling = int32_t(over);
    firstOversampled.reserve(CInterpolator::kMaxFactor + 1);
    if (n > frameCapacity) {
        frameCapacity = n;
        scratch.resize(n);
        weighted.resize(n);
        sumsOfSquares.resize(n);
        for (auto* buffer : {&combined, &detector, &delayed[0], &delayed[1]})
            buffer->resize(n);
        loudnessValues.reserve(loudnessCapacityFor(n));
    }
    if (n * over + 1 > oversampledCapacity) {
        oversampledCapacity = n * over + 1;
        oversampled.reserve(oversampledCapacity);
    }
}

int32_t CBlockBuffers::framesAt(int32_t oversampling) const
{
    const size_t over = oversampling > 0 ? size_t(oversampling) : 1;
    const size_t frames = oversampledCapacity > 0 ? (oversampledCapacity - 1) / over : 0;
    return int32_t(std::clamp<size_t>(frames, 1, INT32_MAX));
}

void CBlockBuffers::prepareDouble(int32_t frames)
{
    const size_t n = frames > 0 ? size_t(frames) : 0;
    if (n <= doubleCapacity)
        return;
    doubleCapacity = n;
    for (auto& channel : channels)
        channel.resize(n);
}
