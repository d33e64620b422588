#pragma once

#include <string>

#include "support/Wave.h"

namespace Varnox::test {

/// The body of the "data" chunk of a compressed wave. Throws std::invalid_argument when the signal
/// does not fit a mode that the wave asks for.
std::string Compress(const Wave& wave);

/// The body of the "ewav" chunk that goes with it.
std::string CompressionHeader(const Wave& wave);

}  // namespace Varnox::test
