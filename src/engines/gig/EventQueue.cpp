#include "engines/gig/EventQueue.h"

#include <utility>

namespace Varnox::gig {

Event EventQueue::Stamp(Event::type_t type, std::int32_t fragmentPos) {
    Event event(nullptr, fragmentPos);
    event.type = type;
    return event;
}

std::optional<Event> EventQueue::PopDue(EventGenerator& clock, unsigned samples) {
    std::optional<Event> event = Pop();
    if (!event) return std::nullopt;

    event->generator = &clock;
    if (event->FragmentPos() < samples) return event;

    // A fixed position, because no time stamp or offset, however wrong, may block the queue.
    postponed = event;
    postponed->fragment_pos = 0;
    return std::nullopt;
}

std::optional<Event> EventQueue::Pop() {
    if (postponed) return std::exchange(postponed, std::nullopt);
    Event event;
    if (!ring.pop(&event)) return std::nullopt;
    return event;
}

}  // namespace Varnox::gig
