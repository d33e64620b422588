/*
 * Moves a gain to its target by exponential steps, then by linear ones near a rise's target or
 * near 0; trigger must first set their sizes.
 */
#include "engines/gig/SmoothVolume.h"

#include <algorithm>
#include <cmath>

namespace Varnox::gig {
namespace {

// Per second.
constexpr float kRiseSpeed = 44;
constexpr float kFallSpeed = 11;
constexpr float kLinearSpeed = 0.33f;

// An exponential never arrives, so the last stretch is linear.
constexpr float kLinearRiseWithin = 0.013f;
constexpr float kLinearFallBelow = 0.059f;

}  // namespace

void SmoothVolume::trigger(float start, float rate) {
    // At 1500 steps per second about 0.971: a step closes 2.9% of the gap.
    RiseFactor = std::exp(-kRiseSpeed / rate);
    RiseRest = 1 - RiseFactor;
    FallFactor = std::exp(-kFallSpeed / rate);
    LinStep = kLinearSpeed / rate;
    Current = start;
    Active = false;
}

float SmoothVolume::process() {
    if (Target - Current > kLinearRiseWithin) {
        Current = RiseRest * Target + RiseFactor * Current;
    } else if (Target >= Current) {
        Current = std::min(Current + LinStep, Target);
    } else {
        // The decay heads for 0, not for Target, so the level decides here and the clamp below
        // ends the fall.
        const float next = Current > kLinearFallBelow ? Current * FallFactor : Current - LinStep;
        Current = std::max(next, Target);
    }
    // Exact comparison works because the clamps return Target itself.
    Active = Current != Target;
    return Current;
}

}  // namespace Varnox::gig
