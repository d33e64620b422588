#pragma once

#include <pthread.h>

#include <atomic>
#include <thread>

namespace Varnox {

/// The lock of the control threads; never for the audio path.
///
/// It forgives but does not count: a second `Lock` by the holder returns at once, ONE `Unlock`
/// releases it, and an `Unlock` by anyone else does nothing.
class Mutex {
public:
    Mutex();
    virtual ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    /// False when any thread holds the mutex, the caller included.
    bool Trylock();
    void Unlock();

    bool IsHeldByCaller() const {
        return owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    pthread_mutex_t mutex;
    // Relaxed access is enough: a thread only asks whether it is the owner, and it is the only one
    // that ever stores or removes its own id.
    std::atomic<std::thread::id> owner;
};

/// Holds a mutex for a scope. A mutex that the thread holds already is left to whoever locked it,
/// so guards may nest.
class [[nodiscard]] LockGuard {
public:
    explicit LockGuard(Mutex& mutex, bool lock = true)
        : locked(lock && !mutex.IsHeldByCaller() ? &mutex : nullptr) {
        if (locked) locked->Lock();
    }
    ~LockGuard() {
        if (locked) locked->Unlock();
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Mutex* locked;
};

}  // namespace Varnox
