// libFuzzer target: the bytes after the first are a state stream a host hands
// a face; the first byte's low bit says whether the face's format carries a
// unique id. A refused stream comes with a reason and decodes nothing; an
// accepted one holds only values within their ranges, and one of version 2
// encodes again to a stream that decodes to the very same state.
#include "core/StateCodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "state_codec_fuzz: %s\n", what);
    std::abort();
}

core::SStateFormat formatWith(bool uniqueId)
{
    core::SStateFormat format{"TsT1",
                              {},
                              {{"time", 0.1, 100.0, 5.0, 0}, {"level", -20.0, 20.0, 0.0, 2}, {"spread", 0.0, 1.0, 0.25, -1}},
                              1024};
    if (uniqueId)
        format.uniqueId = 0x51766c61;
    return format;
}

bool sameState(const core::SDecodedState& a, const core::SDecodedState& b)
{
    if (a.version != b.version || a.document != b.document || a.values.size() != b.values.size())
        return false;
    for (size_t k = 0; k < a.values.size(); ++k)
        if (std::memcmp(&a.values[k].value, &b.values[k].value, sizeof(double)) != 0 ||
            a.values[k].normalised != b.values[k].normalised)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const core::SStateFormat formats[2] = {formatWith(false), formatWith(true)};
    const core::SStateFormat& format = formats[data[0] & 1];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    core::SDecodedState state;
    state.document = "untouched";
    std::string why;
    if (!core::decodeState(bytes, format, state, why)) {
        check(!why.empty(), "refused without a reason");
        check(state.document == "untouched" && state.values.empty(), "a refused stream decoded something");
        return 0;
    }
    check(bytes.size() <= core::largestState(format), "accepted a stream above the largest size");
    check(state.values.size() == format.keys.size(), "not one value per key");
    std::vector<double> plain;
    for (size_t k = 0; k < state.values.size(); ++k) {
        const double v = state.values[k].value;
        const core::SStateKey& key = format.keys[k];
        check(state.values[k].normalised ? v >= 0.0 && v <= 1.0 : v >= key.minimum && v <= key.maximum,
              "accepted a value outside its range");
        plain.push_back(v);
    }
    if (state.version != core::kStateVersion)
        return 0;
    core::SDecodedState again;
    check(core::decodeState(core::encodeState(format, plain, state.document), format, again, why),
          "the encoded state is refused");
    check(sameState(state, again), "the encoded state decodes to another");
    return 0;
}
