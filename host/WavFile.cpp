#include "host/WavFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace {

struct SContainer {
    const char* extension;
    const char* name;
    int format;
    int defaultBits;  // 0: the codec has no sample format to choose
    bool takesFloat;
};

const SContainer kContainers[] = {
    {".wav", "WAV", SF_FORMAT_WAV, 32, true},
    {".flac", "FLAC", SF_FORMAT_FLAC, 24, false},
    {".aif", "AIFF", SF_FORMAT_AIFF, 24, true},
    {".aiff", "AIFF", SF_FORMAT_AIFF, 24, true},
    {".ogg", "Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, false},
};

int withSampleFormat(int container, int bits) {
    return container | (bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : bits == 32 ? SF_FORMAT_FLOAT : 0);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool outputFormatFor(const std::string& path, int bits, int& format, std::string& error) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const SContainer& c : kContainers) {
        if (!endsWith(lower, c.extension))
            continue;
        if (bits && (!c.defaultBits || (bits == 32 && !c.takesFloat))) {
            error = std::string(c.name) + (!c.defaultBits ? " takes no --bits"
                                           : c.takesFloat ? " takes --bits 16, 24 or 32"
                                                          : " takes --bits 16 or 24");
            return false;
        }
        format = withSampleFormat(c.format, bits ? bits : c.defaultBits);
        return true;
    }
    // A device or a pipe (/dev/null for a run that is only measured) takes WAV.
    struct stat s;
    if (stat(path.c_str(), &s) == 0 && !S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode)) {
        format = withSampleFormat(SF_FORMAT_WAV, bits ? bits : 32);
        return true;
    }
    error = "cannot tell the format of " + path + " (give it .wav, .flac, .aif, .aiff or .ogg)";
    return false;
}

CWavReader::~CWavReader() {
    if (file)
        sf_close(file);
}

bool CWavReader::open(const std::string& path, std::string& error) {
    info = SF_INFO{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    return true;
}

long long CWavReader::read(float* interleaved, long long count) {
    sf_count_t got = sf_readf_float(file, interleaved, count);
    return got < count && sf_error(file) != SF_ERR_NO_ERROR ? -1 : got;
}

std::string CWavReader::lastError() const {
    return sf_strerror(file);
}

CWavWriter::~CWavWriter() {
    close();
}

bool CWavWriter::open(const std::string& path, int channels, int sampleRate, int format, std::string& error) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = sf_strerror(nullptr);
        return false;
    }
    // Integer samples beyond full scale clip rather than wrap around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool CWavWriter::write(const float* interleaved, long long count) {
    return sf_writef_float(file, interleaved, count) == count;
}

bool CWavWriter::close() {
    if (!file)
        return true;
    bool ok = sf_close(file) == 0;
    file = nullptr;
    return ok;
}

std::string CWavWriter::lastError() const {
    return sf_strerror(file);
}
