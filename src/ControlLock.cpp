/*
 * Every ControlLock guards the same mutex, created when first asked for.
 */
#include "ControlLock.h"

#include "common/Immortal.h"

namespace Varnox {
namespace {

Mutex& RTNotifyMutex() {
    static Immortal<Mutex> mutex;
    return *mutex;
}

}  // namespace

ControlLock::ControlLock() : guard(RTNotifyMutex()) {}

}  // namespace Varnox
