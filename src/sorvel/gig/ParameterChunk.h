#pragma once

#include "sorvel/gig/Parameters.h"
#include "sorvel/riff/List.h"

// The "3ewa" chunk of a dimension region.

namespace gig {

Parameters ReadParameterChunk(RIFF::Chunk* chunk);

/// What a cell without the chunk has: what a save would leave it. In version 2 the chunk that a
/// save adds has no room for the upper limits, so they read back as not given.
Parameters MissingParameterChunk(bool isVersion3);

/// Adds the chunk to `list` when it is missing; an existing one keeps the bytes that mean nothing
/// to us, and its size unless, in version 3, it is too short for upper limits that it would lose.
/// Throws, before anything changes, for a value that has no code.
void WriteParameterChunk(const Parameters& parameters, RIFF::List* list, bool isVersion3);

}  // namespace gig
