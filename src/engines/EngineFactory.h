#pragma once

#include <set>
#include <vector>

#include "common/global.h"
#include "engines/Engine.h"

namespace Varnox {

/// Makes engines of the registered types (see EngineType) and knows which ones are alive.
/// Any thread may call; the registry's own lock is never held while an engine is made or deleted.
class EngineFactory {
public:
    EngineFactory() = delete;

    /// Throws "Unknown engine type". The engine is the caller's until Destroy().
    static Engine* Create(const String& type);
    /// Ignores null.
    static void Destroy(Engine* engine);
    /// For Engine::Unregister().
    static void Erase(Engine* engine);

    /// A snapshot. Its engines stay alive for as long as the caller holds the control lock.
    static std::set<Engine*> EngineInstances();

    static std::vector<String> AvailableEngineTypes();
    /// As in `'A','B'`.
    static String AvailableEngineTypesAsString();
};

}  // namespace Varnox
