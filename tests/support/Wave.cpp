/*
 * Makes test signals as functions of frame and channel, and turns a wave into interleaved PCM
 * bytes. Pcm takes each value from At, which asks the wave's signal, or the fingerprint if it has
 * none.
 */
#include "support/Wave.h"

#include <cmath>
#include <numbers>

namespace Varnox::test {
namespace {

int32_t SineAt(double amplitude, double cycles) {
    return std::lround(amplitude * std::sin(2 * std::numbers::pi * cycles));
}

int32_t FingerprintAt(int bits, uint32_t frame, int channel) {
    uint32_t hash = (frame * 2 + channel) * 0x9E3779B1;
    hash = (hash ^ hash >> 15) * 0x85EBCA6B;
    // Five bits of noise are the most that the residue of every predictor holds in one byte.
    const int32_t noise = hash >> 27;
    // For 16 bits the sine peaks at about 19661 and the noise adds 0 to 31, which stays within
    // range.
    return SineAt(0.6 * (1 << (bits - 1)), frame / (channel ? 1511.7 : 1009.3)) + noise;
}

}  // namespace

Signal Constant(int32_t value) {
    return [=](uint32_t, int) { return value; };
}

Signal Ramp(int32_t step) {
    // The product is unsigned and wraps, so a step of -1 at frame 3 still gives -3.
    return [=](uint32_t frame, int) { return static_cast<int32_t>(frame * step); };
}

Signal Sine(double amplitude, double framesPerCycle) {
    return [=](uint32_t frame, int) { return SineAt(amplitude, frame / framesPerCycle); };
}

Signal Values(std::vector<int32_t> values, int channels) {
    return [values = std::move(values), channels](uint32_t frame, int channel) {
        // Interleaved and repeated: of four values in stereo, frame 2 starts again at index 4 % 4
        // = 0. `values` must not be empty.
        return values[(size_t{frame} * channels + channel) % values.size()];
    };
}

Signal Fingerprint(int bits) {
    return [=](uint32_t frame, int channel) { return FingerprintAt(bits, frame, channel); };
}

int32_t Wave::At(uint32_t frame, int channel) const {
    return SignExtend(signal ? signal(frame, channel) : FingerprintAt(bits, frame, channel), bits);
}

std::string Wave::Pcm() const {
    std::string bytes(size_t{frames} * FrameSize(), 0);
    char* out = bytes.data();
    for (uint32_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            const int32_t value = At(frame, channel);
            // Lowest byte first: 0x1234 in 16 bits becomes 34 12.
            for (int shift = 0; shift < bits; shift += 8)
                *out++ = static_cast<char>(value >> shift);
        }
    }
    return bytes;
}

}  // namespace Varnox::test
