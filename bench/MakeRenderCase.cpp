// Writes what `scripts/bench render-against` plays through `varnox-host render`: 64 keys of looped
// samples, mono 16-bit with and without the lowpass and stereo 24-bit, either held for 20 seconds
// with their notes on the 32-frame grid or off it, or struck again and again, a note of 30 ms on
// every key every 50 ms, off the grid, with a release that ends each before its key's next.
//
//     make-render-case DIRECTORY
//
// gives plain.gig, lowpass.gig, stereo24.gig, short.gig, on-grid.mid, off-grid.mid and
// short-notes.mid there.

#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "RenderInstrument.h"
#include "support/MidiFileBytes.h"

namespace {

using namespace Varnox::bench;

// A tick is a frame at 44.1 kHz: 441 ticks a beat, a beat every 10 ms.
constexpr int kTicksPerBeat = 441;
constexpr uint32_t kMicrosecondsPerBeat = 10000;
constexpr uint32_t kSongTicks = 20 * 44100;
constexpr uint32_t kGridFrames = 32;
constexpr uint8_t kVelocity = 100;

// The short notes: 30 ms each, 50 ms apart on each key, which is 29 frames off the grid a time.
constexpr uint32_t kShortNoteTicks = 1323;
constexpr uint32_t kShortNotePeriod = 2205;

constexpr char kNoteOn = '\x90';
constexpr char kNoteOff = '\x80';

std::string VariableLength(uint32_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7f));
    while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7f)));
    return bytes;
}

/// One track's events, written in the order of their ticks.
class Track {
public:
    void Note(char status, int key, uint32_t at) {
        bytes += VariableLength(at - tick) + status + static_cast<char>(key) +
                 static_cast<char>(status == kNoteOn ? kVelocity : 0);
        tick = at;
    }

    void Tempo() {
        bytes += VariableLength(0) + "\xff\x51\x03";
        for (int shift = 16; shift >= 0; shift -= 8)
            bytes += static_cast<char>(kMicrosecondsPerBeat >> shift);
    }

    std::string End() const { return bytes + VariableLength(0) + "\xff\x2f" + '\0'; }

private:
    std::string bytes;
    uint32_t tick = 0;
};

/// Where the first note of the `index`th key starts: one grid step after the key below, and off
/// the grid moved on by 1 to 31 frames, a different number for each.
uint32_t FirstStart(int index, bool offGrid) {
    return index * kGridFrames + (offGrid ? 1 + (index * 13) % (kGridFrames - 1) : 0);
}

/// Every key held from its first start to the song's end.
std::string HeldNotes(bool offGrid) {
    Track track;
    track.Tempo();
    for (int i = 0; i < kKeys; ++i) track.Note(kNoteOn, kLowestKey + i, FirstStart(i, offGrid));
    for (int i = 0; i < kKeys; ++i) track.Note(kNoteOff, kLowestKey + i, kSongTicks);
    return Varnox::test::MidiFileBytes(0, kTicksPerBeat, {track.End()});
}

/// A track for each key, each short note of which ends before the song does.
std::string ShortNotes() {
    Track tempo;
    tempo.Tempo();
    std::vector<std::string> tracks{tempo.End()};
    for (int i = 0; i < kKeys; ++i) {
        Track track;
        for (uint32_t at = FirstStart(i, true); at + kShortNoteTicks <= kSongTicks;
             at += kShortNotePeriod) {
            track.Note(kNoteOn, kLowestKey + i, at);
            track.Note(kNoteOff, kLowestKey + i, at + kShortNoteTicks);
        }
        tracks.push_back(track.End());
    }
    return Varnox::test::MidiFileBytes(1, kTicksPerBeat, tracks);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-render-case DIRECTORY\n";
        return 2;
    }
    try {
        const std::string directory = argv[1];
        const Varnox::test::Wave mono{.frames = kSampleFrames, .loop = kLoop};
        const Varnox::test::Wave stereo24{
            .frames = kSampleFrames, .channels = 2, .bits = 24, .loop = kLoop};
        constexpr double kRelease = 0.1;
        constexpr double kShortRelease = 0.01;
        RenderInstrument(mono, false, kRelease).Write(directory + "/plain.gig");
        RenderInstrument(mono, true, kRelease).Write(directory + "/lowpass.gig");
        RenderInstrument(stereo24, false, kRelease).Write(directory + "/stereo24.gig");
        RenderInstrument(mono, false, kShortRelease).Write(directory + "/short.gig");
        WriteFile(directory + "/on-grid.mid", HeldNotes(false));
        WriteFile(directory + "/off-grid.mid", HeldNotes(true));
        WriteFile(directory + "/short-notes.mid", ShortNotes());
    } catch (const std::exception& error) {
        std::cerr << "make-render-case: " << error.what() << '\n';
        return 1;
    }
}
