#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace gig {

/// What the compressed frames of one sample have in common.
struct CompressionFormat {
    uint32_t channels = 1;  ///< 1 or 2.
    bool is24Bit = false;
    uint32_t truncatedBits = 0;  ///< Low bits that were zero in every 24-bit value.

    uint32_t BytesPerValue() const { return is24Bit ? 3 : 2; }
    uint32_t FrameSize() const { return channels * BytesPerValue(); }
    uint32_t SamplesPerFrame() const { return is24Bit ? 256 : 2048; }
    uint32_t WorstCaseFrameSize() const { return SamplesPerFrame() * FrameSize() + channels; }
};

/// A view of one compressed frame: a mode byte for each channel, a header for each channel, then
/// the values. A mode stores them either plainly or as the narrow residue of a predictor that the
/// header seeds, so a frame decodes without its predecessors, but only from its start.
class CompressedFrame {
public:
    /// None when a mode byte is missing, unknown or of the other sample width. `bytes` may run on
    /// past the frame, or end inside it.
    static std::optional<CompressedFrame> Parse(const CompressionFormat& format,
                                                std::span<const uint8_t> bytes);

    /// The bytes that the frame takes unless it is the last of its sample.
    size_t FullSize() const;

    /// How many sample frames there are in a last frame of `size` bytes.
    uint32_t SamplesIn(size_t size) const;

    /// Decodes `count` of the frame's `total` sample frames from `skip` on. Returns how many there
    /// were bytes for.
    uint32_t Decode(uint32_t total, uint32_t skip, uint32_t count, uint8_t* output) const;

private:
    CompressedFrame(const CompressionFormat& format, std::span<const uint8_t> bytes)
        : format(format), bytes(bytes), modes(bytes.first(format.channels)) {}

    size_t ValuesOffset() const;
    uint32_t BitsPerSampleFrame() const;

    CompressionFormat format;
    std::span<const uint8_t> bytes;
    std::span<const uint8_t> modes;
};

}  // namespace gig
