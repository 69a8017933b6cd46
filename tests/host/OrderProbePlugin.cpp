// A plug-in that notes every call qvhost makes and prints the list to
// stderr when the host closes it, so a test can check the order real
// hosts use.
#include "platform/vst/AudioEffectX.h"
#include "platform/vst/PluginEntry.h"

#include <cstdio>
#include <string>

namespace {

class COrderProbe : public AudioEffectX {
public:
    explicit COrderProbe(audioMasterCallback host) : AudioEffectX(host, 1, 2) {}

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
        switch (opcode) {
        case effOpen: note("open"); break;
        case effSetSampleRate: note("rate=" + std::to_string(static_cast<int>(opt))); break;
        case effSetBlockSize: note("block=" + std::to_string(value)); break;
        case effMainsChanged: note("mains=" + std::to_string(value)); break;
        case effStartProcess: note("start"); break;
        case effStopProcess: note("stop"); break;
        case effClose: note("close"); std::fprintf(stderr, "calls:%s\n", calls.c_str()); break;
        default: break;
        }
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
    void setParameter(VstInt32 index, float value) override {
        note("param" + std::to_string(index) + "=" + std::to_string(value));
    }
    void processReplacing(float**, float**, VstInt32 frames) override {
        note("process" + std::to_string(frames));
    }

private:
    void note(const std::string& call) {
        // Repeated process calls of the same size count once.
        std::string entry = " " + call;
        if (calls.size() < entry.size() || calls.compare(calls.size() - entry.size(), entry.size(), entry) != 0)
            calls += entry;
    }
    std::string calls;
};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback host, uint8_t) {
    return new COrderProbe(host);
}
