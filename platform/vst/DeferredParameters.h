#pragma once
// Parameter changes that reach a face on the audio thread for the parameters
// the effect must not be set from there (SParameter's
// setOffAudioThread): the audio thread leaves the latest value of each, the
// face's main thread sets them on the effect at its next entry. Neither side
// waits or allocates: one 64-bit word per parameter holds the value's bits
// and a flag, and the main thread clears the flag only if no newer value
// came meanwhile, so a value is never lost nor a stale one kept.
#include <atomic>
#include <cstdint>
#include <cstring>

class CDeferredParameters {
public:
    static constexpr int32_t kCapacity = 64; // parameter indices 0 to 63

    // Audio thread: the value replaces any still waiting.
    void leave(int32_t index, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        slots[index].store(kWaiting | bits, std::memory_order_release);
    }
    // Any thread: a value of this parameter waits for the main thread.
    bool waiting(int32_t index) const { return slots[index].load(std::memory_order_acquire) & kWaiting; }

    // Main thread: set(index, value) for each waiting value, in index order.
    template <class Set>
    void take(int32_t count, Set set)
    {
        for (int32_t i = 0; i < count && i < kCapacity; ++i) {
            uint64_t slot = slots[i].load(std::memory_order_acquire);
            if (!(slot & kWaiting))
                continue;
            const uint32_t bits = uint32_t(slot);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            set(i, value);
            // Cleared only after the effect has it: until then the audio
            // side knows the effect's value is not the host's yet.
            slots[i].compare_exchange_strong(slot, bits, std::memory_order_acq_rel);
        }
    }

private:
    static constexpr uint64_t kWaiting = uint64_t(1) << 32;
    std::atomic<uint64_t> slots[kCapacity] = {};
};
