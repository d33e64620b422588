#pragma once

#include <cstdint>

#include "engines/common/Event.h"

namespace Varnox {

/// Stamps an engine's events and turns the stamps into frames. An event that arrives a third of
/// the way between two audio cycles starts a third of the way into the next fragment: one cycle
/// of latency buys freedom from jitter. Nothing here allocates or locks.
class EventGenerator {
public:
    explicit EventGenerator(unsigned sampleRate);

    unsigned SampleRate() const { return sampleRate; }

    /// Any thread. The caller fills in type and parameters.
    Event CreateEvent();
    /// Any thread. For sources that know the frame themselves, as a plug-in host does.
    Event CreateEvent(int fragmentPos);

    /// Audio thread, at the start of every cycle and before any event is imported.
    void UpdateFragmentTime(unsigned samplesToProcess);
    /// The same for a cycle that starts at the time stamp `now`.
    void UpdateFragmentTime(unsigned samplesToProcess, uint32_t now);

    /// Audio thread. Negative for a stamp from before the previous cycle.
    int ToFragmentPos(uint32_t timeStamp) const;

private:
    unsigned sampleRate;
    unsigned fragmentSamples = 0;
    uint32_t fragmentBegin;
    uint32_t fragmentEnd;
    float samplesPerTick = 0;
};

}  // namespace Varnox
