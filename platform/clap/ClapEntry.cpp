// The one symbol a CLAP module exports, clap_entry, its plug-in factory and
// the C tables of the plug-in and its extensions. Each function only
// forwards to CClapPlugin or CClapGui.
#include <algorithm>
#include <cstring>

#include "platform/clap/ClapGui.h"
#include "platform/clap/ClapParameters.h"
#include "platform/clap/ClapPlugin.h"

#define CLAP_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

CClapPlugin* asPlugin(const clap_plugin_t* p) { return CClapPlugin::from(p); }
CClapGui* asGui(const clap_plugin_t* p) { return asPlugin(p)->gui(); }
const SEffectDescription& described() { return effectDescription(); }

const clap_plugin_descriptor_t& descriptor()
{
    static const clap_plugin_descriptor_t d{kClapVersion, described().clapId, described().name, described().vendor,
                                            "", "", "", described().version, "", described().clapFeatures};
    return d;
}

// Audio ports: one stereo main input and one stereo main output, 32-bit.
uint32_t audioPortCount(const clap_plugin_t*, bool) { return 1; }
bool audioPortInfo(const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (index != 0 || !info)
        return false;
    *info = clap_audio_port_info_t{};
    info->id = 0;
    // The port's name: what its two channels' names share ("Vstup L", "Vstup P").
    const SAudioPort* channels = isInput ? described().inputs : described().outputs;
    size_t shared = 0;
    while (channels[0].name[shared] && channels[0].name[shared] == channels[1].name[shared])
        ++shared;
    while (shared > 0 && channels[0].name[shared - 1] == ' ')
        --shared;
    std::memcpy(info->name, channels[0].name, std::min(shared, sizeof info->name - 1));
    info->flags = kClapAudioPortIsMain;
    info->channel_count = 2;
    info->port_type = kClapPortStereo;
    info->in_place_pair = kClapInvalidId;
    return true;
}
const clap_plugin_audio_ports_t kAudioPorts{audioPortCount, audioPortInfo};

uint32_t paramCount(const clap_plugin_t*) { return clapParameterCount(described()); }
bool paramInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info)
{
    return info && clapParameterInfo(described(), index, *info);
}
bool paramValue(const clap_plugin_t* p, clap_id id, double* value) { return value && asPlugin(p)->value(id, *value); }
bool valueToText(const clap_plugin_t*, clap_id id, double value, char* text, uint32_t capacity)
{
    return clapValueToText(described(), id, value, text, capacity);
}
bool textToValue(const clap_plugin_t*, clap_id id, const char* text, double* value)
{
    return value && clapTextToValue(described(), id, text, *value);
}
void paramFlush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
{
    asPlugin(p)->flush(in, out);
}
const clap_plugin_params_t kParams{paramCount, paramInfo, paramValue, valueToText, textToValue, paramFlush};

bool saveState(const clap_plugin_t* p, const clap_ostream_t* stream) { return asPlugin(p)->save(stream); }
bool loadState(const clap_plugin_t* p, const clap_istream_t* stream) { return asPlugin(p)->load(stream); }
const clap_plugin_state_t kState{saveState, loadState};

uint32_t latency(const clap_plugin_t* p) { return asPlugin(p)->latency(); }
const clap_plugin_latency_t kLatency{latency};

// The editor: embedded X11 only, of a fixed size at each scale.
bool isX11(const char* api, bool floating) { return api && std::strcmp(api, kClapWindowApiX11) == 0 && !floating; }
bool guiApiSupported(const clap_plugin_t*, const char* api, bool floating) { return isX11(api, floating); }
bool guiPreferredApi(const clap_plugin_t*, const char** api, bool* floating)
{
    if (!api || !floating)
        return false;
    *api = kClapWindowApiX11;
    *floating = false;
    return true;
}
bool guiCreate(const clap_plugin_t* p, const char* api, bool floating)
{
    return isX11(api, floating) && asPlugin(p)->createGui();
}
void guiDestroy(const clap_plugin_t* p) { asPlugin(p)->destroyGui(); }
bool guiSetScale(const clap_plugin_t* p, double scale) { return asGui(p) && asGui(p)->setScale(scale); }
bool guiGetSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    return asGui(p) && width && height && asGui(p)->size(*width, *height);
}
bool guiCanResize(const clap_plugin_t*) { return false; }
bool guiResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; }
// The one size there is, at the current scale.
bool guiAdjustSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    return guiGetSize(p, width, height);
}
bool guiSetSize(const clap_plugin_t* p, uint32_t width, uint32_t height)
{
    uint32_t w = 0, h = 0;
    return guiGetSize(p, &w, &h) && w == width && h == height;
}
bool guiSetParent(const clap_plugin_t* p, const clap_window_t* window)
{
    return asGui(p) && window && window->api && std::strcmp(window->api, kClapWindowApiX11) == 0 &&
           asGui(p)->setParent(window->x11);
}
bool guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
void guiSuggestTitle(const clap_plugin_t*, const char*) {}
// The editor lives in the host's window, which the host shows and hides.
bool guiShow(const clap_plugin_t* p) { return asGui(p) != nullptr; }
bool guiHide(const clap_plugin_t* p) { return asGui(p) != nullptr; }
const clap_plugin_gui_t kGui{guiApiSupported, guiPreferredApi, guiCreate,   guiDestroy,     guiSetScale,
                             guiGetSize,      guiCanResize,    guiResizeHints, guiAdjustSize, guiSetSize,
                             guiSetParent,    guiSetTransient, guiSuggestTitle, guiShow,     guiHide};

