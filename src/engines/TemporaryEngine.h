#pragma once

#include "engines/EngineFactory.h"

namespace Varnox {

/// An engine on no device, for the length of a scope: the way to a type's description and to its
/// instrument manager. The statistics count every live engine, so hold the control lock.
class TemporaryEngine {
public:
    /// Throws "Unknown engine type".
    explicit TemporaryEngine(const String& type) : engine(EngineFactory::Create(type)) {}
    ~TemporaryEngine() { EngineFactory::Destroy(engine); }
    TemporaryEngine(const TemporaryEngine&) = delete;
    TemporaryEngine& operator=(const TemporaryEngine&) = delete;

    Engine* operator->() const { return engine; }
    Engine& operator*() const { return *engine; }

private:
    Engine* engine;
};

}  // namespace Varnox
