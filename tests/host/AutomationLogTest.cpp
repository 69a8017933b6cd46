// The automation record qvhost keeps per block and per run.
#include "host/AutomationLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int32_t> touched(CAutomationLog& log) {
    int32_t count = 0;
    const int32_t* list = log.touchedInBlock(count);
    return std::vector<int32_t>(list, list + count);
}

TEST(AutomationLog, KeepsTheLastValuePerBlockAndTheRangeOverTheRun) {
    CAutomationLog log;
    log.resize(4);
    log.startBlock();
    log.record(3, 0.5f);
    log.record(1, 0.2f);
    log.record(3, 0.7f);
    EXPECT_EQ(touched(log), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(log.blockLast(3), 0.7f);

    log.startBlock();
    log.record(3, 0.1f);
    EXPECT_EQ(touched(log), (std::vector<int32_t>{3}));
    const auto& t = log.totals(3);
    EXPECT_EQ(t.calls, 3);
    EXPECT_EQ(t.last, 0.1f);
    EXPECT_EQ(t.minimum, 0.1f);
    EXPECT_EQ(t.maximum, 0.7f);
    EXPECT_EQ(log.totals(0).calls, 0);
    EXPECT_EQ(log.totalCalls(), 4);

    log.startBlock();
    EXPECT_TRUE(touched(log).empty());
}

TEST(AutomationLog, BadIndicesAndNaNDoNotCorruptTheRecord) {
    CAutomationLog log;
    log.resize(2);
    log.startBlock();
    log.record(-1, 0.5f);
    log.record(2, 0.5f);
    EXPECT_EQ(log.outOfRange(), 2);
    EXPECT_TRUE(touched(log).empty());

    log.record(0, std::nanf(""));
    EXPECT_FALSE(log.totals(0).ranged);
    log.record(0, 0.25f);
    log.record(0, std::nanf(""));
    EXPECT_TRUE(std::isnan(log.totals(0).last));
    EXPECT_EQ(log.totals(0).minimum, 0.25f);
    EXPECT_EQ(log.totals(0).maximum, 0.25f);
    EXPECT_EQ(log.totals(0).calls, 3);
}

}  // namespace
