#pragma once

#include <optional>

#include "common/RingBuffer.h"
#include "engines/common/Event.h"

namespace Varnox::gig {

/// Carries events from one MIDI thread to the audio thread, and holds back those that belong to a
/// later fragment. While the engine is paused, the pausing thread stands in for the audio thread.
class EventQueue {
public:
    static constexpr int kSize = 1024;

    /// MIDI thread. An event that has arrived just now. It gets its generator only when it leaves
    /// the queue, so that the sender never has to reach into an engine.
    static Event Stamp(Event::type_t type, std::int32_t fragmentPos);

    /// MIDI thread.
    bool IsFull() const { return ring.write_space() == 0; }

    /// MIDI thread. Returns false, and drops the event, when the queue is full.
    bool Push(const Event& event) { return ring.push(&event) == 1; }

    /// Audio thread. The oldest event, with its position worked out by `clock`, if it lies within
    /// the next `samples` frames. If it lies beyond them it will open the next fragment.
    std::optional<Event> PopDue(EventGenerator& clock, unsigned samples);

    /// Audio thread. Takes out all that waits, whatever its time, while the sender may go on.
    template <class Action>
    void Drain(Action action) {
        for (int waiting = ring.read_space() + postponed.has_value(); waiting > 0; --waiting) {
            action(*Pop());
        }
    }

private:
    std::optional<Event> Pop();

    RingBuffer<Event> ring{kSize, 0};
    std::optional<Event> postponed;
};

}  // namespace Varnox::gig
