#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>

#include "common/Mutex.h"

namespace Varnox {

/// A boolean that one thread sets and others wait on, guarded by the mutex that it is.
class Condition : public Mutex {
public:
    explicit Condition(bool initial = false) : value(initial) {}

    /// If the value is `condition`, waits until it has changed, even if it has changed back since.
    /// A time-out of 0 and 0 is none. Returns 0 or ETIMEDOUT, always WITH THE MUTEX LOCKED.
    int WaitIf(bool condition, long timeoutSeconds = 0, long timeoutNanoseconds = 0);

    int WaitAndUnlockIf(bool condition, long timeoutSeconds = 0, long timeoutNanoseconds = 0);

    /// Wakes the waiters if the value changes. Returns with the mutex unlocked.
    void Set(bool newValue);

    /// The value, without the mutex: it may change at any moment.
    bool GetUnsafe() const { return value.load(std::memory_order_acquire); }

private:
    std::condition_variable_any changed;
    std::atomic<bool> value;
    uint64_t changeCount = 0;
};

}  // namespace Varnox
