#pragma once
// A program the tests start beside them (a JACK server, a host), with the
// test's environment and its output in a log file, stopped by its id.
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

class CChild {
public:
    CChild(const std::vector<std::string>& args, const std::string& log);
    // Asked to end first: a JACK server killed outright keeps its place in
    // JACK's registry of eight servers for good.
    ~CChild() { stop(SIGTERM); }
    // Its exit code after the signal, -1 when it had to be killed or was killed.
    // A child that ended before gives the code it ended with.
    int stop(int signal, std::chrono::seconds patience = std::chrono::seconds(10));
    // False once it has ended (its end is kept for stop()).
    bool running() const;

private:
    mutable pid_t pid = -1;
    mutable int exitCode = -1; // once it has ended
};
