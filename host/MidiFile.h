#pragma once

#include <string_view>
#include <vector>

#include "MidiMessage.h"

namespace host {

struct Song {
    struct Event {
        double seconds;
        MidiMessage message;
    };

    std::vector<Event> events;  ///< Those of all tracks, in the order of their times.
    double seconds = 0;         ///< To the end of the longest track.
};

/// The channel messages of a Standard MIDI File of format 0 or 1. Throws `Failure`.
Song ParseMidiFile(std::string_view bytes);

}  // namespace host
