/*
 * Creates engines by type name and tracks them in a locked set. Create() adds an engine to it,
 * Erase() takes it out, and EngineInstances() copies it.
 */
#include "engines/EngineFactory.h"

#include <mutex>

#include "common/CommaList.h"
#include "common/Immortal.h"
#include "engines/EngineType.h"

namespace Varnox {
namespace {

struct LiveEngines {
    std::mutex mutex;
    std::set<Engine*> engines;
};

LiveEngines& Live() {
    static Immortal<LiveEngines> live;
    return *live;
}

}  // namespace

Engine* EngineFactory::Create(const String& type) {
    // Construction precedes the lock, and a throw leaves nothing registered.
    auto engine = EngineType::Find(type).createEngine();
    const std::lock_guard guard(Live().mutex);
    Live().engines.insert(engine.get());
    return engine.release();
}

// Leaves the set alone; removing the entry is up to Erase().
void EngineFactory::Destroy(Engine* engine) {
    delete engine;
}

void EngineFactory::Erase(Engine* engine) {
    const std::lock_guard guard(Live().mutex);
    Live().engines.erase(engine);
}

std::set<Engine*> EngineFactory::EngineInstances() {
    const std::lock_guard guard(Live().mutex);
    // Copied while the guard is still held.
    return Live().engines;
}

std::vector<String> EngineFactory::AvailableEngineTypes() {
    return EngineType::Names();
}

String EngineFactory::AvailableEngineTypesAsString() {
    return CommaList(AvailableEngineTypes(), Quoted);
}

}  // namespace Varnox
