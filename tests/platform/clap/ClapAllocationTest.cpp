// process() must not allocate, also while the host moves every user
// parameter within the block and the meters go out. This executable exports
// its counting allocation functions, so that the module it loads allocates
// through them too.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugin/CountingAllocator.h"
#include "tests/platform/clap/ClapTestHost.h"

namespace {

constexpr uint32_t kFrames = 512;

// Events made beforehand, and a sink that only counts.
struct SEvents {
    clap_event_param_value_t events[6];
};
uint32_t eventCount(const clap_input_events_t*) { return 6; }
const clap_event_header_t* eventAt(const clap_input_events_t* list, uint32_t i)
{
    return &static_cast<SEvents*>(list->ctx)->events[i].header;
}
bool countEvent(const clap_output_events_t* list, const clap_event_header_t*)
{
    ++*static_cast<long*>(list->ctx);
    return true;
}

TEST(ClapAllocation, processAllocatesNothingWhileEveryParameterMoves)
{
    CClapTestHost host;
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0, kFrames));
    SEvents odd{}, even{};
    const double oddValues[6] = {10, 50, 3, 0.25, 100, 25}, evenValues[6] = {20, 500, 9, 0.75, 400, 75};
    const clap_id ids[6] = {0, 1, 2, 4, 7, 8};
    for (int i = 0; i < 6; ++i)
        for (SEvents* e : {&odd, &even}) {
            auto& v = e->events[i];
            v.header = {sizeof v, uint32_t(80 * i), kClapCoreEventSpace, kClapEventParamValue, 0};
            v.param_id = ids[i];
            v.note_id = -1;
            v.value = e == &odd ? oddValues[i] : evenValues[i];
        }
    long sent = 0;
    const clap_output_events_t sink{&sent, countEvent};
    auto play = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            for (uint32_t i = 0; i < kFrames; ++i)
                host.in[0][i] = host.in[1][i] = float(0.3 * std::sin(0.05 * double(b * kFrames + i)));
            const clap_input_events_t events{b % 2 ? &odd : &even, eventCount, eventAt};
            host.process(kFrames, events, sink);
        }
    };
    play(4); // the effect sizes its storage in its first blocks
    startCountingAllocations();
    play(200);
    EXPECT_EQ(stopCountingAllocations(), 0);
    EXPECT_GT(sent, 200) << "the meters went out";
}

} // namespace
