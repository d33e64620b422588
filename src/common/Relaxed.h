#pragma once

#include <atomic>

namespace Varnox {

/// A value that threads share but that publishes nothing else: a level, a count, a switch. It
/// reads and assigns like a plain variable and costs as little, without being a data race.
template <class T>
class Relaxed {
    static_assert(std::atomic<T>::is_always_lock_free, "the audio thread must not wait");

public:
    constexpr Relaxed(T initial = T()) : value(initial) {}

    operator T() const { return value.load(std::memory_order_relaxed); }

    Relaxed& operator=(T newValue) {
        value.store(newValue, std::memory_order_relaxed);
        return *this;
    }

    /// Returns the previous value.
    T Exchange(T newValue) { return value.exchange(newValue, std::memory_order_relaxed); }

    /// Stores `newValue` unless another thread has meanwhile replaced `expected`.
    void ReplaceIf(T expected, T newValue) {
        value.compare_exchange_strong(expected, newValue, std::memory_order_relaxed);
    }

private:
    std::atomic<T> value;
};

}  // namespace Varnox
