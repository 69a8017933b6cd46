#pragma once
// The byte stream a CLAP host keeps for one instance of an effect: a format
// tag, the format's version, the effect's unique id, the user parameters as
// the effect's own normalised values, and the effect's editor-state document
// (for Quorvala the curve). All numbers are little-endian:
//   "TvCs"  u32 version (1)  u32 unique id  u32 count
//   count x (u32 parameter index, f32 value)  u32 length  length bytes of document
// Nothing may follow. A stream is decoded whole before anything is applied.
#include <cstdint>
#include <string>
#include <vector>

struct SClapStateValue {
    int32_t index;
    float value;
};

struct SClapState {
    int32_t uniqueId = 0;
    std::vector<SClapStateValue> values;
    std::string document;
};

// The largest stream for an effect of parameterCount parameters.
size_t maxClapStateSize(int32_t parameterCount);
std::string encodeClapState(const SClapState& state);
// Refuses, with a reason, a stream that is not one the encoder writes for an
// effect of this unique id and parameter count: another tag or a newer
// version, another effect, an index out of range or twice, a value outside
// 0 to 1 (or NaN), a document longer than its limit, a stream cut short or with
// bytes after its end.
bool decodeClapState(const std::string& bytes, int32_t uniqueId, int32_t parameterCount, SClapState& state,
                     std::string& error);
