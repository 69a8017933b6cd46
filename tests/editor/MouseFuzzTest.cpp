// Seeded random mouse input over the whole window of the plug-in's editor
// (presses, drags, right clicks, menu choices) while an audio thread runs the
// audio pass on noise, which also sends the meter values. After every action the curve must still be a
// consistent chain and every gain finite. QV_FUZZ_SEED repeats a run,
// QV_FUZZ_ACTIONS makes it longer.
#include "plugin/Meters.h"
#include "tests/editor/EditorFixture.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using namespace VSTGUI;

namespace {

unsigned envOr(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// The chain's structure, the geometry the point constraints promise (end
// points inside the plot, joints in order) and the breakpoints the audio
// pass searches.
std::string curveFault(CStaticCurve& curve) {
    CControlPointSet* set = curve.getControlPointSet();
    const uint16_t segments = curve.getSegmentCount();
    if (set->getPointCount() != 3 * segments + 1) return "point count";
    if (curve.getJoints().size() != segments) return "joint count";
    const auto& active = curve.getActiveBreakpoints();
    if (active.size() != segments + 1u || curve.getSpareBreakpoints().size() != segments + 1u)
        return "breakpoint count";
    for (uint16_t i = 0; i < set->getPointCount(); ++i) {
        CControlPoint* p = set->getPoint(i);
        if (p->index != i) return "index of point " + std::to_string(i);
        FloatPoint level = *p->levelPosition, pixel = *p->pixelPosition;
        std::string where = std::to_string(i) + " at " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y);
        if (!std::isfinite(level.x) || !std::isfinite(level.y)) return "level of point " + where;
        // Crowded interior points may sit a margin beyond the plot.
        bool inside = level.x >= -60.01f && level.x <= 0.01f && level.y >= -60.01f && level.y <= 0.01f;
        if (i % 3 == 0 && !inside) return "end point " + where;
    }
    for (uint16_t k = 0; k <= segments; ++k) {
        if (active[k] != set->getPoint(3 * k)->levelPosition->x) return "breakpoint " + std::to_string(k);
        if (k > 0 && active[k] < active[k - 1])
            return "breakpoints not ascending at " + std::to_string(k) + ": " + std::to_string(active[k - 1]) +
                   " then " + std::to_string(active[k]);
    }
    if (curve.getLastOutputLevel() != set->getPoint(3 * segments)->levelPosition->y) return "last output level";
    return "";
}

} // namespace

// Automation arrives from the audio thread (meters) and the user-interface
// thread (the gain re-sent by a detector switch): this host ignores it.
static VstIntPtr silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

class EditorFuzz : public EditorWindowTest {
protected:
    EditorFuzz() {
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        editor = static_cast<CStaticCurveEditor*>(meters.getEditor());
    }
    ~EditorFuzz() override { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); } // deletes the plug-in

    CMeters& meters = *new CMeters(&silentHost);
    AEffect* effect = meters.getAeffect();
};

TEST_F(EditorFuzz, RandomMouseInputKeepsTheCurveConsistentAndTheOutputFinite) {
    // A fixed seed by default, so that a CI run repeats; QV_FUZZ_SEED=0 draws one.
    unsigned seed = envOr("QV_FUZZ_SEED", 20261222);
    if (seed == 0) seed = std::random_device{}();
    const unsigned actions = envOr("QV_FUZZ_ACTIONS", 1500);
    std::printf("seed %u, %u actions\n", seed, actions);
    CStaticCurve& curve = *editor->getCurve();

    std::atomic<bool> done{false}, badOutput{false};
    struct Joiner {
        std::atomic<bool>& done;
        std::thread thread;
        ~Joiner() { done = true; thread.join(); }
    };
    Joiner audio{done, std::thread([&] {
        constexpr int kFrames = 256;
        std::mt19937 random(seed + 1);
        std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
        std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
        for (int i = 0; i < kFrames; ++i) left[i] = right[i] = noise(random);
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        while (!done.load()) {
            meters.processReplacing(inputs, outputs, kFrames);
            for (int i = 0; i < kFrames; ++i)
                if (!std::isfinite(outLeft[i]) || !std::isfinite(outRight[i])) badOutput = true;
        }
    })};

    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto anywhere = [&] { return CPoint(uniform(-5, 505), uniform(-5, 687)); };
    auto nearPoint = [&] {
        CControlPointSet* set = curve.getControlPointSet();
        FloatPoint p = *set->getPoint(static_cast<uint16_t>(uniform(0, set->getPointCount() - 1)))->pixelPosition;
        return CPoint(int32_t(p.x) + uniform(-3, 3), int32_t(p.y) + uniform(-3, 3));
    };
    auto somewhere = [&] { return uniform(0, 2) ? nearPoint() : anywhere(); };

    std::string log; // the actions of this run, shown when one fails
    auto at = [&](CPoint p) { return "(" + std::to_string(p.h) + "," + std::to_string(p.v) + ")"; };
    for (unsigned a = 0; a < actions; ++a) {
        CPoint where = somewhere();
        log += std::to_string(a) + ": ";
        switch (uniform(0, 3)) {
        case 0: // a click, modifiers included
            screen()->click(where, kLButton | (uniform(0, 1) ? kShift : 0));
            log += "click " + at(where);
            break;
        case 1: { // a drag, which may leave the window
            screen()->press(where);
            log += "drag " + at(where);
            for (int m = uniform(1, 4); m > 0; --m) {
                CPoint to = anywhere();
                screen()->moveTo(to);
                log += " " + at(to);
            }
            screen()->release();
            break;
        }
        case 2: { // a right click and a menu answer
            std::vector<int32_t> path;
            switch (uniform(0, 4)) {
            case 0: path = {0, uniform(0, 1)}; break;
            case 1: path = {1, uniform(0, 2)}; break;
            case 2: path = {uniform(2, 3)}; break;
            default: break;
            }
            // An answer is queued only for a menu that will pop up.
            std::vector<int16_t> hits(curve.getControlPointSet()->getPointCount() + 1u);
            curve.getControlPointSet()->hitTestAll(float(where.h), float(where.v), hits.data());
            if (hits[0] > 0 && path.empty()) screen()->dismissMenu();
            else if (hits[0] > 0) screen()->chooseMenuEntry(path);
            screen()->click(where, kRButton);
            log += "right click " + at(where) + " menu";
            for (int32_t i : path) log += " " + std::to_string(i);
            break;
        }
        default: // other buttons do nothing
            screen()->click(where, uniform(0, 1) ? kMButton : kAlt);
            log += "other button " + at(where);
            break;
        }
        log += "\n";
        editor->idle();
        std::string fault = curveFault(curve);
        ASSERT_EQ(fault, "") << "after action " << a << ", seed " << seed << "\n" << log;
        ASSERT_FALSE(badOutput.load()) << "after action " << a << ", seed " << seed;
    }
}
