#include "common/Condition.h"

#include <cerrno>
#include <chrono>

namespace Varnox {
namespace {

/// A `Mutex` under the names that a standard condition variable calls.
struct Lockable {
    Mutex& mutex;
    void lock() { mutex.Lock(); }
    void unlock() { mutex.Unlock(); }
};

}  // namespace

int Condition::WaitIf(bool condition, long timeoutSeconds, long timeoutNanoseconds) {
    Lock();
    if (GetUnsafe() != condition) return 0;

    // Watching the value itself would miss a change that is undone before this thread runs again.
    const auto hasChanged = [this, seen = changeCount] { return changeCount != seen; };
    Lockable lockable{*this};
    if (timeoutSeconds == 0 && timeoutNanoseconds == 0) {
        changed.wait(lockable, hasChanged);
        return 0;
    }
    const auto timeout =
        std::chrono::seconds(timeoutSeconds) + std::chrono::nanoseconds(timeoutNanoseconds);
    return changed.wait_for(lockable, timeout, hasChanged) ? 0 : ETIMEDOUT;
}

int Condition::WaitAndUnlockIf(bool condition, long timeoutSeconds, long timeoutNanoseconds) {
    const int result = WaitIf(condition, timeoutSeconds, timeoutNanoseconds);
    Unlock();
    return result;
}

void Condition::Set(bool newValue) {
    Lock();
    if (GetUnsafe() != newValue) {
        value.store(newValue, std::memory_order_release);
        ++changeCount;
        changed.notify_all();
    }
    Unlock();
}

}  // namespace Varnox
