// Writes what `scripts/bench render-against` plays through `varnox-host render`: 64 looped mono
// voices held for 20 seconds, with and without the lowpass, their notes on the 32-frame grid or off
// it.
//
//     make-render-case DIRECTORY
//
// gives plain.gig, lowpass.gig, on-grid.mid and off-grid.mid there.

#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "RenderInstrument.h"
#include "support/MidiFileBytes.h"

namespace {

using namespace Varnox::bench;

// A tick is a frame at 44.1 kHz: 441 ticks a beat, a beat every 10 ms.
constexpr int kTicksPerBeat = 441;
constexpr uint32_t kMicrosecondsPerBeat = 10000;
constexpr uint32_t kHeldTicks = 20 * 44100;
constexpr uint32_t kGridFrames = 32;
constexpr uint8_t kVelocity = 100;

void WriteInstrument(const std::string& path, bool lowpass) {
    RenderInstrument({.frames = kSampleFrames, .loop = kLoop}, lowpass, 0.1).Write(path);
}

std::string VariableLength(uint32_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7f));
    while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7f)));
    return bytes;
}

/// The notes start one grid step apart; off the grid each is moved on by 1 to 31 frames, a
/// different number for each.
std::string Song(bool offGrid) {
    std::string track = VariableLength(0) + "\xff\x51\x03";
    for (int shift = 16; shift >= 0; shift -= 8)
        track += static_cast<char>(kMicrosecondsPerBeat >> shift);

    uint32_t tick = 0;
    for (int i = 0; i < kKeys; ++i) {
        const uint32_t at = i * kGridFrames + (offGrid ? 1 + (i * 13) % (kGridFrames - 1) : 0);
        track += VariableLength(at - tick) + '\x90' + static_cast<char>(kLowestKey + i) +
                 static_cast<char>(kVelocity);
        tick = at;
    }
    for (int i = 0; i < kKeys; ++i) {
        track += VariableLength(i == 0 ? kHeldTicks - tick : 0) + '\x80' +
                 static_cast<char>(kLowestKey + i) + '\0';
    }
    track += VariableLength(0) + "\xff\x2f" + '\0';
    return Varnox::test::MidiFileBytes(0, kTicksPerBeat, {track});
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
        WriteInstrument(directory + "/plain.gig", false);
        WriteInstrument(directory + "/lowpass.gig", true);
        WriteFile(directory + "/on-grid.mid", Song(false));
        WriteFile(directory + "/off-grid.mid", Song(true));
    } catch (const std::exception& error) {
        std::cerr << "make-render-case: " << error.what() << '\n';
        return 1;
    }
}
