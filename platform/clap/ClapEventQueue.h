#pragma once
// What the main thread has to tell the host about parameters (the editor's
// gestures and values, a changed bypass) on its way to the thread that hands
// the host its output events: process() on the audio thread, or flush()
// while the plug-in does not process; never both at once. One producer, one
// consumer, a fixed ring: neither side allocates, locks or waits. A full ring
// (a host that neither processes nor flushes) drops the newest event.
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/clap/ClapInterface.h"

struct SClapParamEvent {
    uint16_t type; // kClapEventParamValue or a gesture's begin or end
    clap_id id;
    double value;
};

class CClapEventQueue {
public:
    // The main thread.
    bool push(const SClapParamEvent& event)
    {
        const uint32_t tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) == kCapacity)
            return false;
        ring[tail % kCapacity] = event;
        written.store(tail + 1, std::memory_order_release);
        return true;
    }
    // The thread that hands out the output events.
    bool pop(SClapParamEvent& event)
    {
        const uint32_t head = read.load(std::memory_order_relaxed);
        if (head == written.load(std::memory_order_acquire))
            return false;
        event = ring[head % kCapacity];
        read.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr uint32_t kCapacity = 1024;
    std::array<SClapParamEvent, kCapacity> ring{};
    std::atomic<uint32_t> written{0}, read{0};
};
