#pragma once
// Ctrl-C (or a TERM) while one of these lives ends qvhost's run the way an
// error or a closed window would, so that its files are completed or
// removed rather than left behind half written; outside it the default
// (ending the process) stays. One at a time.
#include <csignal>

class CInterruptWatch {
public:
    CInterruptWatch();
    ~CInterruptWatch();
    CInterruptWatch(const CInterruptWatch&) = delete;
    CInterruptWatch& operator=(const CInterruptWatch&) = delete;

    bool requested() const;
    // The shell's code for a process ended by the signal: 130 for Ctrl-C, 143 for TERM.
    int exitCode() const;

private:
    struct sigaction oldInt {}, oldTerm {};
};
