#pragma once
// The progress of a long run for a person at a terminal: one line on
// standard error (percent done, speed in times real time by the wall
// clock, all of the run's work included), rewritten a few
// times a second and erased at the end. Nothing at all when standard error
// is no terminal (a log, a pipe) or the file is shorter than kMinSeconds.
#include <chrono>

class CProgressLine {
public:
    static constexpr double kMinSeconds = 10.0;

    CProgressLine(long long totalFrames, int sampleRate);
    ~CProgressLine();
    CProgressLine(const CProgressLine&) = delete;
    CProgressLine& operator=(const CProgressLine&) = delete;

    void update(long long framesDone);
    // Takes the line away, before an error message or the summary.
    void erase();

private:
    using Clock = std::chrono::steady_clock;
    bool active;
    bool drawn = false;
    long long total;
    int rate;
    Clock::time_point start = Clock::now(), next = start;
};
