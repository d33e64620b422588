#pragma once

#include <string>

#include "network/Descriptor.h"
#include "support/GigBuilder.h"

namespace Varnox::bench {

/// How much of each sample the engine keeps in RAM.
inline constexpr size_t kCachedFrames = 32768;

/// One instrument with that many copies of `wave`, up to 2048: 16 velocity zones on each key from 0
/// up. Every key plays at the wave's own pitch.
test::GigBuilder LargeInstrument(int samples, const test::Wave& wave);

/// Throws std::runtime_error.
Descriptor OpenForReading(const std::string& path);

/// Makes the next reads of the file come from the disk.
void EvictFromPageCache(const std::string& path);

}  // namespace Varnox::bench
