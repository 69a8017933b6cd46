#include "host/MetersCsv.h"

namespace {

// Display texts are the plug-in's: quote them when they could break the row.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

CMetersCsv::~CMetersCsv() {
    close();
}

bool CMetersCsv::open(const std::string& path) {
    file = std::fopen(path.c_str(), "w");
    if (file)
        std::fputs("block,frame,index,value,display\n", file);
    return file != nullptr;
}

void CMetersCsv::writeBlock(long long block, long long frameOffset, CAutomationLog& log,
                            const CPluginModule& plugin) {
    int32_t count = 0;
    const int32_t* touched = log.touchedInBlock(count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = touched[i];
        writeRow(block, frameOffset, index, log.blockLast(index), plugin.parameterDisplay(index));
    }
}

void CMetersCsv::writeRow(long long block, long long frameOffset, int index, float value, const std::string& display) {
    // %.9g: nine significant digits read back as the same float.
    std::fprintf(file, "%lld,%lld,%d,%.9g,%s\n", block, frameOffset, index, value, csvField(display).c_str());
}

bool CMetersCsv::close() {
    if (!file)
        return true;
    bool ok = !std::ferror(file);
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    return ok;
}
