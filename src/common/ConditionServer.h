#pragma once

#include <atomic>

#include "common/Mutex.h"
#include "common/SynchronizedConfig.h"

namespace Varnox {

/// A flag that control threads set and one real-time thread reads once a cycle. It is how an engine
/// is stopped between two cycles: when a push returns, no cycle that saw the old value still runs.
class ConditionServer {
public:
    /// Sets the flag and returns its former value, WITH THE MUTEX LOCKED, so that no other thread
    /// can push until `Unlock`. It waits for the running cycle whatever the time-out says.
    bool* Push(bool value, long timeoutSeconds = 0, long timeoutNanoseconds = 0);

    /// The next push overwrites the result: read it only where no other thread pushes.
    bool* PushAndUnlock(bool value, long timeoutSeconds = 0, long timeoutNanoseconds = 0);

    void Unlock() { mutex.Unlock(); }

    /// Any thread. The value of the latest push, finished or not.
    bool GetUnsafe() const { return lastPushed.load(std::memory_order_acquire); }

    /// Real-time thread. Begins a cycle, which `RttDone` ends whatever the value was.
    bool Pop() { return reader.Lock(); }
    void RttDone() { reader.Unlock(); }

private:
    SynchronizedConfig<bool> condition;
    SynchronizedConfig<bool>::Reader reader{condition};
    std::atomic<bool> lastPushed = false;
    bool old_condition = false;
    Mutex mutex;
};

}  // namespace Varnox
