#pragma once

#include <cstddef>
#include <cstdint>

namespace Varnox {

inline constexpr int kMidiKeyCount = 128;
/// Of a data byte: a key, a velocity, a controller or its value.
inline constexpr uint8_t kMaxMidiValue = 127;

/// What an engine channel listens to on its port: one MIDI channel, 0 to 15, or all of them.
enum midi_chan_t : unsigned { midi_chan_all = 16 };

/// The upper half of a channel message's status byte.
enum MidiStatus : uint8_t {
    kNoteOff = 0x80,
    kNoteOn = 0x90,
    kControlChange = 0xB0,
    kProgramChange = 0xC0,
    kChannelPressure = 0xD0,
    kPitchBend = 0xE0,
};

/// Whether the first byte has as many data bytes behind it as a channel message of its kind needs,
/// each below 128. A larger one would decode into a plausible but wrong event.
constexpr bool StartsWithWholeMessage(const uint8_t* bytes, size_t length) {
    if (length == 0) return false;
    const int kind = bytes[0] & 0xF0;
    const size_t needed = kind == kProgramChange || kind == kChannelPressure ? 2 : 3;
    if (length < needed) return false;
    for (size_t i = 1; i < needed; ++i)
        if (bytes[i] > kMaxMidiValue) return false;
    return true;
}

}  // namespace Varnox
