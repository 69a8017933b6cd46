#pragma once
// A small in-process host for the plug-in object's tests: it creates
// CMeters with a callback that answers the version query and records every
// automation call per parameter (without allocating), and drives the
// plug-in through its effect record the way a real host does.
#include <array>
#include <string>
#include <vector>

#include "plugin/Meters.h"

struct AutomationRecord {
    std::array<int, kNumParameters> count{};
    std::array<float, kNumParameters> last{};
    int total = 0;
    int editorStateNotices = 0; // the effect's 'TvCh' calls
    // Like some Linux hosts: the automate callback reads the value back and
    // sets it again, from inside the callback.
    bool reenter = false;

    void clear()
    {
        const bool keep = reenter;
        *this = AutomationRecord{};
        reenter = keep;
    }
};

class TestHost {
public:
    explicit TestHost(float rate = 48000.0f, int blockSize = 512, bool resume = true);
    ~TestHost();

    CMeters& plugin() { return *meters; }
    AEffect* effect() { return meters->getAeffect(); }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    void setParameter(int32_t index, float value);
    std::string display(int32_t index);
    std::string name(int32_t index);
    std::string label(int32_t index);

    // Runs the left and right signals through in blocks of `block` frames,
    // into distinct output buffers; returns the outputs (left, right).
    std::array<std::vector<float>, 2> run(const std::vector<float>& left, const std::vector<float>& right,
                                          int block = 512);

    AutomationRecord record;        // automation since the last clear()
    AutomationRecord construction;  // automation made by the constructor

private:
    CMeters* meters; // deleted by the host's close, as in a real host
};

// Test signals; the noise is seeded.
std::vector<float> sine(double frequency, double amplitude, double rate, size_t frames, double phase = 0.0);
std::vector<float> noise(double amplitude, size_t frames, unsigned seed);
