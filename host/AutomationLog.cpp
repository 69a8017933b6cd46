#include "host/AutomationLog.h"

#include <algorithm>

void CAutomationLog::resize(int32_t numParams) {
    total.assign(numParams, Totals{});
    lastInBlock.assign(numParams, 0.0f);
    touched.assign(numParams, 0);
    touchedList.assign(numParams, 0);
    numTouched = 0;
    calls = badIndex = 0;
}

void CAutomationLog::record(int32_t index, float value) {
    if (index < 0 || index >= size()) {
        ++badIndex;
        return;
    }
    ++calls;
    if (!touched[index]) {
        touched[index] = 1;
        touchedList[numTouched++] = index;
    }
    lastInBlock[index] = value;
    Totals& t = total[index];
    ++t.calls;
    t.last = value;
    if (value != value)  // NaN has no place in the range
        return;
    if (!t.ranged)
        t.minimum = t.maximum = value;
    t.ranged = true;
    t.minimum = std::min(t.minimum, value);
    t.maximum = std::max(t.maximum, value);
}

void CAutomationLog::startBlock() {
    for (int32_t i = 0; i < numTouched; ++i)
        touched[touchedList[i]] = 0;
    numTouched = 0;
}

const int32_t* CAutomationLog::touchedInBlock(int32_t& count) {
    std::sort(touchedList.begin(), touchedList.begin() + numTouched);
    count = numTouched;
    return touchedList.data();
}
