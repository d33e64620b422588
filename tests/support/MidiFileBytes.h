#pragma once

#include <string>
#include <vector>

namespace Varnox::test {

/// A Standard MIDI File around the bytes of its tracks, each shorter than 64 KiB.
inline std::string MidiFileBytes(int format, int division, const std::vector<std::string>& tracks) {
    const auto word = [](size_t value) {
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    std::string bytes =
        "MThd" + word(0) + word(6) + word(format) + word(tracks.size()) + word(division);
    for (const std::string& track : tracks) bytes += "MTrk" + word(0) + word(track.size()) + track;
    return bytes;
}

}  // namespace Varnox::test
