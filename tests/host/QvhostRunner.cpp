#include "QvhostRunner.h"

#include <sndfile.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace {

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

CQvhostRunner::CQvhostRunner() {
    char pattern[] = "/tmp/qvhost-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a scratch folder");
    dir = pattern;
}

CQvhostRunner::~CQvhostRunner() {
    if (std::system(("rm -rf " + quoted(dir)).c_str()) != 0)
        std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

SRunResult CQvhostRunner::run(const std::vector<std::string>& args, const std::string& env) const {
    std::string command = env + " " + quoted(QVHOST_PATH);
    for (const auto& a : args)
        command += " " + quoted(a);
    command += " >" + quoted(path("stdout.txt")) + " 2>" + quoted(path("stderr.txt")) + " </dev/null";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText("stdout.txt"), readText("stderr.txt")};
}

SRunResult CQvhostRunner::runOnTerminal(const std::vector<std::string>& args) const {
    std::vector<std::string> all{QVHOST_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string out = path("stdout.txt");
    int terminal = -1, side = -1;
    if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    const pid_t child = fork();
    if (child == 0) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(side, 2);
        close(terminal);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(side);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)  // EIO once the child has gone
        err.append(buffer, static_cast<size_t>(n));
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText("stdout.txt"), err};
}

void CQvhostRunner::writeText(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
}

std::string CQvhostRunner::readText(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void CQvhostRunner::writeSound(const std::string& name, const SSound& sound) const {
    SF_INFO info{};
    info.channels = sound.channels;
    info.samplerate = sound.rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path(name).c_str(), SFM_WRITE, &info);
    if (!f)
        throw std::runtime_error("cannot write " + name);
    sf_writef_float(f, sound.samples.data(), sound.frames());
    sf_close(f);
}

SSound CQvhostRunner::readSound(const std::string& name, int* format) const {
    SF_INFO info{};
    SNDFILE* f = sf_open(path(name).c_str(), SFM_READ, &info);
    if (!f)
        throw std::runtime_error("cannot read " + name);
    SSound s;
    s.channels = info.channels;
    s.rate = info.samplerate;
    s.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(f, s.samples.data(), info.frames);
    sf_close(f);
    if (format)
        *format = info.format;
    return s;
}

std::vector<std::string> CQvhostRunner::files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "stdout.txt" && name != "stderr.txt")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}
