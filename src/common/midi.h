#pragma once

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

}  // namespace Varnox
