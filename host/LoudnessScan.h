#pragma once
// The loudness of a whole file as EBU R 128 meters give it, through
// libebur128: BS.1770-4 integrated loudness (gated), the loudness range
// (EBU Tech 3342), the largest momentary and short-term loudness (read every
// 100 ms, as a meter shows them) and the true peak over all channels.
// Exact: every 400 ms block is kept (a few megabytes per hour of audio)
// rather than rounded into a 0.1 LU histogram. Non-finite samples count as
// silence.
#include <ebur128.h>

#include <cmath>
#include <vector>

struct SLoudness {
    // -inf for silence (nothing above the gates); NaN when not measured.
    double integrated, range, momentaryMax, shortTermMax, truePeak;  // LUFS, LU, LUFS, LUFS, dBTP
};

class CLoudnessScan {
public:
    CLoudnessScan(int channels, int sampleRate);
    ~CLoudnessScan();
    CLoudnessScan(const CLoudnessScan&) = delete;
    CLoudnessScan& operator=(const CLoudnessScan&) = delete;

    void add(const float* interleaved, long long frames);
    SLoudness result() const;

private:
    ebur128_state* state = nullptr;
    int channels;
    long long step;  // frames between two momentary and short-term readings
    long long toNextReading;
    double momentaryMax = -INFINITY, shortTermMax = -INFINITY;
    std::vector<float> clean;  // the frames being added, non-finite samples zeroed
};
