#include "host/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto kPeriod = std::chrono::milliseconds(250);

}  // namespace

CProgressLine::CProgressLine(long long totalFrames, int sampleRate)
    : active(isatty(STDERR_FILENO) && totalFrames > kMinSeconds * sampleRate), total(totalFrames), rate(sampleRate) {}

CProgressLine::~CProgressLine() {
    erase();
}

void CProgressLine::erase() {
    if (drawn)
        std::fprintf(stderr, "\r\033[K");
    drawn = false;
    active = false;
}

void CProgressLine::update(long long framesDone) {
    const Clock::time_point now = Clock::now();
    if (!active || now < next)
        return;
    next = now + kPeriod;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double speed = elapsed > 0 ? static_cast<double>(framesDone) / rate / elapsed : 0.0;
    std::fprintf(stderr, "\rqvhost: %3.0f%%, wall time %.0fx real time\033[K", 100.0 * framesDone / total, speed);
    std::fflush(stderr);
    drawn = true;
}
