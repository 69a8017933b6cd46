#include "host/PluginModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

// Counts beyond these are a broken record, not a plug-in.
constexpr VstInt32 kMaxChannels = 64;
constexpr VstInt32 kMaxParams = 100000;

std::string checkRecord(const AEffect* e) {
    if (e->magic != kEffectMagic)
        return "its effect record has a wrong magic";
    if (!e->dispatcher || !e->setParameter || !e->getParameter)
        return "its effect record lacks the dispatcher or parameter functions";
    if (e->numInputs < 0 || e->numInputs > kMaxChannels || e->numOutputs < 0 || e->numOutputs > kMaxChannels)
        return "its effect record has an impossible channel count";
    if (e->numParams < 0 || e->numParams > kMaxParams || e->numPrograms < 0)
        return "its effect record has an impossible parameter or program count";
    return "";
}

// A module of another plug-in format, by its entry point: what it is and
// where its VST 2.4 face is; "" for none of them.
const char* const kClap = "a CLAP plug-in";

std::string otherFormat(void* library) {
    if (dlsym(library, "clap_entry"))
        return kClap;
    if (dlsym(library, "GetPluginFactory"))
        return "a VST 3 plug-in";
    if (dlsym(library, "lv2_descriptor"))
        return "an LV2 plug-in";
    return "";
}

const char* const kVstOnly = "qvhost runs VST 2.4 plug-ins (Quorvala's is quorvala.so, in ~/.vst or /usr/lib/vst)";

}  // namespace

CPluginModule::~CPluginModule() {
    close();
    if (library)
        dlclose(library);
}

bool CPluginModule::load(const std::string& path, audioMasterCallback host, std::string& error) {
    struct stat s;
    if (stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) {
        error = "plug-in " + path + " is a folder (a VST 3 or LV2 bundle?); " + kVstOnly;
        return false;
    }
    if (access(path.c_str(), R_OK) != 0) {
        error = "cannot open plug-in " + path + ": " + std::strerror(errno);
        return false;
    }
    // A path without a slash would make dlopen search the library path instead of the file named.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = "cannot load plug-in " + path + ": " + (why ? why : "not a shared library");
        return false;
    }
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    if (!entry)
        entry = reinterpret_cast<Entry>(dlsym(library, "main"));
    if (!entry) {
        const std::string format = otherFormat(library);
        if (format.empty())
            error = "plug-in " + path + " has no entry point (VSTPluginMain or main)";
        else if (format == kClap)
            error = path + " is " + format + "; qvhost runs one as CLAP when its file name ends in .clap";
        else
            error = path + " is " + format + "; " + kVstOnly;
        return false;
    }
    AEffect* created = entry(host);
    if (!created) {
        error = "plug-in " + path + " refused to create its effect (the entry point returned null)";
        return false;
    }
    std::string wrong = checkRecord(created);
    if (!wrong.empty()) {
        error = "plug-in " + path + " is not a VST 2.4 effect: " + wrong;
        return false;
    }
    fx = created;
    return true;
}

void CPluginModule::close() {
    if (fx)
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
    fx = nullptr;
}

void CPluginModule::start(float sampleRate, VstInt32 blockSize) const {
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
}

void CPluginModule::stop() const {
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
}

VstIntPtr CPluginModule::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const {
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

std::string CPluginModule::text(VstInt32 opcode, VstInt32 index) const {
    // Far larger than any limit: plug-ins are known to write past kVstMaxParamStrLen.
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}
