#pragma once

namespace Varnox::gig {

/// Makes the engine type "GIG" known to `EngineFactory` and `EngineChannelFactory`. Any thread;
/// calls after the first do nothing.
void RegisterEngineType();

}  // namespace Varnox::gig
