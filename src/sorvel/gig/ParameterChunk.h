#pragma once

#include "sorvel/gig/Parameters.h"
#include "sorvel/riff/List.h"

// The "3ewa" chunk of a dimension region.

namespace gig {

Parameters ReadParameterChunk(RIFF::Chunk* chunk);

/// Adds the chunk to `list` when it is missing; an existing one keeps its size and the bytes that
/// mean nothing to us. Throws, before anything changes, for a value that has no code.
void WriteParameterChunk(const Parameters& parameters, RIFF::List* list, bool isVersion3);

}  // namespace gig
