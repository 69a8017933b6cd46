/*
 * Takes a saved CLAP state apart into head, parameter values and document, and puts such parts
 * together again. splitClapState walks the stream field by field to find where the values end;
 * joinClapState writes the same layout back, with the length taken afresh from the document.
 * clapPresetState keeps only the head of a split state and builds new values around it.
 */
#include "host/ClapStateDocument.h"

#include "core/StateStream.h"

#include <cstring>

namespace {

constexpr char kTag[4] = {'T', 'v', 'C', 's'};
constexpr size_t kHeadSize = 12;
constexpr uint32_t kMaxSymbol = 64;

// Steps over count records of the version's form.
bool skipRecords(CStateReader& in, uint32_t version, uint32_t count) {
    std::string skipped;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (version == 1 ? !in.bytes(8, skipped)
                         : !in.u32(length) || length > kMaxSymbol || !in.bytes(size_t(length) + 8, skipped))
            return false;
    }
    return true;
}

} // namespace

bool splitClapState(const std::string& bytes, SClapStateParts& parts) {
    CStateReader in(bytes);
    std::string head;
    uint32_t version = 0, id = 0, count = 0, length = 0;
    if (!in.bytes(4, head) || std::memcmp(head.data(), kTag, sizeof kTag) != 0 || !in.u32(version) ||
        (version != 1 && version != 2) || !in.u32(id) || !in.u32(count) || !skipRecords(in, version, count) ||
        !in.u32(length))
        return false;
    SClapStateParts split;
    split.head = bytes.substr(0, kHeadSize);
    split.version = version;
    // Demanding the exact end makes the size arithmetic below valid: two version-1 records and a
    // 5-byte document make 41 bytes, and 41 - 5 - 4 - 12 = 20 is the count plus 2 * 8.
    if (!in.bytes(length, split.document) || !in.atEnd())
        return false;
    // The document and its length end the stream; the values lie between it and the head.
    split.values = bytes.substr(kHeadSize, bytes.size() - length - 4 - kHeadSize);
    // Assigned only now, so a failed split leaves the caller's parts as they were.
    parts = std::move(split);
    return true;
}

std::string joinClapState(const SClapStateParts& parts) {
    std::string out = parts.head + parts.values;
    putU32(out, uint32_t(parts.document.size()));
    return out + parts.document;
}

std::string clapPresetState(const SClapStateParts& current, const std::vector<std::pair<int32_t, float>>& values,
                            const std::string& document) {
    SClapStateParts preset;
    preset.head = current.head;
    // Bytes 4 to 7 are the version; the tag and the unique id around them stay, so current must
    // hold a full head.
    preset.head.replace(4, 4, "\x01\0\0\0", 4);
    preset.version = 1;
    putU32(preset.values, uint32_t(values.size()));
    for (const auto& [index, value] : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        putU32(preset.values, uint32_t(index));
        putU32(preset.values, bits);
    }
    preset.document = document;
    return joinClapState(preset);
}
