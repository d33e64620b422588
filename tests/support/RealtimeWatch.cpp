// Built without the sanitizers' instrumentation: the hooks also run while their runtime starts up.

#include "support/RealtimeWatch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace Varnox::test {
namespace {

// Head of this thread's chain of living watches, innermost first, linked through `outer`. On a
// thread without a watch it is null and the hooks count nothing.
thread_local const RealtimeWatch* current = nullptr;

void CountHeapCall() {
    RealtimeWatch::Count(&Offences::heapCalls);
}

/// Counts a lock and then takes it: through the sanitizer, which must learn of it, if there is one.
template <class Lock>
int CountLock(Lock* lock, std::atomic<int (*)(Lock*)>& next, const char* name) {
    RealtimeWatch::Count(&Offences::locks);
    // Looked up at the first call and kept; threads that race here store the same pointer.
    // RTLD_NEXT passes over this library's own definition, which would otherwise call itself
    // without end.
    if (!next.load()) next = reinterpret_cast<int (*)(Lock*)>(dlsym(RTLD_NEXT, name));
    return next.load()(lock);
}

}  // namespace

RealtimeWatch::RealtimeWatch() : outer(std::exchange(current, this)) {}

// Watches must go in the reverse order of their making, on the thread that made them, or `current`
// would point to a dead one.
RealtimeWatch::~RealtimeWatch() {
    current = outer;
}

void RealtimeWatch::Count(std::size_t Offences::*kind) {
    // Nested watches all count: with two alive, one malloc adds one to each.
    for (const RealtimeWatch* watch = current; watch; watch = watch->outer) watch->Report(kind);
}

[[gnu::noinline]] void RealtimeWatch::Report(std::size_t Offences::*kind) const {
    ++(seen.*kind);
}

}  // namespace Varnox::test

using Varnox::test::CountHeapCall;

extern "C" {

// The weak symbol has a null address unless a sanitizer's runtime defines it. Where it does,
// `next` is set before CountLock looks, so dlsym is not called.
#define VARNOX_WATCH_LOCK(function, Lock)                              \
    [[gnu::weak]] int __interceptor_##function(Lock*);                 \
    int function(Lock* lock) {                                         \
        static std::atomic<int (*)(Lock*)> next;                       \
        if (__interceptor_##function) next = __interceptor_##function; \
        return Varnox::test::CountLock(lock, next, #function);         \
    }

VARNOX_WATCH_LOCK(pthread_mutex_lock, pthread_mutex_t)
VARNOX_WATCH_LOCK(pthread_mutex_trylock, pthread_mutex_t)
VARNOX_WATCH_LOCK(pthread_rwlock_rdlock, pthread_rwlock_t)
VARNOX_WATCH_LOCK(pthread_rwlock_wrlock, pthread_rwlock_t)

#ifdef VARNOX_SANITIZED_HEAP

// The sanitizer owns the heap, and calls these for everything that happens on it.

void __sanitizer_malloc_hook(const volatile void*, std::size_t) {
    CountHeapCall();
}

void __sanitizer_free_hook(const volatile void*) {
    CountHeapCall();
}

#else

// The allocator's own entry points in glibc. A lookup by dlsym may itself allocate and so come
// back into these functions.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
    CountHeapCall();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    CountHeapCall();
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size) noexcept {
    CountHeapCall();
    return __libc_realloc(memory, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    CountHeapCall();
    return __libc_memalign(alignment, size);
}

// Counted once, by aligned_alloc.
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept {
    *memory = aligned_alloc(alignment, size);
    return *memory ? 0 : ENOMEM;
}

void free(void* memory) noexcept {
    // Freeing null leaves the heap alone, so it does not count.
    if (memory) CountHeapCall();
    __libc_free(memory);
}

#endif

}  // extern "C"
