#include "host/WavFile.h"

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

bool CWavWriter::open(const std::string& path, int channels, int sampleRate, std::string& error) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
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
