#include "platform/clap/ClapState.h"

#include <cmath>
#include <cstring>

#include "platform/vst/EditorStateExtension.h"
#include "core/StateStream.h"

namespace {

constexpr char kTag[4] = {'T', 'v', 'C', 's'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16; // tag, version, unique id, count

} // namespace

size_t maxClapStateSize(int32_t parameterCount)
{
    return kHeaderSize + 8 * size_t(parameterCount > 0 ? parameterCount : 0) + 4 + size_t(kMaxEditorStateSize);
}

std::string encodeClapState(const SClapState& state)
{
    std::string out(kTag, sizeof kTag);
    putU32(out, kVersion);
    putU32(out, uint32_t(state.uniqueId));
    putU32(out, uint32_t(state.values.size()));
    for (const SClapStateValue& v : state.values) {
        uint32_t bits;
        std::memcpy(&bits, &v.value, sizeof bits);
        putU32(out, uint32_t(v.index));
        putU32(out, bits);
    }
    putU32(out, uint32_t(state.document.size()));
    out += state.document;
    return out;
}

bool decodeClapState(const std::string& bytes, int32_t uniqueId, int32_t parameterCount, SClapState& state,
                     std::string& error)
{
    CStateReader in(bytes);
    std::string tag;
    uint32_t version = 0, id = 0, count = 0;
    if (!in.bytes(sizeof kTag, tag) || std::memcmp(tag.data(), kTag, sizeof kTag) != 0) {
        error = "not a state of this plug-in's CLAP face";
        return false;
    }
    if (!in.u32(version) || !in.u32(id) || !in.u32(count)) {
        error = "the state is cut short";
        return false;
    }
    if (version != kVersion) {
        error = "state version " + std::to_string(version) + " is not known";
        return false;
    }
    if (int32_t(id) != uniqueId) {
        error = "the state is another effect's";
        return false;
    }
    if (count > uint32_t(parameterCount)) {
        error = "the state holds more parameters than the effect has";
        return false;
    }
    SClapState decoded;
    decoded.uniqueId = uniqueId;
    std::vector<bool> seen(size_t(parameterCount), false);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0, bits = 0;
        if (!in.u32(index) || !in.u32(bits)) {
            error = "the state is cut short";
            return false;
        }
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (index >= uint32_t(parameterCount) || seen[index] || !std::isfinite(value)) {
            error = "the state holds a bad value for parameter " + std::to_string(index);
            return false;
        }
        seen[index] = true;
        decoded.values.push_back({int32_t(index), value});
    }
    uint32_t length = 0;
    if (!in.u32(length)) {
        error = "the state is cut short";
        return false;
    }
    if (length > uint32_t(kMaxEditorStateSize)) {
        error = "the state's editor document is too long";
        return false;
    }
    if (!in.bytes(length, decoded.document)) {
        error = "the state is cut short";
        return false;
    }
    if (!in.atEnd()) {
        error = "the state has bytes after its end";
        return false;
    }
    state = std::move(decoded);
    return true;
}
