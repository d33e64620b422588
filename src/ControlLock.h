#pragma once

#include "common/Mutex.h"

namespace Varnox {

/// Holds the control lock for a scope: `const ControlLock lock;`.
///
/// This one process-wide lock guards the object model: the sampler, its channels, devices and
/// listeners, and the lifetime of engines. It is taken once, at each outermost entry: a server
/// command, a polling pass, a plug-in operation, the statistics pass. Never nest it, never take it
/// on the audio path or the loader's thread, and never hold it while joining a thread that takes
/// it.
class ControlLock {
public:
    [[nodiscard]] ControlLock();

private:
    LockGuard guard;
};

}  // namespace Varnox
