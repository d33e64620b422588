// Writes the demo's piece as a Standard MIDI File: broken chords that swell and fall back, with
// pedal, and a closing chord.
//
//     make-song OUT.mid

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

namespace {

// One tick is a sixteenth note.
constexpr int kTicksPerBeat = 4;
constexpr int kTicksPerBar = 8;

struct Bar {
    std::array<int, 5> chord;  ///< From the bass up.
    int melody;
    int velocity;
    int beatsPerMinute;
};

constexpr Bar kBars[] = {
    {{45, 52, 57, 60, 64}, 76, 44, 76}, {{41, 53, 57, 60, 65}, 77, 52, 78},
    {{48, 55, 60, 64, 67}, 79, 62, 80}, {{43, 50, 59, 62, 67}, 74, 70, 80},
    {{38, 50, 57, 62, 65}, 81, 84, 82}, {{45, 52, 60, 64, 69}, 84, 98, 82},
    {{41, 53, 60, 64, 69}, 81, 86, 78}, {{40, 52, 57, 59, 64}, 76, 68, 74},
    {{40, 52, 56, 59, 62}, 71, 54, 64},
};
constexpr Bar kLastBar = {{33, 45, 52, 61, 64}, 69, 58, 52};

std::string BigEndian(uint32_t value, int bytes) {
    std::string text;
    while (bytes-- > 0) text += static_cast<char>(value >> 8 * bytes);
    return text;
}

class Track {
public:
    void Tempo(int tick, int beatsPerMinute) {
        events.emplace(tick, "\xFF\x51\x03" + BigEndian(60'000'000 / beatsPerMinute, 3));
    }

    void Note(int tick, int length, int key, int velocity) {
        Add(tick, 0x90, key, velocity);
        Add(tick + length, 0x80, key, 64);
    }

    void Pedal(int tick, int length) {
        Add(tick, 0xB0, 64, 127);
        Add(tick + length, 0xB0, 64, 0);
    }

    /// No two events are 128 ticks apart, so each distance takes one byte.
    std::string File() const {
        std::string body;
        int now = 0;
        for (const auto& [tick, bytes] : events) {
            body += static_cast<char>(tick - now) + bytes;
            now = tick;
        }
        body += BigEndian(0x00FF2F00, 4);
        return "MThd" + BigEndian(6, 4) + BigEndian(0, 2) + BigEndian(1, 2) +
               BigEndian(kTicksPerBeat, 2) + "MTrk" + BigEndian(body.size(), 4) + body;
    }

private:
    void Add(int tick, int status, int data1, int data2) {
        events.emplace(tick, BigEndian(status << 16 | data1 << 8 | data2, 3));
    }

    std::multimap<int, std::string> events;
};

Track Compose() {
    constexpr int kFigure[kTicksPerBar] = {0, 1, 2, 3, 4, 3, 2, 3};
    constexpr int kMelodyAccent = 22;

    Track track;
    int tick = 0;
    for (const Bar& bar : kBars) {
        track.Tempo(tick, bar.beatsPerMinute);
        // Down only once the last chord has been damped, or it would catch that again.
        track.Pedal(tick + 1, kTicksPerBar - 1);
        track.Note(tick, kTicksPerBar, bar.melody, bar.velocity + kMelodyAccent);
        for (const int voice : kFigure)
            track.Note(tick++, voice == 0 ? 2 : 1, bar.chord[voice], bar.velocity - 3 * voice);
    }
    track.Tempo(tick, kLastBar.beatsPerMinute);
    for (const int key : kLastBar.chord)
        track.Note(tick, kTicksPerBar, key, kLastBar.velocity - 12);
    track.Note(tick, kTicksPerBar, kLastBar.melody, kLastBar.velocity);
    return track;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: make-song OUT.mid\nWrites a short piece of broken chords as a Standard MIDI "
        "File.\n";
    // An option would otherwise be taken for the name of the file to write.
    if (std::find(argv + 1, argv + argc, std::string_view("--help")) != argv + argc) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << kUsage;
        return 2;
    }
    if (std::ofstream(argv[1], std::ios::binary) << Compose().File() << std::flush) return 0;
    std::cerr << "make-song: cannot write " << argv[1] << '\n';
    return 1;
}
