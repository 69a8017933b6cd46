// The parameters as a VST 3 host lists, shows and sets them: the effect's
// own, with the description's ids, titles, units and defaults, its display
// texts, values typed in units, the meters read-only and sent as output
// changes, and the host's bypass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/EffectDescription.h"
#include "platform/vst3/Vst3Effect.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

std::string narrow(const TChar* text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i]; ++i)
        out += char(text[i]);
    return out;
}

TEST(Vst3Parameters, areTheDescriptionsParametersTheBypassAndThePrograms)
{
    CVst3TestHost host;
    const SEffectDescription& d = effectDescription();
    const int32 shown = parametersIn(d, kFaceVst3);
    ASSERT_EQ(host.controller->getParameterCount(), shown + 2); // the bypass, the program
    for (int32 i = 0, index = 0; i < d.parameterCount; ++i) {
        const SParameter& p = d.parameters[i];
        if (!(p.faces & kFaceVst3))
            continue;
        ParameterInfo info{};
        ASSERT_EQ(host.controller->getParameterInfo(index++, info), kResultOk);
        EXPECT_EQ(info.id, ParamID(p.id));
        EXPECT_EQ(narrow(info.title), p.name);
        EXPECT_EQ(narrow(info.units), p.unit);
        const int32 choices = choiceCount(p);
        EXPECT_EQ(info.stepCount, choices > 0 ? choices - 1 : 0) << p.symbol;
        if (p.meter) {
            EXPECT_EQ(info.flags, ParameterInfo::kIsReadOnly) << p.symbol;
        } else {
            EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | (choices > 0 ? ParameterInfo::kIsList : 0)) << p.symbol;
            EXPECT_EQ(info.defaultNormalizedValue, double(p.defaultNormalised)) << p.symbol;
            EXPECT_EQ(host.controller->getParamNormalized(info.id), double(p.defaultNormalised)) << p.symbol;
        }
    }
    ParameterInfo bypass{};
    ASSERT_EQ(host.controller->getParameterInfo(shown, bypass), kResultOk);
    EXPECT_EQ(bypass.id, vst3::kBypassId);
    EXPECT_EQ(bypass.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
    EXPECT_EQ(bypass.stepCount, 1);
    ParameterInfo program{};
    ASSERT_EQ(host.controller->getParameterInfo(shown + 1, program), kResultOk);
    EXPECT_EQ(program.id, vst3::kProgramId);
    EXPECT_EQ(program.flags, ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
    EXPECT_EQ(program.stepCount, d.presetCount - 1);
    EXPECT_EQ(host.controller->getParameterInfo(shown + 2, bypass), kInvalidArgument);
    EXPECT_EQ(host.controller->getParameterInfo(-1, bypass), kInvalidArgument);
}

// What the host shows is what the VST face shows, for the values it holds.
TEST(Vst3Parameters, displayTheTextsOfTheVstFace)
{
    CVst3TestHost host;
    CVstFace vst(44100.0, 4096);
    const SEffectDescription& d = effectDescription();
    const float values[] = {0.0f, 0.25f, 0.7f, 1.0f};
    for (float v : values)
        for (int32 i = 0; i < d.parameterCount; ++i) {
            const SParameter& p = d.parameters[i];
            if (p.meter || !(p.faces & kFaceVst2))
                continue;
            host.controller->setParamNormalized(ParamID(p.id), v);
            vst.setParameter(int(p.id), v);
            const double held = host.controller->getParamNormalized(ParamID(p.id));
            EXPECT_EQ(host.display(ParamID(p.id), held), vst.display(int(p.id))) << p.symbol << " at " << v;
        }
    for (int32 i = 0; i < d.parameterCount; ++i) {
        if (d.parameters[i].meter) {
            EXPECT_EQ(host.display(ParamID(d.parameters[i].id), 0.0), "-oo");
        }
    }
    EXPECT_EQ(host.display(vst3::kBypassId, 0.0), "Off");
    EXPECT_EQ(host.display(vst3::kBypassId, 1.0), "On");
}

// Carla takes the plain value of 0 as the range's start and shows nothing
// for a parameter whose start is minus infinity: the meters start at the
// finite floor that the LV2 and CLAP faces give them.
TEST(Vst3Parameters, metersHaveAFiniteFloorInEveryConversion)
{
    CVst3TestHost host;
    const SEffectDescription& d = effectDescription();
    for (int32 i = 0; i < d.parameterCount; ++i) {
        const SParameter& p = d.parameters[i];
        if (!p.meter)
            continue;
        ASSERT_EQ(p.minimum, -120.0f) << p.symbol;
        EXPECT_EQ(host.controller->normalizedParamToPlain(ParamID(i), 0.0), -120.0) << p.symbol;
        for (double v : {1e-30, 1e-7, 0.001, 0.5, 1.0}) {
            const double plain = host.controller->normalizedParamToPlain(ParamID(i), v);
            EXPECT_TRUE(std::isfinite(plain)) << p.symbol << " at " << v;
            EXPECT_GE(plain, -120.0) << p.symbol << " at " << v;
        }
        EXPECT_EQ(host.controller->plainParamToNormalized(ParamID(i), -120.0), 0.0) << p.symbol;
        EXPECT_EQ(host.controller->plainParamToNormalized(ParamID(i), -HUGE_VAL), 0.0) << p.symbol;
        const double half = host.controller->normalizedParamToPlain(ParamID(i), 0.5);
        EXPECT_NEAR(host.controller->plainParamToNormalized(ParamID(i), half), 0.5, 1e-6) << p.symbol;
        EXPECT_EQ(host.display(ParamID(i), 1e-30), "-oo") << p.symbol;
    }
}

// A value typed in units lands where the effect shows those units.
TEST(Vst3Parameters, takeValuesTypedInUnits)
{
    CVst3TestHost host;
    const SEffectDescription& d = effectDescription();
    const struct {
        const char* symbol;
        const char16_t* typed;
        double units;
    } cases[] = {
        {"attack", u"10", 10.0}, {"release", u" 500", 500.0}, {"gain", u"6.5 dB", 6.5},
        {"precision", u"0.5", 0.5}, {"window_length", u"100", 100.0}, {"attack", u"1e9", 100.0},
    };
    for (const auto& c : cases) {
        int32 index = 0;
        while (index < d.parameterCount && std::string(d.parameters[index].symbol) != c.symbol)
            ++index;
        ASSERT_LT(index, d.parameterCount) << c.symbol;
        const ParamID i = d.parameters[index].id;
        TChar text[128] = {};
        std::u16string(c.typed).copy(text, 127);
        ParamValue v = -1.0;
        ASSERT_EQ(host.controller->getParamValueByString(ParamID(i), text, v), kResultOk) << c.symbol;
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        EXPECT_NEAR(host.controller->normalizedParamToPlain(ParamID(i), v), c.units, 0.03) << c.symbol;
    }
    TChar junk[128] = {u'a', u'b', 0};
    ParamValue v = 0.0;
    EXPECT_EQ(host.controller->getParamValueByString(0, junk, v), kResultFalse);
    TChar number[128] = {u'-', u'3', 0};
    EXPECT_EQ(host.controller->getParamValueByString(3, number, v), kResultFalse) << "a meter takes no value";
    TChar on[128] = {u'O', u'n', 0};
    EXPECT_EQ(host.controller->getParamValueByString(vst3::kBypassId, on, v), kResultOk);
    EXPECT_EQ(v, 1.0);
}

TEST(Vst3Parameters, refuseWhatIsNoValue)
{
    CVst3TestHost host;
    EXPECT_EQ(host.controller->setParamNormalized(999, 0.5), kInvalidArgument);
    EXPECT_EQ(host.controller->setParamNormalized(2, NAN), kInvalidArgument);
    EXPECT_EQ(host.controller->setParamNormalized(2, 7.0), kResultOk);
    EXPECT_EQ(host.controller->getParamNormalized(2), 1.0) << "a value past the range is its end";
    EXPECT_EQ(host.controller->setParamNormalized(3, 0.9), kResultOk);
    EXPECT_EQ(host.controller->getParamNormalized(3), 0.0) << "the meters are the effect's to write";
    String128 text{};
    EXPECT_EQ(host.controller->getParamStringByValue(999, 0.5, text), kInvalidArgument);
}

// Meters reach the host as output changes at the end of the block, once
// for each meter that moved, and not while they hold still (silence).
TEST(Vst3Parameters, metersGoOutOnlyWhenTheyChange)
{
    CVst3TestHost host(48000.0);
    const SEffectDescription& d = effectDescription();
    const int frames = 512;
    for (int b = 0; b < 50; ++b)
        host.process(frames); // the smoothed gain settles at unity
    for (int b = 0; b < 20; ++b) {
        host.process(frames);
        for (const CParamQueue& q : host.outputChanges.queues())
            ADD_FAILURE() << "meter " << q.id << " sent in silence: " << q.points[0].second;
    }
    for (int i = 0; i < frames; ++i)
        host.in(0)[i] = host.in(1)[i] = float(0.5 * std::sin(0.05 * i));
    host.process(frames);
    int reported = 0;
    for (const CParamQueue& q : host.outputChanges.queues()) {
        ASSERT_NE(findParameter(d, q.id), nullptr) << q.id;
        EXPECT_TRUE(findParameter(d, q.id)->meter) << q.id;
        ASSERT_EQ(q.points.size(), 1u);
        EXPECT_EQ(q.points[0].first, frames - 1);
        EXPECT_EQ(q.points[0].second, host.controller->getParamNormalized(q.id));
        ++reported;
    }
    EXPECT_GE(reported, 3) << "the gain, the detector level and the true peak moved";
}

// A value the effect makes of the host's (the overlap snaps to what the
// window allows) reaches the host as an output change, not a restart.
TEST(Vst3Parameters, aValueTheEffectSnapsGoesBackToTheHost)
{
    CVst3TestHost host;
    CParamChanges changes;
    changes.add(8, 0, 1.0); // 75 % of a window of 14742 samples
    host.process(64, &changes);
    const auto output = host.outputChanges.queues();
    const auto overlap = std::find_if(output.begin(), output.end(), [](const CParamQueue& q) { return q.id == 8; });
    ASSERT_NE(overlap, output.end());
    EXPECT_NEAR(overlap->points.back().second, 0.9999548, 1e-7);
    EXPECT_EQ(overlap->points.back().second, host.controller->getParamNormalized(8));
    host.process(64);
    for (const CParamQueue& q : host.outputChanges.queues())
        EXPECT_NE(q.id, 8u) << "told once";
    for (const SEdit& e : host.handler.edits)
        EXPECT_NE(e.kind, 'r');
}

TEST(Vst3Parameters, bypassFollowsTheHost)
{
    CVst3TestHost host;
    EXPECT_EQ(host.controller->getParamNormalized(vst3::kBypassId), 0.0);
    EXPECT_EQ(host.controller->setParamNormalized(vst3::kBypassId, 1.0), kResultOk);
    EXPECT_EQ(host.controller->getParamNormalized(vst3::kBypassId), 1.0);
    CParamChanges changes;
    changes.add(vst3::kBypassId, 0, 0.0);
    host.process(64, &changes);
    EXPECT_EQ(host.controller->getParamNormalized(vst3::kBypassId), 0.0);
}

// The host lists the factory presets by the program parameter's step names
// (as Ardour does without a unit's program list) and loads one by setting
// it: the preset's curve and values replace the user's, the host hears of
// the values from the next block and of the document at once.
TEST(Vst3Parameters, theProgramParameterNamesAndLoadsTheFactoryPresets)
{
    CVst3TestHost host;
    const SEffectDescription& d = effectDescription();
    ASSERT_EQ(d.presetCount, 6);
    const double step = 1.0 / (d.presetCount - 1);
    for (int32 p = 0; p < d.presetCount; ++p)
        EXPECT_EQ(host.display(vst3::kProgramId, p * step), d.presets[p].name);
    EXPECT_EQ(host.display(vst3::kProgramId, 2.0), d.presets[d.presetCount - 1].name) << "past the end";

    host.controller->setParamNormalized(vst3::kBypassId, 1.0);
    host.controller->setParamNormalized(2, 0.5);
    host.process(64);
    host.handler.edits.clear();
    ASSERT_EQ(host.controller->setParamNormalized(vst3::kProgramId, 2 * step), kResultOk);
    EXPECT_NEAR(host.controller->getParamNormalized(vst3::kProgramId), 2 * step, 1e-12);
    const SPresetDescription& preset = d.presets[2];
    for (int32 i = 0; i < d.parameterCount; ++i)
        if (!d.parameters[i].meter)
            EXPECT_EQ(host.controller->getParamNormalized(ParamID(i)), double(preset.values[i])) << i;
    EXPECT_EQ(host.controller->getParamNormalized(vst3::kBypassId), 0.0) << "the preset runs";
    EXPECT_NE(host.state().find("line -20 -20\nline 0 -15\n"), std::string::npos) << "its curve is kept";
    const bool dirty = std::any_of(host.handler.edits.begin(), host.handler.edits.end(),
                                   [](const SEdit& e) { return e.kind == 'd'; });
    EXPECT_TRUE(dirty);

    host.process(64);
    bool gainSent = false;
    for (const CParamQueue& q : host.outputChanges.queues())
        if (q.id == 2)
            gainSent = q.points.back().second == double(preset.values[2]);
    EXPECT_TRUE(gainSent) << "the preset's gain reaches the host";
    for (const SEdit& e : host.handler.edits)
        EXPECT_NE(e.kind, 'r') << "no restart";
}

} // namespace

namespace {

// The ceiling's off and the choice below the curve by name, both ways.
TEST(Vst3Parameters, theNewParametersReadAndParseTheirNames)
{
    CVst3TestHost host;
    const struct {
        ParamID id;
        ParamValue normalised;
        const char16_t* text;
    } cases[] = {{15, 0.0, u"vypnuto"}, {16, 0.0, u"utlum -40 dB"}, {16, 1.0, u"zisk prvniho bodu"}};
    for (const auto& c : cases) {
        String128 shown{};
        ASSERT_EQ(host.controller->getParamStringByValue(c.id, c.normalised, shown), kResultOk);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown)), c.text);
        TChar typed[128] = {};
        std::u16string(c.text).copy(typed, 127);
        ParamValue v = -1.0;
        ASSERT_EQ(host.controller->getParamValueByString(c.id, typed, v), kResultOk);
        EXPECT_EQ(v, c.normalised);
    }
    EXPECT_EQ(host.display(15, normalisedOf(*findParameter(effectDescription(), 15), -1.0, 44100.0)), "-1.00");
}

} // namespace
