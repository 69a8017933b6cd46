/*
 * Writes an effect's parameter values and its document into one byte string and reads them back.
 * The layout is a tag, a version, an id if the format has one, a record count, the records, then
 * the document's size and bytes. encodeState writes the current version only, while decodeState
 * also takes version 1, whose records go by index rather than by symbol. The decoder shares one
 * reader with the header code, so every read must follow the order of the layout.
 */
#include "core/StateCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/StateStream.h"

namespace core {

namespace {

constexpr size_t kWord = 4;
// A length word, the symbol and the eight bytes of a double.
constexpr size_t kLongestRecord = kWord + kMaxStateSymbol + 8;

// Reads what follows the header into state.values (fresh, at the legacy
// defaults) and state.document; false with why set on the first fault.
class CStateDecoder {
public:
    // Keeps references only, so all four arguments must outlive it, and state.values must already
    // hold one entry for each key, as take() writes by index.
    CStateDecoder(CStateReader& in, const SStateFormat& format, SDecodedState& state, std::string& why)
        : in(in), format(format), state(state), why(why), seen(format.keys.size(), false)
    {
    }

    bool version1Records(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index = 0, bits = 0;
            if (!in.u32(index) || !in.u32(bits))
                return fail("the state is cut short");
            float value;
            std::memcpy(&value, &bits, sizeof value);
            const auto key = std::find_if(format.keys.begin(), format.keys.end(), [&](const SStateKey& k) {
                // The sign is tested first, since a negative index converted to unsigned could
                // equal one read from the state.
                return k.legacyIndex >= 0 && uint32_t(k.legacyIndex) == index;
            });
            if (key == format.keys.end())
                return fail("the state names parameter " + std::to_string(index) + ", which the effect lacks");
            // Version 1 holds normalised floats, so the range is 0 to 1 whatever the key's plain
            // range is.
            if (!take(size_t(key - format.keys.begin()), value, 0.0, 1.0, true))
                return false;
        }
        return true;
    }

    bool version2Records(uint32_t count)
    {
        // Names without a key are remembered just to refuse a repeat, as take() does for the known
        // ones.
        std::vector<std::string> unknown;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t length = 0;
            std::string symbol;
            uint64_t bits = 0;
            if (!in.u32(length))
                return fail("the state is cut short");
            // Tested before the read, so a damaged length never sets how much is read.
            if (length == 0 || length > kMaxStateSymbol)
                return fail("the state has a parameter name of " + std::to_string(length) + " bytes");
            if (!in.bytes(length, symbol) || !in.u64(bits))
                return fail("the state is cut short");
            double value;
            std::memcpy(&value, &bits, sizeof value);
            const auto key = std::find_if(format.keys.begin(), format.keys.end(),
                                          [&](const SStateKey& k) { return k.symbol == symbol; });
            if (key != format.keys.end()) {
                if (!take(size_t(key - format.keys.begin()), value, key->minimum, key->maximum, false))
                    return false;
            } else if (std::find(unknown.begin(), unknown.end(), symbol) != unknown.end()) {
                return fail("the state names parameter " + symbol + " twice");
            } else {
                unknown.push_back(symbol); // a later build's parameter: its value means nothing here
            }
        }
        return true;
    }

    bool document()
    {
        uint32_t size = 0;
        if (!in.u32(size))
            return fail("the state is cut short");
        // The limit comes before the read for the same reason as a symbol's length.
        if (size > format.documentLimit)
            return fail("the state's document is too large");
        if (!in.bytes(size, state.document))
            return fail("the state is cut short");
        if (!in.atEnd())
            return fail("the state has bytes after its end");
        return true;
    }

private:
    bool take(size_t key, double value, double minimum, double maximum, bool normalised)
    {
        const std::string& symbol = format.keys[key].symbol;
        if (seen[key])
            return fail("the state names parameter " + symbol + " twice");
        // This must come before the range test: NaN compares false with both bounds and would pass
        // it.
        if (!std::isfinite(value))
            return fail("the state's value of " + symbol + " is not a finite number");
        if (value < minimum || value > maximum)
            return fail("the state's value of " + symbol + " is outside its range");
        seen[key] = true;
        // The flag tells the caller whether the value still needs converting to plain units.
        state.values[key] = {value, normalised};
        return true;
    }

    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(std::string reason)
    {
        why = std::move(reason);
        return false;
    }

    CStateReader& in;
    const SStateFormat& format;
    SDecodedState& state;
    std::string& why;
    std::vector<bool> seen; // by key
};

size_t headerSize(const SStateFormat& format)
{
    // With a four-byte tag and an id this is 4 + 4 + 4 + 4 = 16 bytes.
    return format.tag.size() + kWord + (format.uniqueId ? kWord : 0) + kWord;
}

} // namespace

size_t largestState(const SStateFormat& format)
{
    // An upper bound for any state decodeState accepts: the most records, each with the longest
    // symbol, and a document at its limit.
    return headerSize(format) + kMaxStateRecords * kLongestRecord + kWord + format.documentLimit;
}

// plainValues needs one value for each key, in the order of format.keys. Symbols, key count and
// document must keep within the limits decodeState checks, or the result can't be read back.
std::string encodeState(const SStateFormat& format, const std::vector<double>& plainValues,
                        const std::string& document)
{
    std::string out = format.tag;
    putU32(out, kStateVersion);
    if (format.uniqueId)
        putU32(out, *format.uniqueId);
    putU32(out, uint32_t(format.keys.size()));
    for (size_t i = 0; i < format.keys.size(); ++i) {
        uint64_t bits;
        std::memcpy(&bits, &plainValues[i], sizeof bits);
        putU32(out, uint32_t(format.keys[i].symbol.size()));
        out += format.keys[i].symbol;
        putU64(out, bits);
    }
    putU32(out, uint32_t(document.size()));
    return out + document;
}

bool decodeState(const std::string& bytes, const SStateFormat& format, SDecodedState& state, std::string& why)
{
    CStateReader in(bytes);
    std::string tag;
    if (!in.bytes(format.tag.size(), tag) || tag != format.tag) {
        why = "not a state of this kind";
        return false;
    }
    uint32_t version = 0, id = 0, count = 0;
    // The id is read only when the format has one, just as encodeState writes it; otherwise the
    // count would be taken from the wrong word.
    if (!in.u32(version) || (format.uniqueId && !in.u32(id)) || !in.u32(count)) {
        why = "the state is cut short";
        return false;
    }
    if (version != 1 && version != kStateVersion) {
        why = version > kStateVersion ? "the state is of a newer version" : "the state's version is unknown";
        return false;
    }
    if (format.uniqueId && id != *format.uniqueId) {
        why = "the state is another effect's";
        return false;
    }
    // Bounds the loops over records before either starts.
    if (count > kMaxStateRecords) {
        why = "the state holds " + std::to_string(count) + " parameters";
        return false;
    }
    SDecodedState read;
    read.version = version;
    // A key the state doesn't name keeps this legacy default, marked as plain.
    for (const SStateKey& key : format.keys)
        read.values.push_back({key.legacyDefault, false});
    CStateDecoder decoder(in, format, read, why);
    const bool records = version == 1 ? decoder.version1Records(count) : decoder.version2Records(count);
    if (!records || !decoder.document())
        return false;
    // Reached only when everything was read, so a failed decode leaves the caller's state as it
    // was and sets just why.
    state = std::move(read);
    return true;
}

} // namespace core
