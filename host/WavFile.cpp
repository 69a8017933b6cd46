#include "host/WavFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

const char* const kDiskFull = "the disk is full";

// Read right after a failing libsndfile call, while errno still says why.
bool diskFull() {
    return errno == ENOSPC || errno == EDQUOT;
}

std::string writeFailure(SNDFILE* failed) {
    return diskFull() ? kDiskFull : sf_strerror(failed);
}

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

// The common mistakes with an input, in our words (libsndfile calls a
// directory and an empty file "Format not recognised"); "" for a file that
// libsndfile should judge.
std::string unreadable(const std::string& path) {
    struct stat s;
    if (stat(path.c_str(), &s) != 0)
        return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(s.st_mode))
        return "it is a directory, not a sound file";
    if (S_ISREG(s.st_mode) && s.st_size == 0)
        return "the file is empty";
    char magic[4] = {};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        const size_t n = std::fread(magic, 1, sizeof magic, f);
        std::fclose(f);
        if (n == sizeof magic && std::memcmp(magic, "\x7f" "ELF", 4) == 0)
            return "it is a plug-in or a program, not a sound file (the order is qvhost PLUGIN.so IN.wav OUT.wav)";
    }
    return "";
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
    if (stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) {
        error = path + " is a folder; give the output file's name, e.g. " + path + (endsWith(path, "/") ? "" : "/") +
                "out.wav";
        return false;
    }
    error = "cannot tell the format of " + path + " (give it .wav, .flac, .aif, .aiff or .ogg)";
    return false;
}

bool clipsAtFullScale(int format) {
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_24;
}

CWavReader::~CWavReader() {
    if (file)
        sf_close(file);
}

bool CWavReader::open(const std::string& path, std::string& error) {
    const std::string reason = unreadable(path);
    info = SF_INFO{};
    file = reason.empty() ? sf_open(path.c_str(), SFM_READ, &info) : nullptr;
    if (!file) {
        error = "cannot read " + path + ": " + (reason.empty() ? sf_strerror(nullptr) : reason);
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
    errno = 0;
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = writeFailure(nullptr);
        return false;
    }
    // Integer samples beyond full scale clip rather than wrap around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool CWavWriter::write(const float* interleaved, long long count) {
    errno = 0;
    if (sf_writef_float(file, interleaved, count) == count)
        return true;
    error = writeFailure(file);
    return false;
}

bool CWavWriter::close() {
    if (!file)
        return true;
    errno = 0;
    const int code = sf_close(file);
    file = nullptr;
    if (code != 0)
        error = diskFull() ? kDiskFull : sf_error_number(code);
    return code == 0;
}

std::string CWavWriter::lastError() const {
    return error;
}
