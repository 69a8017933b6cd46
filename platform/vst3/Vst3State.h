#pragma once
// The component's state stream: what a project keeps of one instance, all
// little-endian:
//   "QvS3"       the format tag
//   uint32       the version, 1
//   uint32 n     then n records {uint32 parameter index, float32 value}:
//                the effect's values of its user parameters
//   uint32 size  then the editor-state document, size bytes (0: none)
// decode refuses a stream that is truncated or longer, of another tag or a
// newer version, names a parameter twice or one that is no user parameter,
// holds a value that is not finite or a document above the extension's
// limit; then it says why and gives nothing.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/EffectDescription.h"

namespace vst3 {

struct SState {
    std::vector<std::pair<int32_t, float>> parameters; // index, the effect's value
    std::string document;
};

constexpr uint32_t kStateVersion = 1;
// No valid stream is longer: the records of every parameter and the largest document.
size_t largestState(const SEffectDescription& description);

std::string encodeState(const SState& state);
bool decodeState(const std::string& bytes, const SEffectDescription& description, SState& state, std::string& why);

} // namespace vst3
