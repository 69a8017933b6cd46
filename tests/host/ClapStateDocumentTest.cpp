// The editor-state document inside a CLAP state, for --curve and
// --save-curve: found in the streams of both versions the face reads, put
// back with every other byte as it was, and no stream of another form taken.
#include "host/ClapStateDocument.h"

#include "core/StateCodec.h"
#include "core/StateStream.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

const core::SStateFormat kFormat{"TvCs", 0x51767461u, {{"attack", 0.1, 100.0, 5.0, 0}, {"gain", 0.0, 20.0, 0.0, 2}},
                                  4096};

// A version-1 stream as the first release wrote it: tag, version, unique id,
// the values by index, the document.
std::string firstReleaseStream(const std::vector<std::pair<uint32_t, float>>& values, const std::string& document) {
    std::string out = "TvCs";
    putU32(out, 1);
    putU32(out, 0x51767461);
    putU32(out, uint32_t(values.size()));
    for (const auto& [index, value] : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        putU32(out, index);
        putU32(out, bits);
    }
    putU32(out, uint32_t(document.size()));
    return out + document;
}

// A version-1 stream and a version-2 one.
std::vector<std::string> streamsWith(const std::string& document) {
    return {firstReleaseStream({{0, 0.25f}, {2, 0.75f}}, document), core::encodeState(kFormat, {10.0, 6.0}, document)};
}

TEST(ClapStateDocument, TheDocumentIsFoundAndReplacedInBothVersions) {
    const std::string old = "quorvala-editor-state 1\ndetector rms\nbypass off\nstart -60 -60\nline 0 0\n";
    const std::string drawn = "quorvala-editor-state 1\ndetector peak\nbypass off\nstart -60 -60\nline 0 -6\n";
    for (uint32_t version : {1u, 2u}) {
        const std::string bytes = streamsWith(old)[version - 1];
        SClapStateParts parts;
        ASSERT_TRUE(splitClapState(bytes, parts)) << "version " << version;
        EXPECT_EQ(parts.version, version);
        EXPECT_EQ(parts.document, old);
        EXPECT_EQ(joinClapState(parts), bytes);
        parts.document = drawn;
        EXPECT_EQ(joinClapState(parts), streamsWith(drawn)[version - 1]) << "version " << version;
    }
    // No document at all is a document of no bytes.
    SClapStateParts parts;
    ASSERT_TRUE(splitClapState(streamsWith("")[1], parts));
    EXPECT_EQ(parts.document, "");
}

TEST(ClapStateDocument, APresetStateHoldsOnlyItsValuesAndDocument) {
    SClapStateParts current;
    ASSERT_TRUE(splitClapState(streamsWith("old")[1], current));
    const std::string preset = clapPresetState(current, {{0, 0.5f}, {7, 0.125f}}, "new");
    EXPECT_EQ(preset, firstReleaseStream({{0, 0.5f}, {7, 0.125f}}, "new"));
    // As the face reads it: the values by their first-release index.
    const core::SStateFormat keys{"TvCs", 0x51767461u, {{"attack", 0.1, 100.0, 5.0, 0}, {"window_length", 0.0, 1000.0, 334.0, 7}},
                                  4096};
    core::SDecodedState decoded;
    std::string why;
    ASSERT_TRUE(core::decodeState(preset, keys, decoded, why)) << why;
    ASSERT_EQ(decoded.values.size(), 2u);
    EXPECT_TRUE(decoded.values[1].normalised);
    EXPECT_EQ(decoded.values[1].value, double(0.125f));
    EXPECT_EQ(decoded.document, "new");
}

TEST(ClapStateDocument, StreamsOfAnotherFormAreRefused) {
    const std::string good = streamsWith("doc")[1];
    std::string otherTag = good, newer = good;
    otherTag[0] = 'Q';
    newer[4] = 3;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another tag", otherTag},
        {"a newer version", newer},
        {"cut short", good.substr(0, good.size() - 1)},
        {"bytes after the end", good + "x"},
        {"cut in the records", good.substr(0, 20)},
    };
    for (const auto& c : cases) {
        SClapStateParts parts;
        parts.document = "untouched";
        EXPECT_FALSE(splitClapState(c.bytes, parts)) << c.what;
        EXPECT_EQ(parts.document, "untouched") << c.what;
    }
}

} // namespace
