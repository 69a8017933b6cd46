#include "platform/vst/EffectState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vst/EditorStateExtension.h"

namespace {

// The description's parameter behind each key, in the format's order.
std::vector<const SParameter*> keyedParameters(const SEffectDescription& d, const core::SStateFormat& format)
{
    std::vector<const SParameter*> rows;
    for (const core::SStateKey& key : format.keys)
        for (int32_t i = 0; i < d.parameterCount; ++i)
            if (key.symbol == d.parameters[i].symbol)
                rows.push_back(&d.parameters[i]);
    return rows;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

core::SStateFormat effectStateFormat(const SEffectDescription& d, const char (&tag)[4], bool withUniqueId,
                                     uint8_t face)
{
    core::SStateFormat format;
    format.tag.assign(tag, sizeof tag);
    if (withUniqueId)
        format.uniqueId = uint32_t(d.uniqueId);
    for (int32_t i = 0; i < d.parameterCount; ++i) {
        const SParameter& p = d.parameters[i];
        if (p.meter || !(p.faces & face))
            continue;
        core::SStateKey key;
        key.symbol = p.symbol;
        plainBounds(p, key.minimum, key.maximum);
        key.legacyDefault = plainOf(p, p.legacyNormalised, d.referenceRate);
        key.legacyIndex = int32_t(p.id); // the first release's streams named each by its id
        format.keys.push_back(key);
    }
    format.documentLimit = size_t(kMaxEditorStateSize);
    return format;
}

bool readEffectDocument(AEffect* fx, bool hasDocument, std::string& document)
{
    document.clear();
    if (!hasDocument)
        return true;
    // The document may grow between asking its size and reading it.
    for (int tries = 0; tries < 4; ++tries) {
        SEditorStateRequest request;
        request.text = document.empty() ? nullptr : &document[0];
        request.capacity = int64_t(document.size());
        if (fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetEditorState, &request, 0.0f) == 1) {
            document.resize(size_t(request.size));
            return true;
        }
        if (request.size <= request.capacity || request.size > kMaxEditorStateSize)
            return false;
        document.resize(size_t(request.size));
    }
    return false;
}

bool applyEffectDocument(AEffect* fx, bool hasDocument, const std::string& document)
{
    if (document.empty())
        return true;
    if (!hasDocument)
        return false;
    std::string text = document;
    SEditorStateRequest request;
    request.text = text.data();
    request.size = int64_t(text.size());
    return fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kSetEditorState, &request, 0.0f) == 1;
}

std::string saveEffectState(AEffect* fx, bool hasDocument, const SEffectDescription& d,
                            const core::SStateFormat& format, double rate)
{
    std::vector<double> plain;
    // Held to the range a load takes: the effect may keep a value beyond it
    // (the editor records a segment's precision outside 1 to 20 dB so), and
    // a rate far outside the usual ones puts the window's length beyond it.
    const std::vector<const SParameter*> rows = keyedParameters(d, format);
    for (size_t k = 0; k < rows.size(); ++k) {
        const core::SStateKey& key = format.keys[k];
        const float v = fx->getParameter(fx, int32_t(rows[k]->id));
        const double units = plainOf(*rows[k], std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f), rate);
        plain.push_back(std::isfinite(units) ? std::clamp(units, key.minimum, key.maximum) : key.legacyDefault);
    }
    std::string document;
    if (!readEffectDocument(fx, hasDocument, document))
        return {};
    return core::encodeState(format, plain, document);
}

bool loadEffectState(AEffect* fx, bool hasDocument, const SEffectDescription& d, const core::SStateFormat& format,
                     double rate, const std::string& bytes, std::string& why)
{
    core::SDecodedState state;
    if (!core::decodeState(bytes, format, state, why))
        return false;
    if (!applyEffectDocument(fx, hasDocument, state.document)) {
        why = "the effect refused the state's document";
        return false;
    }
    const std::vector<const SParameter*> rows = keyedParameters(d, format);
    for (size_t k = 0; k < rows.size(); ++k) {
        const core::SStateValue& v = state.values[k];
        const float value = v.normalised ? float(v.value) : normalisedOf(*rows[k], v.value, rate);
        // An unchanged value (the same in its units: the window's length is
        // its count of samples) is not set again: the window length would
        // re-apply the overlap, which may snap to another value.
        const float current = fx->getParameter(fx, int32_t(rows[k]->id));
        const bool same = v.normalised ? sameBits(value, current) : plainOf(*rows[k], current, rate) == v.value;
        if (!same && !sameBits(value, current))
            fx->setParameter(fx, int32_t(rows[k]->id), value);
    }
    applyEffectDocument(fx, hasDocument, state.document);
    return true;
}
