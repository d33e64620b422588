/*
 * Publishes a flag to the real-time reader and hands back its former value, one push at a time.
 */
#include "common/ConditionServer.h"

namespace Varnox {

bool* ConditionServer::Push(bool value, long /*timeoutSeconds*/, long /*timeoutNanoseconds*/) {
    mutex.Lock();
    old_condition = lastPushed.exchange(value, std::memory_order_acq_rel);
    // GetUnsafe() already shows the new value while this waits for the running cycle.
    condition.Update([value](bool& copy) { copy = value; });
    return &old_condition;
}

bool* ConditionServer::PushAndUnlock(bool value, long timeoutSeconds, long timeoutNanoseconds) {
    bool* previous = Push(value, timeoutSeconds, timeoutNanoseconds);
    Unlock();
    return previous;
}

}  // namespace Varnox
