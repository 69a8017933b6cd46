#pragma once
// The state a face keeps of one instance of an effect, as the bytes a host
// stores with its project: the user parameters and the editor-state
// document. The caller describes its keys (from its parameter table) and its
// face's tag; the codec knows no effect. All numbers are little-endian.
//
// Version 2, what encodeState writes:
//   tag          4 bytes, the face's
//   u32          the version, 2
//   u32          the effect's unique id, where the face's format has one
//   u32 count    then count records {u32 length, length bytes of the
//                parameter's symbol, f64 its plain value}
//   u32 size     then the editor-state document, size bytes (0: none)
// Version 1, read only: the streams of the first release, the same header,
// then count records {u32 the parameter's index, f32 the effect's own
// normalised value}, then the document.
//
// decodeState refuses, with a reason and nothing decoded, a stream of another
// tag, version or effect, one cut short or with bytes after its end, a key
// named twice, an index no key has, a value of a known key that is not finite
// or outside its range (0..1 in version 1), a symbol or a document above its
// limit. A symbol no key has is ignored; a key the stream lacks takes its
// legacy default, the value that keeps the sound of a state saved before the
// parameter existed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

struct SStateKey {
    std::string symbol;     // stable across releases
    double minimum, maximum; // the plain range
    double legacyDefault;   // plain, within the range
    int32_t legacyIndex;    // the parameter's index in version-1 streams, -1: none
};

struct SStateFormat {
    std::string tag;                 // the face's four bytes, e.g. a VST 3 or CLAP state's
    std::optional<uint32_t> uniqueId; // written after the version, and must match, where the face has it
    std::vector<SStateKey> keys;     // unique symbols, unique legacy indices
    size_t documentLimit;            // longer documents are refused
};

struct SStateValue {
    double value;
    // A version-1 value: the effect's own normalised value, to be applied
    // as it was saved, so that an old project sounds as it did.
    bool normalised;
};

struct SDecodedState {
    uint32_t version = 0;
    std::vector<SStateValue> values; // one per key, in the format's order
    std::string document;
};

constexpr uint32_t kStateVersion = 2;
constexpr size_t kMaxStateSymbol = 64;  // bytes
constexpr uint32_t kMaxStateRecords = 256; // known keys and those of later builds

// No valid stream is longer: a face may read at most this many bytes.
size_t largestState(const SStateFormat& format);
// plainValues holds one value per key, in the format's order.
std::string encodeState(const SStateFormat& format, const std::vector<double>& plainValues,
                        const std::string& document);
// Leaves state untouched unless it returns true.
bool decodeState(const std::string& bytes, const SStateFormat& format, SDecodedState& state, std::string& why);

} // namespace core
