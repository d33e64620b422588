#pragma once

#include <atomic>

namespace Varnox {

/// A count that one thread may raise while another lowers it.
struct atomic_t {
    std::atomic<int> counter = 0;
};

inline void atomic_inc(atomic_t* value) {
    ++value->counter;
}

inline void atomic_dec(atomic_t* value) {
    --value->counter;
}

inline void atomic_sub(int amount, atomic_t* value) {
    value->counter -= amount;
}

}  // namespace Varnox
