#pragma once

// Downloadable Sounds, levels 1 and 2, on top of a RIFF tree.
//
// Every object mirrors a list of the tree: it reads its chunks when it is constructed and composes
// them again in UpdateChunks(), which changes memory only. Destroying an object leaves the tree as
// it is; only the Delete... calls of its owner remove its list.
//
// One thread at a time uses a file and its objects.

#include "sorvel/RIFF.h"
#include "sorvel/dls/Articulation.h"
#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/Exception.h"
#include "sorvel/dls/File.h"
#include "sorvel/dls/Ids.h"
#include "sorvel/dls/Info.h"
#include "sorvel/dls/Instrument.h"
#include "sorvel/dls/Region.h"
#include "sorvel/dls/Resource.h"
#include "sorvel/dls/Sample.h"
#include "sorvel/dls/Sampler.h"
