#pragma once

#include "common/Console.h"
#include "common/Pool.h"
#include "engines/common/Event.h"

// Audio thread. An event for which the engine's pool has no room is reported and dropped.

namespace Varnox::gig {

inline void ReportEventPoolEmpty() {
    Print("Event pool emtpy!\n");
}

/// An invalid iterator when the event was dropped.
inline RTList<Event>::Iterator AppendEvent(RTList<Event>& list, const Event& event) {
    const RTList<Event>::Iterator copy = list.allocAppend();
    if (copy) {
        *copy = event;
    } else {
        ReportEventPoolEmpty();
    }
    return copy;
}

/// Appends an event of `type` that happens at the same moment as `cause`.
inline RTList<Event>::Iterator AppendEvent(RTList<Event>& list, Event cause, Event::type_t type) {
    cause.type = type;
    return AppendEvent(list, cause);
}

}  // namespace Varnox::gig
