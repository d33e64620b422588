#pragma once

#include <string_view>
#include <vector>

#include "common/global.h"
#include "common/global_private.h"

namespace Varnox {

/// One notification: a type that clients subscribe to, and its values.
class VXCPEvent {
public:
    enum event_t : unsigned {
        AUDIO_OUTPUT_DEVICE_COUNT,
        AUDIO_OUTPUT_DEVICE_INFO,
        MIDI_INPUT_DEVICE_COUNT,
        MIDI_INPUT_DEVICE_INFO,
        CHANNEL_COUNT,
        VOICE_COUNT,
        STREAM_COUNT,
        BUFFER_FILL,
        CHANNEL_INFO,
        FX_SEND_COUNT,
        FX_SEND_INFO,
        MIDI_INSTRUMENT_MAP_COUNT,
        MIDI_INSTRUMENT_MAP_INFO,
        MIDI_INSTRUMENT_COUNT,
        MIDI_INSTRUMENT_INFO,
        DB_INSTRUMENT_DIRECTORY_COUNT,
        DB_INSTRUMENT_DIRECTORY_INFO,
        DB_INSTRUMENT_COUNT,
        DB_INSTRUMENT_INFO,
        DB_INSTRUMENTS_JOB_INFO,
        MISCELLANEOUS,
        TOTAL_STREAM_COUNT,
        TOTAL_VOICE_COUNT,
        GLOBAL_INFO,
        CHANNEL_MIDI,
        DEVICE_MIDI,
    };

    /// The values, numbers or texts, are joined by spaces.
    template <class First, class... Rest>
    VXCPEvent(event_t type, const First& first, const Rest&... rest)
        : payload((Text(first) + ... + (' ' + Text(rest)))), type(type) {}

    /// The type of that name, without values. Throws if there is none.
    explicit VXCPEvent(std::string_view name);

    event_t GetType() const { return type; }

    /// The line as it is sent.
    String Produce() const;

    static String Name(event_t type);
    static std::vector<event_t> List();

private:
    static String Text(const String& text) { return text; }
    static String Text(std::integral auto number) { return ToString(number); }
    static String Text(std::floating_point auto number) { return ToString(number); }

    String payload;
    event_t type;
};

}  // namespace Varnox
