// A host's thread sets and gets editor-state documents (some refused) while
// the audio pass runs and the open window idles and redraws the curve. Run
// under ThreadSanitizer, this shows that a replaced curve never tears what
// the lookup or the drawing reads, and that the switches cross as atomics.
#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/vst/EditorStateExtension.h"
#include "tests/plugin/TestHost.h"

namespace {

const std::string kDocuments[] = {
    "quorvala-editor-state 1\ndetector rms\nbypass off\nstart -60 -60\nline -20 -20\nline 0 -15\n",
    "quorvala-editor-state 1\ndetector peak\nbypass on\nstart -60 -52.5\npolyline -50 -45 -42 -40 -35 -33\n"
    "bezier -30 -28 -20 -20 -12 -16 precision 3.5\nline 0 -8.25\n",
    "quorvala-editor-state 1\ndetector rms\nbypass off\nstart -46 -60\nline -45 -45\nline 0 0\n",
    "quorvala-editor-state 1\ndetector peak\nbypass off\nstart -60 -60\nline -20 nan\nline 0 0\n", // refused
};

std::string getState(AEffect* effect)
{
    std::string text(4096, '\0');
    SEditorStateRequest request;
    request.text = text.data();
    request.capacity = int64_t(text.size());
    if (effect->dispatcher(effect, effVendorSpecific, kEditorStateIndex, kGetEditorState, &request, 0.0f) != 1)
        return "";
    text.resize(size_t(request.size));
    return text;
}

} // namespace

TEST(EditorStateStress, DocumentsSetWhileTheAudioPassRunsAndTheWindowIdles)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    TestHost host;
    AEffect* effect = host.effect();
    ASSERT_EQ(host.dispatch(effEditOpen), 1);
    std::string error;
    ASSERT_TRUE(host.plugin().setEditorState(kDocuments[0], error)) << error;

    std::atomic<bool> done{false};
    std::thread window([&] {
        while (!done.load())
            effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    });
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        auto left = noise(0.5, 512, seed), right = noise(0.5, 512, seed + 1);
        std::vector<float> outLeft(512), outRight(512);
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        for (int block = 0; block < 3000; ++block) {
            effect->processReplacing(effect, in, out, 512);
            if (!std::isfinite(outLeft[511]) || !std::isfinite(outRight[0]))
                finite = false;
        }
        done = true;
    });

    std::mt19937 random(seed);
    size_t last = 0;
    int sets = 0;
    std::string fault;
    while ((!done.load() || sets < 300) && fault.empty()) {
        const size_t pick = random() % std::size(kDocuments);
        SEditorStateRequest request;
        request.text = const_cast<char*>(kDocuments[pick].data());
        request.size = int64_t(kDocuments[pick].size());
        const VstIntPtr applied =
            effect->dispatcher(effect, effVendorSpecific, kEditorStateIndex, kSetEditorState, &request, 0.0f);
        if (applied != (pick != 3 ? 1 : 0))
            fault = "document " + std::to_string(pick) + ": " + request.message;
        if (applied)
            last = pick;
        if (random() % 4 == 0)
            effect->setParameter(effect, kPrecision, float(random() % 100) / 100.0f);
        if (getState(effect) != kDocuments[last])
            fault = "read back:\n" + getState(effect);
        ++sets;
    }
    done = true;
    audio.join();
    window.join();
    EXPECT_EQ(fault, "");
    EXPECT_TRUE(finite.load());
    host.dispatch(effEditIdle);
    auto* editor = static_cast<CStaticCurveEditor*>(host.plugin().getEditor());
    EXPECT_STREQ(editor->getText(41), last == 1 ? "On" : "Off");
    host.dispatch(effEditClose);
}
