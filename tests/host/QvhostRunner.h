#pragma once
// Runs the qvhost command as a user would, in a scratch folder of its own,
// and reads and writes the sound files it works on.
#include <string>
#include <vector>

struct SRunResult {
    int exitCode;
    std::string out, err;
};

struct SSound {
    int channels = 0, rate = 0;
    std::vector<float> samples;  // interleaved
    long long frames() const { return channels ? static_cast<long long>(samples.size()) / channels : 0; }
};

class CQvhostRunner {
public:
    CQvhostRunner();
    ~CQvhostRunner();
    // Runs qvhost with the arguments (each quoted for the shell), after the
    // environment assignments in env ("NAME=value ...", already quoted).
    SRunResult run(const std::vector<std::string>& args, const std::string& env = "") const;
    // Runs qvhost with its standard error on a pseudo-terminal, as in a
    // person's shell; err is what the terminal received.
    SRunResult runOnTerminal(const std::vector<std::string>& args) const;
    // A path in the scratch folder.
    std::string path(const std::string& name) const { return dir + "/" + name; }
    const std::string& folder() const { return dir; }
    void writeText(const std::string& name, const std::string& text) const;
    void writeSound(const std::string& name, const SSound& sound) const;
    // Reads a float WAV; also returns its libsndfile format in format.
    SSound readSound(const std::string& name, int* format = nullptr) const;
    std::string readText(const std::string& name) const;
    // The names in the scratch folder (hidden ones too), sorted, without
    // the runner's own stdout.txt and stderr.txt.
    std::vector<std::string> files() const;

private:
    std::string dir;
};
