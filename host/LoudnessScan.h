#pragma once
// The loudness of a whole file as EBU R 128 meters give it, through
// libebur128: BS.1770 integrated loudness with its gate, the loudness range
// (EBU Tech 3342), the largest momentary and short-term loudness (read every
// 100 ms, as a meter shows them) and the true peak over all channels.
// Exact: every 400 ms block is kept (a few megabytes per hour of audio)
// rather than rounded into a 0.1 LU histogram. Non-finite samples count as
// silence.
//
// Measuring costs more than most plug-ins, so it runs on a thread of its
// own: add() copies the frames into a ring that the measuring thread
// empties (add waits only while the ring is full); result() lets the thread
// finish and joins it. One thread adds; the figures do not depend on how
// the frames were split into calls.
#include <ebur128.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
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
    // Once, after the last add.
    SLoudness result();

private:
    void work();
    void measure(const float* interleaved, long long frames);
    void finish();

    ebur128_state* state = nullptr;
    const int channels;
    const long long step;  // frames between two momentary and short-term readings
    long long toNextReading;
    double momentaryMax = -INFINITY, shortTermMax = -INFINITY;
    std::vector<float> clean;  // the frames being measured, non-finite samples zeroed

    // The ring: frames written and read so far, counted from the start.
    std::vector<float> ring;
    const long long ringFrames;
    long long written = 0, read = 0;
    bool closing = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread worker;
};
