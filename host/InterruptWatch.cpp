#include "host/InterruptWatch.h"

namespace {

volatile std::sig_atomic_t interruptRequested = 0;  // the signal, 0 for none

}  // namespace

CInterruptWatch::CInterruptWatch() {
    interruptRequested = 0;
    struct sigaction action {};
    action.sa_handler = [](int signal) { interruptRequested = signal; };
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
}

CInterruptWatch::~CInterruptWatch() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

bool CInterruptWatch::requested() const {
    return interruptRequested != 0;
}

int CInterruptWatch::exitCode() const {
    return 128 + interruptRequested;
}
