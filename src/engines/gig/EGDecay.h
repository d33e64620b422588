#pragma once

#include <algorithm>

#include "engines/common/SaturatingCast.h"

namespace Varnox::gig {

/// A factor that moves in a straight line from its depth to 1: a voice's pitch envelope, and its
/// portamento glide. Audio thread.
class EGDecay {
public:
    /// `time` is in seconds, `rate` in steps per second. A time too short for one step leaves the
    /// envelope inactive.
    void trigger(float depth, float time, unsigned rate) {
        Level = depth;
        StepsToGo = std::max(SaturatingCast<int>(rate * time), 0);
        Increment = StepsToGo > 0 ? (1 - depth) / StepsToGo : 0;
    }

    bool active() const { return Increment != 0; }

    /// Advances the level by one step and returns it. `increment` counts the step.
    float render() { return Level += Increment; }
    void increment(int steps) { StepsToGo = std::max(StepsToGo - steps, 0); }
    int toEndLeft() const { return StepsToGo; }

    /// Ends the envelope, once no steps are left.
    void update() {
        Level = 1;
        Increment = 0;
    }

    float level(int stepsAhead) const {
        return Level + Increment * std::min(stepsAhead, StepsToGo);
    }

private:
    float Level = 1;
    float Increment = 0;
    int StepsToGo = 0;
};

}  // namespace Varnox::gig
