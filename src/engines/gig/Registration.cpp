/*
 * Registers Engine and EngineChannel together as one engine type, under the engine's own name.
 */
#include "engines/gig/Registration.h"

#include "engines/EngineType.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"

namespace Varnox::gig {

void RegisterEngineType() {
    EngineType::Register<Engine, EngineChannel>(Engine::kName, "GigEngine");
}

}  // namespace Varnox::gig
