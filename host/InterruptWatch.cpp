#include "host/InterruptWatch.h"

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

}  // namespace

CInterruptWatch::CInterruptWatch() {
    interruptRequested = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { interruptRequested = 1; };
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
