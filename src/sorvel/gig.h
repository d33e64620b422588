#pragma once

// Gigasampler instrument files, versions 2 and 3: DLS files whose regions are split by dimensions,
// with synthesis parameters for each part and with optionally compressed samples.
//
// One thread at a time loads, edits or saves a file. Const members are safe on any number of
// threads meanwhile, as long as the object in question is not being edited or saved.

#include "sorvel/DLS.h"
#include "sorvel/gig/DimensionRegion.h"
#include "sorvel/gig/Exception.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Group.h"
#include "sorvel/gig/Instrument.h"
#include "sorvel/gig/MidiRule.h"
#include "sorvel/gig/Progress.h"
#include "sorvel/gig/Region.h"
#include "sorvel/gig/Sample.h"