void onTimer(const clap_plugin_t* p, clap_id id)
{
    if (CClapGui* gui = asGui(p))
        gui->onTimer(id);
}
const clap_plugin_timer_support_t kTimerSupport{onTimer};

void onFd(const clap_plugin_t* p, int fd, uint32_t)
{
    if (CClapGui* gui = asGui(p))
        gui->onFd(fd);
}
const clap_plugin_posix_fd_support_t kPosixFdSupport{onFd};

const void* extension(const clap_plugin_t*, const char* id)
{
    if (!id)
        return nullptr;
    const struct {
        const char* id;
        const void* table;
    } extensions[] = {
        {kClapExtAudioPorts, &kAudioPorts}, {kClapExtParams, &kParams},           {kClapExtState, &kState},
        {kClapExtLatency, &kLatency},       {kClapExtGui, &kGui},                 {kClapExtTimerSupport, &kTimerSupport},
        {kClapExtPosixFdSupport, &kPosixFdSupport},
    };
    for (const auto& e : extensions)
        if (std::strcmp(id, e.id) == 0)
            return e.table;
    return nullptr;
}

bool init(const clap_plugin_t* p) { return asPlugin(p)->init(); }
void destroy(const clap_plugin_t* p) { delete asPlugin(p); }
bool activate(const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
{
    return asPlugin(p)->activate(rate, maxFrames);
}
void deactivate(const clap_plugin_t* p) { asPlugin(p)->deactivate(); }
bool startProcessing(const clap_plugin_t* p) { return asPlugin(p)->startProcessing(); }
void stopProcessing(const clap_plugin_t* p) { asPlugin(p)->stopProcessing(); }
// The effect has no reset of its own: its meters and smoother carry on.
void reset(const clap_plugin_t*) {}
clap_process_status process(const clap_plugin_t* p, const clap_process_t* block)
{
    return block ? asPlugin(p)->process(*block) : kClapProcessError;
}
void onMainThread(const clap_plugin_t* p) { asPlugin(p)->onMainThread(); }

uint32_t pluginCount(const clap_plugin_factory_t*) { return 1; }
const clap_plugin_descriptor_t* pluginDescriptor(const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &descriptor() : nullptr;
}
const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    if (!host || !id || std::strcmp(id, descriptor().id) != 0 || !clapVersionIsCompatible(host->clap_version) ||
        !host->request_callback)
        return nullptr;
    auto* plugin = new CClapPlugin(host, &descriptor());
    plugin->record.init = init;
    plugin->record.destroy = destroy;
    plugin->record.activate = activate;
    plugin->record.deactivate = deactivate;
    plugin->record.start_processing = startProcessing;
    plugin->record.stop_processing = stopProcessing;
    plugin->record.reset = reset;
    plugin->record.process = process;
    plugin->record.get_extension = extension;
    plugin->record.on_main_thread = onMainThread;
    return &plugin->record;
}
const clap_plugin_factory_t kFactory{pluginCount, pluginDescriptor, createPlugin};

bool entryInit(const char*) { return true; }
void entryDeinit() {}
const void* entryFactory(const char* id)
{
    return id && std::strcmp(id, kClapPluginFactoryId) == 0 ? &kFactory : nullptr;
}

} // namespace

CLAP_MODULE_EXPORT const clap_plugin_entry_t clap_entry{kClapVersion, entryInit, entryDeinit, entryFactory};
