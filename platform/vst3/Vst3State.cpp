#include "platform/vst3/Vst3State.h"

#include <cmath>
#include <cstring>

#include "platform/vst/EditorStateExtension.h"
#include "core/StateStream.h"

namespace vst3 {

namespace {

constexpr char kTag[4] = {'Q', 'v', 'S', '3'};
constexpr size_t kHeader = sizeof kTag + 4 + 4;

} // namespace

size_t largestState(const SEffectDescription& description)
{
    return kHeader + 8 * size_t(description.parameterCount) + 4 + size_t(kMaxEditorStateSize);
}

std::string encodeState(const SState& state)
{
    std::string out(kTag, sizeof kTag);
    putU32(out, kStateVersion);
    putU32(out, uint32_t(state.parameters.size()));
    for (const auto& [index, value] : state.parameters) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        putU32(out, uint32_t(index));
        putU32(out, bits);
    }
    putU32(out, uint32_t(state.document.size()));
    return out + state.document;
}

bool decodeState(const std::string& bytes, const SEffectDescription& description, SState& state, std::string& why)
{
    state = SState{};
    CStateReader in(bytes);
    std::string tag;
    uint32_t version = 0, count = 0;
    if (!in.bytes(sizeof kTag, tag) || std::memcmp(tag.data(), kTag, sizeof kTag) != 0) {
        why = "not a state of this plug-in's VST 3 face";
        return false;
    }
    if (!in.u32(version) || !in.u32(count)) {
        why = "the state is cut short";
        return false;
    }
    if (version != kStateVersion) {
        why = version > kStateVersion ? "the state is of a newer version" : "the state's version is unknown";
        return false;
    }
    if (count > uint32_t(description.parameterCount)) {
        why = "the state names more parameters than the effect has";
        return false;
    }
    SState read;
    std::vector<bool> seen(size_t(description.parameterCount), false);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0, bits = 0;
        if (!in.u32(index) || !in.u32(bits)) {
            why = "the state is cut short";
            return false;
        }
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (index >= uint32_t(description.parameterCount) || description.parameters[index].meter || seen[index]) {
            why = "the state names parameter " + std::to_string(index) + " wrongly";
            return false;
        }
        if (!std::isfinite(value)) {
            why = "the state's parameter " + std::to_string(index) + " is not a number";
            return false;
        }
        seen[index] = true;
        read.parameters.emplace_back(int32_t(index), value);
    }
    uint32_t size = 0;
    if (!in.u32(size) || (size <= uint32_t(kMaxEditorStateSize) && !in.bytes(size, read.document))) {
        why = "the state is cut short";
        return false;
    }
    if (size > uint32_t(kMaxEditorStateSize)) {
        why = "the state's document is too large";
        return false;
    }
    if (!in.atEnd()) {
        why = "the state has bytes after its end";
        return false;
    }
    state = std::move(read);
    return true;
}

} // namespace vst3
