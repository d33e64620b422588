/*
 * Takes an engine out of the factory's registry on destruction.
 */
#include "engines/Engine.h"

#include "engines/EngineFactory.h"

namespace Varnox {

Engine::~Engine() {
    Unregister();
}

void Engine::Unregister() {
    EngineFactory::Erase(this);
}

}  // namespace Varnox
