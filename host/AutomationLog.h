#pragma once
// What the plug-in reported through audioMasterAutomate: per parameter the
// last value of the current block, and over the whole run the number of
// calls, the last, lowest and highest value. Sized once when the plug-in is
// loaded; record() runs inside the host callback on the audio path, twice
// per sample for some plug-ins, so it is inline in the callback and stores
// as little as it can: the block's last value is the run's last value, the
// total of calls is summed when asked, and a range bound is written only
// when it moves.
#include <cstdint>
#include <vector>

class CAutomationLog {
public:
    struct Totals {
        int64_t calls = 0;
        float last = 0.0f, minimum = 0.0f, maximum = 0.0f;
        bool ranged = false;  // minimum and maximum hold a value (not every call was NaN)
    };

    void resize(int32_t numParams);
    void record(int32_t index, float value);
    // Forgets which parameters the previous block touched.
    void startBlock();
    // The parameters automated in the current block, in index order.
    const int32_t* touchedInBlock(int32_t& count);
    float blockLast(int32_t index) const { return total[index].last; }
    const Totals& totals(int32_t index) const { return total[index]; }
    int32_t size() const { return numParams; }
    int64_t totalCalls() const;
    int64_t outOfRange() const { return badIndex; }

private:
    std::vector<Totals> total;
    std::vector<uint8_t> touched;
    std::vector<int32_t> touchedList;
    int32_t numParams = 0;
    int32_t numTouched = 0;
    int64_t badIndex = 0;
};

inline void CAutomationLog::record(int32_t index, float value) {
    if (index < 0 || index >= numParams) {
        ++badIndex;
        return;
    }
    if (!touched[index]) {
        touched[index] = 1;
        touchedList[numTouched++] = index;
    }
    Totals& t = total[index];
    ++t.calls;
    t.last = value;
    if (value != value)  // NaN has no place in the range
        return;
    if (!t.ranged) {
        t.minimum = t.maximum = value;
        t.ranged = true;
    }
    if (value < t.minimum)
        t.minimum = value;
    if (t.maximum < value)
        t.maximum = value;
}
