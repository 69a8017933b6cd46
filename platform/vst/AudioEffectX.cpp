#include "platform/vst/AudioEffectX.h"

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (!ptr && needsBuffer(opcode))
        return 0;
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effGetEffectName: return getEffectName(text) ? 1 : 0;
    case effGetVendorString: return getVendorString(text) ? 1 : 0;
    case effGetProductString: return getProductString(text) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effCanDo: return canDo(text);
    case effGetPlugCategory: return getPlugCategory();
    case effCanBeAutomated: return index >= 0 && index < numParams && canParameterBeAutomated(index) ? 1 : 0;
    case effGetVstVersion: return getVstVersion();
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    case effVendorSpecific:
        if (index == kVstContentScaleIndex && value == kVstContentScaleValue)
            return editor && editor->setContentScale(opt) ? 1 : 0;
        if (index == kVstEditorEventsIndex && value == kVstEditorEventsValue)
            return editor ? editor->eventDescriptor() + 1 : 0;
        return vendorSpecific(index, value, ptr, opt);
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
