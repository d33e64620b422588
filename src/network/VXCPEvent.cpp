/*
 * Translates between event types and their names, and builds the line that subscribers receive.
 * The enumerator's value is the index into the name table in both directions.
 */
#include "network/VXCPEvent.h"

#include <algorithm>
#include <iterator>

#include "common/Exception.h"

namespace Varnox {

namespace {

// Must stay in the order of event_t. The assertion below checks only the count, so two swapped
// names would still compile.
constexpr std::string_view kEventNames[] = {
    "AUDIO_OUTPUT_DEVICE_COUNT",
    "AUDIO_OUTPUT_DEVICE_INFO",
    "MIDI_INPUT_DEVICE_COUNT",
    "MIDI_INPUT_DEVICE_INFO",
    "CHANNEL_COUNT",
    "VOICE_COUNT",
    "STREAM_COUNT",
    "BUFFER_FILL",
    "CHANNEL_INFO",
    "FX_SEND_COUNT",
    "FX_SEND_INFO",
    "MIDI_INSTRUMENT_MAP_COUNT",
    "MIDI_INSTRUMENT_MAP_INFO",
    "MIDI_INSTRUMENT_COUNT",
    "MIDI_INSTRUMENT_INFO",
    "DB_INSTRUMENT_DIRECTORY_COUNT",
    "DB_INSTRUMENT_DIRECTORY_INFO",
    "DB_INSTRUMENT_COUNT",
    "DB_INSTRUMENT_INFO",
    "DB_INSTRUMENTS_JOB_INFO",
    "MISCELLANEOUS",
    "TOTAL_STREAM_COUNT",
    "TOTAL_VOICE_COUNT",
    "GLOBAL_INFO",
    "CHANNEL_MIDI",
    "DEVICE_MIDI",
};
static_assert(std::size(kEventNames) == VXCPEvent::DEVICE_MIDI + 1, "One name for each event_t");

}  // namespace

VXCPEvent::VXCPEvent(std::string_view name) {
    const auto found = std::ranges::find(kEventNames, name);
    if (found == std::end(kEventNames)) throw Exception("Event does not exist");
    // The offset in the table is the type: "CHANNEL_COUNT" is found at 4, the value of that
    // enumerator.
    type = static_cast<event_t>(found - kEventNames);
}

String VXCPEvent::Produce() const {
    // CHANNEL_COUNT with the value 3 becomes "NOTIFY:CHANNEL_COUNT:3" and a line end.
    return "NOTIFY:" + Name(type) + ':' + payload + "\r\n";
}

String VXCPEvent::Name(event_t type) {
    return String(type < std::size(kEventNames) ? kEventNames[type] : "UNKNOWN");
}

std::vector<VXCPEvent::event_t> VXCPEvent::List() {
    std::vector<event_t> types;
    for (size_t id = 0; id < std::size(kEventNames); ++id) {
        types.push_back(static_cast<event_t>(id));
    }
    return types;
}

}  // namespace Varnox
