#include "host/AutomationLog.h"

#include <algorithm>

void CAutomationLog::resize(int32_t count) {
    total.assign(count, Totals{});
    touched.assign(count, 0);
    touchedList.assign(count, 0);
    numParams = static_cast<int32_t>(total.size());
    numTouched = 0;
    badIndex = 0;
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

int64_t CAutomationLog::totalCalls() const {
    int64_t calls = 0;
    for (const Totals& t : total)
        calls += t.calls;
    return calls;
}
