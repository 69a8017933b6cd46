#pragma once
// Sound files through libsndfile: the input (any format libsndfile reads)
// is read in blocks of interleaved frames; the output's container follows
// its file name.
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

// The libsndfile format of an output file: the container from the name's
// extension (.wav, .flac, .aif or .aiff, .ogg for Vorbis, in any case), the
// sample format from bits (16, 24, or 32 for float; 0 for the container's
// default: float WAV, 24-bit FLAC and AIFF). bits is 0, 16, 24 or 32.
// False with a one-line reason.
bool outputFormatFor(const std::string& path, int bits, int& format, std::string& error);
// Whether the format holds integer samples, which clip at full scale.
bool clipsAtFullScale(int format);

class CWavWriter {
public:
    ~CWavWriter();
    // format from outputFormatFor; false with libsndfile's reason.
    bool open(const std::string& path, int channels, int sampleRate, int format, std::string& error);
    bool write(const float* interleaved, long long count);
    // Flushes and closes; false when the file could not be completed.
    bool close();
    // Why write or close failed ("the disk is full", else libsndfile's reason).
    std::string lastError() const;

private:
    SNDFILE* file = nullptr;
    std::string error;
};
