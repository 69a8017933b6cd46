#include "host/DemoSignal.h"

#include "host/InterruptWatch.h"
#include "host/PendingFile.h"
#include "host/PrintableText.h"
#include "host/WavFile.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int fail(const std::string& message) { return printError(message); }

int interrupted(const CInterruptWatch& interrupt, const std::string& path) {
    std::fprintf(stderr, "qvhost: interrupted; %s was not written\n", printable(path).c_str());
    return interrupt.exitCode();
}

}  // namespace

int writeDemoSignal(double seconds, const std::string& path, int format) {
    const int rate = 48000;
    const double stepsDb[] = {-40, -30, -20, -12, -6, -1};
    const int numSteps = sizeof stepsDb / sizeof stepsDb[0];
    const double pi = std::acos(-1.0);
    const CInterruptWatch interrupt;  // Ctrl-C leaves no partial file: it outlives the pending one
    CPendingFile file;
    CWavWriter writer;
    std::string error;
    if (!file.create(path, error))
        return fail(error);
    if (!writer.open(file.path(), 2, rate, format, error))
        return fail("cannot write " + path + ": " + error);
    const long long frames = std::llround(seconds * rate);
    std::vector<float> block(2 * rate);
    for (long long start = 0; start < frames; start += rate) {
        if (interrupt.requested())
            return interrupted(interrupt, path);
        long long count = std::min<long long>(rate, frames - start);
        double level = std::pow(10.0, stepsDb[(start / rate) % numSteps] / 20.0);
        for (long long i = 0; i < count; ++i) {
            float x = static_cast<float>(level * std::sin(2.0 * pi * 997.0 * (start + i) / rate));
            block[2 * i] = block[2 * i + 1] = x;
        }
        if (!writer.write(block.data(), count))
            return fail("cannot write " + path + ": " + writer.lastError());
    }
    if (!writer.close())
        return fail("cannot complete " + path + ": " + writer.lastError());
    if (interrupt.requested())
        return interrupted(interrupt, path);
    if (!file.commit(error))
        return fail(error);
    std::printf("qvhost: wrote %s: %lld frames (%.3f s) at %d Hz, stereo\n", printable(path).c_str(), frames, seconds,
                rate);
    return 0;
}
