#pragma once
// The one lock between the curve's writers and the per-sample gain lookup.
// The lookup only tries it and never waits; writers spin (yielding) until
// they hold it. A writer thread may take it again while it holds it, so a
// locked entry point can call another one.
#include <atomic>
#include <thread>

class CEditLock {
public:
    // Audio side: one exchange; on false the caller must not read the curve.
    bool tryLockForLookup() { return !busy.exchange(true, std::memory_order_acquire); }
    void unlockFromLookup() { busy.store(false, std::memory_order_release); }

    // Writer side, recursive per thread.
    void lock();
    void unlock();

    // RAII form of lock/unlock; a null lock (a set not yet owned by a curve)
    // guards nothing.
    class Guard {
    public:
        explicit Guard(CEditLock* l) : lock(l) { if (lock) lock->lock(); }
        ~Guard() { if (lock) lock->unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    private:
        CEditLock* lock;
    };

private:
    std::atomic<bool> busy{false};
    std::atomic<std::thread::id> owner{};
    int depth = 0; // touched only by the owning thread
};
