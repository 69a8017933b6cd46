// The two symbols an LV2 module exports: the plug-in's descriptor and its
// editor's. Each function only forwards to CLv2Effect or CLv2Ui.
#include <cstring>

#include "platform/lv2/Lv2Effect.h"
#include "platform/lv2/Lv2Ui.h"

#define LV2_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

CLv2Effect* asEffect(LV2_Handle h) { return static_cast<CLv2Effect*>(h); }
CLv2Ui* asUi(LV2UI_Handle h) { return static_cast<CLv2Ui*>(h); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    return CLv2Effect::create(rate, features);
}
void connectPort(LV2_Handle h, uint32_t port, void* data) { asEffect(h)->connect(port, data); }
void activate(LV2_Handle h) { asEffect(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { asEffect(h)->run(frames); }
void deactivate(LV2_Handle h) { asEffect(h)->deactivate(); }
void cleanup(LV2_Handle h) { delete asEffect(h); }
const void* extensionData(const char* uri)
{
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &CLv2Effect::workerInterface;
    return kLv2EditorState && std::strcmp(uri, LV2_STATE__interface) == 0 ? &CLv2Effect::stateInterface : nullptr;
}

const LV2_Descriptor kDescriptor = {kLv2PluginUri, instantiate, connectPort, activate,
                                    run, deactivate, cleanup, extensionData};

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                           LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    return CLv2Ui::create(write, controller, widget, features);
}
void cleanupUi(LV2UI_Handle h) { delete asUi(h); }
void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    asUi(h)->portEvent(port, size, format, buffer);
}
int idleUi(LV2UI_Handle h) { return asUi(h)->idle(); }
const LV2UI_Idle_Interface kIdle = {idleUi};
const void* uiExtensionData(const char* uri)
{
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr;
}

const LV2UI_Descriptor kUiDescriptor = {kLv2UiUri, instantiateUi, cleanupUi, portEvent, uiExtensionData};

} // namespace

LV2_MODULE_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &kDescriptor : nullptr; }

LV2_MODULE_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &kUiDescriptor : nullptr;
}
