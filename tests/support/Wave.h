#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varnox::test {

/// The value of a frame in a channel, as an integer of the wave's width.
using Signal = std::function<int32_t(uint32_t frame, int channel)>;

Signal Constant(int32_t value);

/// `frame * step`: the value tells which frame was played.
Signal Ramp(int32_t step = 1);

Signal Sine(double amplitude, double framesPerCycle);

/// Interleaved values, repeated for as long as the wave lasts.
Signal Values(std::vector<int32_t> values, int channels = 1);

/// Loud, different in each channel and never repeating, so that any misplaced run of frames shows;
/// yet smooth enough for every compression mode.
Signal Fingerprint(int bits);

enum class LoopKind : uint32_t { Forward = 0, Bidirectional = 1, Backward = 2 };

struct Loop {
    uint32_t start = 0;
    uint32_t length = 0;  ///< 0 is no loop.
    LoopKind kind = LoopKind::Forward;
    uint32_t playCount = 0;  ///< 0 is endless.
};

/// A sample to be built: `Wave{.frames = 1000, .signal = Ramp(), .loop = {100, 50}}`.
struct Wave {
    uint32_t frames = 1000;
    Signal signal = {};  ///< The fingerprint when left out.
    int channels = 1;
    int bits = 16;
    uint32_t rate = 44100;
    Loop loop = {};
    /// Stores each compressed frame in the smallest mode that holds it.
    bool compressed = false;
    /// Compresses with exactly these modes, taken in turn for each channel of each compressed
    /// frame. The signal must be smooth enough for them.
    std::vector<uint8_t> modes = {};
    /// Low bits of a compressed 24-bit signal that are left out; they must be zero.
    uint32_t truncatedBits = 0;
    std::string name = {};

    bool IsCompressed() const { return compressed || !modes.empty(); }
    uint32_t FrameSize() const { return channels * bits / 8; }

    /// The signal, wrapped into the wave's width.
    int32_t At(uint32_t frame, int channel = 0) const;

    /// Little-endian interleaved frames: what a read of the whole sample must deliver.
    std::string Pcm() const;
};

/// The signed number in the low `bits` bits of `value`.
constexpr int32_t SignExtend(uint32_t value, int bits) {
    return static_cast<int32_t>(value << (32 - bits)) >> (32 - bits);
}

}  // namespace Varnox::test
