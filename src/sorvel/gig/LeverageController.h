#pragma once

#include "sorvel/gig/Parameters.h"

namespace gig {

/// A leverage controller as a file stores it.
using _lev_ctrl_t = uint8_t;

/// Both throw for what the other side cannot express.
leverage_ctrl_t DecodeLeverageController(_lev_ctrl_t code);
_lev_ctrl_t EncodeLeverageController(leverage_ctrl_t controller);

}  // namespace gig
