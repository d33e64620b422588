#pragma once

#include <atomic>

namespace Varnox {

// What the lock-free containers are built from.
using std::atomic;
using std::atomic_thread_fence;
using std::memory_order;
using std::memory_order_acquire;
using std::memory_order_relaxed;
using std::memory_order_release;
using std::memory_order_seq_cst;

static_assert(atomic<int>::is_always_lock_free);

}  // namespace Varnox
