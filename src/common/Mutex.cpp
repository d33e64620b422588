/*
 * Pairs a pthread mutex with an atomic owner id, which is set only after the mutex is taken, so
 * that a holder's second lock or a stranger's unlock is turned away before it reaches pthreads.
 */
#include "common/Mutex.h"

#include <cstdlib>

#include "common/Console.h"

namespace Varnox {

Mutex::Mutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    if (pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK) != 0) {
        PrintError(
            "Mutex Constructor: Fatal error - unable to "
            "pthread_mutexattr_settype(PTHREAD_MUTEX_ERRORCHECK)\n");
        std::exit(-1);
    }
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&mutex);
}

void Mutex::Lock() {
    if (IsHeldByCaller()) return;
    pthread_mutex_lock(&mutex);
    owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool Mutex::Trylock() {
    if (IsHeldByCaller() || pthread_mutex_trylock(&mutex) != 0) return false;
    owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void Mutex::Unlock() {
    if (!IsHeldByCaller()) return;
    // Cleared while the mutex is still held; afterwards, this store could wipe out the id of the
    // next holder.
    owner.store({}, std::memory_order_relaxed);
    pthread_mutex_unlock(&mutex);
}

}  // namespace Varnox
