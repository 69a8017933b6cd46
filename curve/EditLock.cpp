#include "curve/EditLock.h"

void CEditLock::lock() {
    const std::thread::id me = std::this_thread::get_id();
    // Only this thread ever stores its own id, so this read cannot mislead.
    if (owner.load(std::memory_order_relaxed) != me) {
        while (busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
        owner.store(me, std::memory_order_relaxed);
    }
    ++depth;
}

void CEditLock::unlock() {
    if (--depth > 0) return;
    owner.store(std::thread::id(), std::memory_order_relaxed);
    busy.store(false, std::memory_order_release);
}
