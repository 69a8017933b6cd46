// libFuzzer target: the bytes are an editor-state document a host hands the
// effect. A refused one leaves the document as it was; an accepted one is
// written back, and that text reads again to itself (the round trip is
// byte-identical). Sanitizers catch crashes and undefined behaviour.
#include "plugin/Meters.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

void check(bool holds, const char* what, const std::string& document) {
    if (holds) return;
    std::fprintf(stderr, "editor_state_fuzz: %s\n%s\n", what, document.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CMeters* meters = new CMeters(&hostCallback); // one instance: documents replace each other
    const std::string before = meters->getEditorState();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!meters->setEditorState(text, error)) {
        check(!error.empty(), "refused without a reason", text);
        check(meters->getEditorState() == before, "a refused document changed the state", text);
        return 0;
    }
    const std::string written = meters->getEditorState();
    check(meters->setEditorState(written, error), "the written document is refused", written);
    check(meters->getEditorState() == written, "the written document does not read back to itself", written);
    return 0;
}
