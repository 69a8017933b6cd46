// Meter updates arrive on the audio thread while the user-interface thread
// idles, draws, and opens and closes the window. Run under ThreadSanitizer.
#include "tests/editor/EditorFixture.h"
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

using EditorStress = EditorFixture;

TEST_F(EditorStress, MeterUpdatesFromTheAudioThreadWhileTheWindowIdlesAndDraws) {
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::atomic<bool> done{false};
    std::atomic<float> lastValue{0.0f};
    std::thread audio([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> level(0.0f, 1.0f);
        const int32_t meters[] = {3, 5, 6, 9, 10};
        while (!done.load()) {
            for (int32_t index : meters) {
                float v = level(random);
                effect.values[index].store(v); // as the plug-in stores it, then forwards it
                editor->setParameter(index, v);
                if (index == 9) lastValue.store(v);
            }
        }
    });
    for (int i = 0; i < 400; ++i) {
        render();
        editor->idle();
        if (i % 50 == 25) {
            editor->close();
            ASSERT_TRUE(editor->open(nullptr)) << "seed " << seed;
        }
    }
    done = true;
    audio.join();
    // With the audio thread stopped, the next idle shows its last value.
    editor->idle();
    float v = lastValue.load();
    EXPECT_EQ(editor->getFader(9)->getValue(), v) << "seed " << seed;
}
