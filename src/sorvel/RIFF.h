#pragma once

// RIFF (little-endian) and RIFX (big-endian) files as trees of chunks.
//
// A list reads its sub-chunks' headers when it is first asked for one, and data stay on disk until
// they are read. Changes are made to the tree in memory; a save lays the whole file out anew.
//
// One thread at a time uses a tree. The exception is Chunk::ReadAt.

#include "sorvel/riff/Chunk.h"
#include "sorvel/riff/Exception.h"
#include "sorvel/riff/File.h"
#include "sorvel/riff/FourCC.h"
#include "sorvel/riff/List.h"
