#include "tools/PresetDocuments.h"

#include <string>

#include "platform/vst/EditorStateExtension.h"
#include "platform/vst/PluginEntry.h"

namespace {

VstIntPtr VSTCALLBACK silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

} // namespace

bool effectWrittenDocument(const SPresetDescription& preset, std::string& document, std::string& why)
{
    document.clear();
    const std::string text = preset.document ? preset.document : "";
    if (text.empty())
        return true;
    AudioEffect* effect = createVersionedEffect(&silentHost, kFaceLv2);
    AEffect* fx = effect ? effect->getAeffect() : nullptr;
    if (!fx) {
        why = "the effect was not created";
        return false;
    }
    std::string given = text;
    SEditorStateRequest set;
    set.text = given.data();
    set.size = int64_t(given.size());
    bool ok = fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kSetEditorState, &set, 0.0f) == 1;
    if (!ok)
        why = set.message;
    std::string written(size_t(kMaxEditorStateSize), '\0');
    SEditorStateRequest get;
    get.text = written.data();
    get.capacity = kMaxEditorStateSize;
    if (ok && fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetEditorState, &get, 0.0f) == 1) {
        written.resize(size_t(get.size));
        document = written;
    } else if (ok) {
        why = "the effect gave no document back";
        ok = false;
    }
    fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
    return ok;
}
