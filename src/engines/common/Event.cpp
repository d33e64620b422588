/*
 * Stamps events and turns their stamps into fragment positions on demand.
 */
#include "engines/common/Event.h"

#include <algorithm>

#include "common/RTMath.h"
#include "engines/common/EventGenerator.h"

namespace Varnox {

Event::Event(EventGenerator* generator, int32_t fragmentPos)
    : generator(generator),
      time_stamp(static_cast<uint32_t>(RTMath::CreateTimeStamp())),
      fragment_pos(fragmentPos) {}

void Event::PlaceByTimeStamp() {
    // A negative result would read as not yet placed.
    fragment_pos = std::max(generator->ToFragmentPos(time_stamp), 0);
}

}  // namespace Varnox
