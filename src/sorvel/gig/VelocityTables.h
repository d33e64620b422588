#pragma once

#include <array>
#include <cstdint>

#include "sorvel/gig/Parameters.h"

namespace gig {

/// A factor from 0 to 1 for each MIDI velocity.
using VelocityResponse = std::array<double, 128>;

/// A `scaling` of 20 (or 0) leaves the curve as it is. An unknown curve is the plain linear one.
VelocityResponse CreateVelocityTable(curve_type_t curve, uint8_t depth, uint8_t scaling);

/// A share in the process-wide cache of velocity tables: an instrument has thousands of cells but
/// only a handful of different curves. The tables last until the last share has gone.
///
/// Any thread but the audio thread: every operation takes the cache's lock.
class VelocityTables {
public:
    VelocityTables();
    VelocityTables(const VelocityTables&) : VelocityTables() {}
    VelocityTables& operator=(const VelocityTables&) { return *this; }
    ~VelocityTables();

    const VelocityResponse* GetVelocityTable(curve_type_t curve, uint8_t depth,
                                             uint8_t scaling) const;
    const VelocityResponse* GetReleaseVelocityTable(curve_type_t curve, uint8_t depth) const;
    const VelocityResponse* GetCutoffVelocityTable(curve_type_t curve, uint8_t range, uint8_t scale,
                                                   vcf_cutoff_ctrl_t controller) const;
};

}  // namespace gig
