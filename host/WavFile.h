#pragma once
// Sound files through libsndfile: the input is read in blocks of
// interleaved frames, the output written as 32-bit float WAV.
#include <sndfile.h>

#include <string>

class CWavReader {
public:
    ~CWavReader();
    // False with a one-line reason when the file cannot be read as audio.
    bool open(const std::string& path, std::string& error);
    int channels() const { return info.channels; }
    int sampleRate() const { return info.samplerate; }
    long long frames() const { return info.frames; }
    // Reads up to count frames into interleaved; returns the frames read, -1 on a read error.
    long long read(float* interleaved, long long count);
    std::string lastError() const;

private:
    SNDFILE* file = nullptr;
    SF_INFO info{};
};

class CWavWriter {
public:
    ~CWavWriter();
    bool open(const std::string& path, int channels, int sampleRate, std::string& error);
    bool write(const float* interleaved, long long count);
    // Flushes and closes; false when the file could not be completed.
    bool close();
    std::string lastError() const;

private:
    SNDFILE* file = nullptr;
};
