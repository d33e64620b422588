#pragma once

namespace Varnox::gig {

/// Takes the zipper noise out of a gain that follows a MIDI controller. It rises quickly, falls
/// more slowly, and stops exactly at its target. Audio thread.
class SmoothVolume {
public:
    /// Rests at `start`. `rate` is the number of steps per second.
    void trigger(float start, float rate);

    void update(float target) {
        Target = target;
        Active = true;
    }

    /// Advances one step and returns the gain.
    float render() { return Active ? process() : Current; }

private:
    float process();

    bool Active = false;
    float Current = 0;
    float Target = 0;
    float LinStep = 0;
    float FallFactor = 0;
    float RiseFactor = 0;
    float RiseRest = 0;
};

}  // namespace Varnox::gig
