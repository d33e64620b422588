#pragma once

#include <cstdint>

namespace Varnox {

class EngineChannel;
class EventGenerator;
class MidiInputPort;

/// One MIDI message, or one order that the engine gives itself, on its way to the audio thread.
/// A plain record that is copied through rings and pools.
struct Event {
    enum type_t : uint32_t {
        evt_note_on,
        evt_note_off,
        evt_pitchbend,
        evt_control_change,
        evt_sysex,
        evt_cancel_release,  ///< Internal: a key's voices leave their release stage.
        evt_release,         ///< Internal: a key's voices enter their release stage.
    };

    static constexpr int32_t kPositionUnknown = -1;

    Event() = default;
    /// Placed by its time stamp, when the audio thread first asks.
    Event(EventGenerator* generator, uint32_t timeStamp)
        : generator(generator), time_stamp(timeStamp) {}
    /// Placed by the caller. It is stamped all the same, in case the engine has to postpone it.
    Event(EventGenerator* generator, int32_t fragmentPos);

    /// Audio thread. The frame of the current fragment at which the event takes effect; it may lie
    /// beyond the fragment's end. Computed once, so it does not move with later fragments.
    unsigned FragmentPos() {
        if (fragment_pos < 0) PlaceByTimeStamp();
        return static_cast<unsigned>(fragment_pos);
    }

    /// Postpones the event: its position is computed anew against a later fragment.
    void ResetFragmentPos() { fragment_pos = kPositionUnknown; }

    type_t type = evt_note_on;
    union {
        /// Notes, and the two internal orders. The engine sets the last two to launch a voice.
        struct {
            uint8_t key;
            uint8_t velocity;
            uint8_t layer;
            bool release_trigger;
        };
        /// Control change. Controller 128 stands for channel pressure.
        struct {
            uint8_t controller;
            uint8_t controller_value;
        };
        int16_t pitch;            ///< -8192 to 8191.
        uint32_t sysex_size = 0;  ///< Bytes that wait in the engine's system-exclusive ring.
    };
    EngineChannel* engine_channel = nullptr;  ///< Null for system-exclusive events.
    MidiInputPort* midi_port = nullptr;       ///< Where a system-exclusive message came from.
    EventGenerator* generator = nullptr;
    uint32_t time_stamp = 0;
    int32_t fragment_pos = kPositionUnknown;
    /// Counts a channel's events as the engine takes them in, on from one fragment to the next,
    /// so that events on one frame keep their order. It goes up by `kSequenceStep` an event. What
    /// the engine derives from an event shares its number, except the notes that a controller's
    /// rules play: those count on within the step, in the order in which they fire.
    uint32_t sequence = 0;
    static constexpr uint32_t kSequenceStep = 256;

private:
    void PlaceByTimeStamp();
};

}  // namespace Varnox
