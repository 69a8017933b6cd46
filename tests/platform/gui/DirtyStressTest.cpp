// Another thread (the audio thread forwarding meter values) marks a view
// dirty while the user-interface thread idles the frame: no data race, and
// the last mark is always drawn.
#include "platform/gui/Frame.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace VSTGUI;

namespace {
class Meter : public CView {
public:
    Meter() : CView(CRect(0, 0, 20, 20)) {}
    void draw(CDrawContext*) override { drawnValue = value.load(); }
    std::atomic<int> value{0};
    int drawnValue = -1;
};
} // namespace

TEST(DirtyStress, MarksFromAnotherThreadAreDrawnAtIdle) {
    CFrame frame(CRect(0, 0, 20, 20), nullptr, nullptr);
    auto* meter = new Meter;
    frame.addView(meter);
    constexpr int kUpdates = 20000;
    std::thread audio([meter] {
        for (int i = 1; i <= kUpdates; ++i) {
            meter->value.store(i);
            meter->setDirty();
        }
    });
    while (meter->drawnValue != kUpdates) frame.idle();
    audio.join();
    frame.idle();
    EXPECT_EQ(meter->drawnValue, kUpdates);
    EXPECT_FALSE(frame.isDirty());
}
