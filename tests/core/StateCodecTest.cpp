// The state codec: a saved state comes back whole, the first release's
// streams read as they were written, and every malformed stream is refused
// with a reason and nothing decoded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/StateCodec.h"

namespace {

using core::SDecodedState;
using core::SStateFormat;

// Three keys: two that version-1 streams held (by their indices 0 and 2),
// one added since.
SStateFormat formatWith(std::optional<uint32_t> uniqueId)
{
    // Each key reads as symbol, lowest, highest, legacy default and version-1 index, where -1
    // means that version 1 had no such key. The last number, 64, is the largest document in bytes:
    // the tests take 64 and have 65 refused.
    return {"TsT1",
            uniqueId,
            {{"time", 0.1, 100.0, 5.0, 0}, {"level", -20.0, 20.0, 0.0, 2}, {"spread", 0.0, 1.0, 0.25, -1}},
            64};
}

// A stream written word by word.
struct SBytes {
    std::string s;
    // The writers return the object itself so that calls chain. They check nothing, so a test can
    // build a malformed stream as easily as a good one.
    SBytes& raw(const std::string& text)
    {
        s += text;
        return *this;
    }
    SBytes& u32(uint32_t v)
    {
        // Least significant byte first, whatever the host's own order: 2 becomes the bytes 02 00
        // 00 00.
        for (int i = 0; i < 4; ++i)
            s.push_back(char(uint8_t(v >> (8 * i))));
        return *this;
    }
    SBytes& f32(float v)
    {
        uint32_t bits;
        // Copying the bits keeps NaN, the infinities and negative zero as they are, which the
        // refusal cases depend on.
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    SBytes& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // The low word goes first, so the eight bytes run from least to most significant, as in
        // u32.
        return u32(uint32_t(bits)).u32(uint32_t(bits >> 32));
    }
    // The size counts the symbol's bytes alone; the value after it is eight bytes. A record whose
    // size disagrees with its text has to be spelled out with u32 and raw.
    SBytes& record(const std::string& symbol, double v) { return u32(uint32_t(symbol.size())).raw(symbol).f64(v); }
    SBytes& document(const std::string& text) { return u32(uint32_t(text.size())).raw(text); }
};

// The header of a stream of the format without a unique id.
SBytes header(uint32_t version, uint32_t count) { return SBytes{}.raw("TsT1").u32(version).u32(count); }

// At 28 bytes it fits the format's limit of 64.
const std::string kDocument = "effect-document 1\nline 0 -3\n";

// Decodes a stream that must be accepted. A function that returns a value cannot use ASSERT, so a
// refusal is reported with its reason and the test runs on; callers check the number of values
// before they index them.
SDecodedState decoded(const std::string& bytes, const SStateFormat& format)
{
    SDecodedState state;
    std::string why;
    EXPECT_TRUE(core::decodeState(bytes, format, state, why)) << why;
    return state;
}

TEST(StateCodec, aSavedStateComesBackWholeWithOrWithoutAUniqueId)
{
    for (const auto& id : {std::optional<uint32_t>{}, std::optional<uint32_t>{0x51766c61}}) {
        const SStateFormat format = formatWith(id);
        // The defaults, the lowest and the highest settings, then values that a detour through
        // text or single precision could alter, with a negative zero among them.
        const std::vector<std::vector<double>> cases = {
            {5.0, 0.0, 0.25}, {0.1, -20.0, 0.0}, {100.0, 20.0, 1.0}, {12.345678901234567, -0.0, 0.3333333333333333}};
        for (const auto& values : cases)
            for (const std::string& document : {std::string(), kDocument, std::string(64, 'x')}) {
                const std::string bytes = core::encodeState(format, values, document);
                // The 64-byte document is the largest allowed, so it comes closest to the bound.
                EXPECT_LE(bytes.size(), core::largestState(format));
                const SDecodedState state = decoded(bytes, format);
                EXPECT_EQ(state.version, core::kStateVersion);
                ASSERT_EQ(state.values.size(), values.size());
                for (size_t k = 0; k < values.size(); ++k) {
                    // Comparing bytes tells -0.0 from 0.0, which == takes as equal.
                    EXPECT_EQ(std::memcmp(&state.values[k].value, &values[k], sizeof(double)), 0)
                        << format.keys[k].symbol << " comes back bit for bit";
                    EXPECT_FALSE(state.values[k].normalised);
                }
                EXPECT_EQ(state.document, document);
            }
    }
}

// The first release wrote the effect's normalised values by index, the CLAP
// face with the unique id after the version: they are handed back as saved.
TEST(StateCodec, readsTheFirstReleasesStreamsAsTheyWereWritten)
{
    // The records stand out of key order on purpose: index 2 (level) comes before index 0 (time).
    // The values must still come back in the format's order, so 0.6 lands at position 1 and not at
    // position 2.
    const std::string records = SBytes{}.u32(2).f32(0.6f).u32(0).f32(0.049049046f).document(kDocument).s;
    const struct {
        const char* name;
        std::optional<uint32_t> id;
        std::string bytes;
    } cases[] = {
        {"without an id", {}, header(1, 2).s + records},
        {"with an id", 0x51766c61, SBytes{}.raw("TsT1").u32(1).u32(0x51766c61).u32(2).s + records},
    };
    for (const auto& c : cases) {
        const SDecodedState state = decoded(c.bytes, formatWith(c.id));
        EXPECT_EQ(state.version, 1u) << c.name;
        ASSERT_EQ(state.values.size(), 3u);
        // The stream holds a single, so the expected value is that single widened; the double
        // literal would differ in its low bits.
        EXPECT_EQ(state.values[0].value, double(0.049049046f)) << c.name;
        EXPECT_TRUE(state.values[0].normalised);
        EXPECT_EQ(state.values[1].value, double(0.6f)) << c.name;
        EXPECT_TRUE(state.values[1].normalised);
        EXPECT_EQ(state.values[2].value, 0.25) << "a key added since takes its legacy default";
        // The default is a plain value even in a version-1 stream. Whoever applies the state has
        // to look at the flag of each value, not at the version.
        EXPECT_FALSE(state.values[2].normalised);
        EXPECT_EQ(state.document, kDocument);
    }
}

TEST(StateCodec, missingKeysTakeTheirLegacyDefaultAndUnknownOnesAreIgnored)
{
    const SStateFormat format = formatWith({});
    // The third case has four records, two of them under names the format lacks. Their 1e300 and
    // NaN do no harm, as only known keys are held to a range. Time and spread arrive in reverse
    // order and still reach their own places, while level, which is absent, gets 0.0.
    const struct {
        const char* name;
        std::string bytes;
        double time, level, spread;
    } cases[] = {
        {"version 2, no records", header(2, 0).document("").s, 5.0, 0.0, 0.25},
        {"version 2, one key", header(2, 1).record("level", -7.5).document("").s, 5.0, -7.5, 0.25},
        {"version 2, later keys, even out of any range",
         header(2, 4)
             .record("knee", 1e300)
             .record("spread", 0.5)
             .record("ceiling", std::numeric_limits<double>::quiet_NaN())
             .record("time", 80.0)
             .document("")
             .s,
         80.0, 0.0, 0.5},
        {"version 1, no records", header(1, 0).document("").s, 5.0, 0.0, 0.25},
    };
    for (const auto& c : cases) {
        const SDecodedState state = decoded(c.bytes, format);
        ASSERT_EQ(state.values.size(), 3u) << c.name;
        EXPECT_EQ(state.values[0].value, c.time) << c.name;
        EXPECT_EQ(state.values[1].value, c.level) << c.name;
        EXPECT_EQ(state.values[2].value, c.spread) << c.name;
        for (const auto& v : state.values)
            EXPECT_FALSE(v.normalised) << c.name;
    }
}

TEST(StateCodec, refusesEveryMalformedStreamWithAReasonAndDecodesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A complete stream, so the cases built from it have one fault each: a changed tag or one
    // extra byte.
    const std::string good = header(2, 1).record("time", 5.0).document(kDocument).s;
    // Some reasons also fix the order of the checks. The case with too many records holds none at
    // all, yet must be refused for its count and not as cut short. In version 1 an unknown index
    // is an error, unlike an unknown name in version 2.
    const struct {
        const char* name;
        std::optional<uint32_t> id;
        std::string bytes;
        // A fragment looked for within the message, so the wording around it may change.
        const char* reason;
    } cases[] = {
        {"empty", {}, "", "not a state of this kind"},
        {"another tag", {}, "TsT2" + good.substr(4), "not a state of this kind"},
        {"a tag cut short", {}, "TsT", "not a state of this kind"},
        {"no count", {}, SBytes{}.raw("TsT1").u32(2).s, "cut short"},
        {"no unique id", 7, SBytes{}.raw("TsT1").u32(2).s, "cut short"},
        {"another effect's", 7, SBytes{}.raw("TsT1").u32(2).u32(8).u32(0).document("").s, "another effect's"},
        {"version 0", {}, header(0, 0).document("").s, "version is unknown"},
        {"version 3", {}, header(3, 0).document("").s, "newer version"},
        {"too many records", {}, header(2, core::kMaxStateRecords + 1).s, "parameters"},
        // version 1
        {"an index no key has", {}, header(1, 1).u32(1).f32(0.5f).document("").s, "parameter 1"},
        {"an index twice", {}, header(1, 2).u32(0).f32(0.5f).u32(0).f32(0.5f).document("").s, "twice"},
        {"a value that is no number", {}, header(1, 1).u32(2).f32(float(nan)).document("").s, "level is not a finite"},
        {"an infinite value", {}, header(1, 1).u32(2).f32(float(inf)).document("").s, "not a finite number"},
        {"a value above 1", {}, header(1, 1).u32(0).f32(1.0000001f).document("").s, "outside its range"},
        {"a value below 0", {}, header(1, 1).u32(0).f32(-1e-30f).document("").s, "outside its range"},
        {"a record cut short", {}, header(1, 1).u32(0).s, "cut short"},
        // version 2
        {"an empty name", {}, header(2, 1).record("", 1.0).document("").s, "name of 0 bytes"},
        {"a name too long", {}, header(2, 1).record(std::string(65, 't'), 1.0).document("").s, "name of 65 bytes"},
        {"a key twice", {}, header(2, 2).record("time", 5.0).record("time", 6.0).document("").s, "time twice"},
        {"a later key twice", {}, header(2, 2).record("knee", 5.0).record("knee", 5.0).document("").s, "knee twice"},
        {"a value that is not a number", {}, header(2, 1).record("level", nan).document("").s, "not a finite number"},
        {"an infinite value", {}, header(2, 1).record("level", -inf).document("").s, "not a finite number"},
        {"below the range", {}, header(2, 1).record("time", 0.0999).document("").s, "time is outside its range"},
        {"above the range", {}, header(2, 1).record("level", 20.000001).document("").s, "outside its range"},
        {"a name cut short", {}, header(2, 1).u32(4).raw("ti").s, "cut short"},
        {"a value cut short", {}, header(2, 1).u32(4).raw("time").u32(0).s, "cut short"},
        // the document
        {"no document size", {}, header(2, 0).s, "cut short"},
        {"a document above the limit", {}, header(2, 0).document(std::string(65, 'x')).s, "too large"},
        {"a document cut short", {}, header(2, 0).u32(10).raw("effect").s, "cut short"},
        {"a byte after the end", {}, good + "x", "after its end"},
    };
    for (const auto& c : cases) {
        SDecodedState state;
        // A marker that shows any early write. It matters most for the byte after the end, where
        // everything before the fault is valid: results may be handed over only once the whole
        // stream has passed.
        state.document = "untouched";
        std::string why;
        EXPECT_FALSE(core::decodeState(c.bytes, formatWith(c.id), state, why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(state.document, "untouched") << c.name;
        EXPECT_TRUE(state.values.empty()) << c.name;
    }
}

TEST(StateCodec, refusesEveryStreamCutShort)
{
    // The id adds a word to the header, and with it more places to cut.
    for (const auto& id : {std::optional<uint32_t>{}, std::optional<uint32_t>{3}}) {
        const SStateFormat format = formatWith(id);
        const std::string saved = core::encodeState(format, {5.0, 1.0, 0.5}, kDocument);
        // Runs from the empty stream to one byte short of the whole. The reason is not compared,
        // since it depends on the place: a cut inside the tag reads as another kind of state.
        for (size_t length = 0; length < saved.size(); ++length) {
            SDecodedState state;
            std::string why;
            EXPECT_FALSE(core::decodeState(saved.substr(0, length), format, state, why)) << length << " bytes";
        }
    }
}

} // namespace
