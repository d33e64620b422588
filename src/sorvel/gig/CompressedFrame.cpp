/*
 * Unpacks one compressed frame into interleaved 16- or 24-bit samples. Parse checks the mode bytes
 * before an object exists, so the other methods index the mode table with them unchecked. The
 * table gives each mode its header size, value width and decoder, from which the offsets of
 * headers and values are worked out. Decode then runs the channels one after another, each from
 * the frame's start, and lets them write to alternate places in the same output.
 */
#include "sorvel/gig/CompressedFrame.h"

#include <algorithm>
#include <cstring>

namespace gig {
namespace {

/// One channel's share of a decoding.
struct Channel {
    const uint8_t* header;
    const uint8_t* values;
    size_t valueStep;  ///< Between the interleaved values of a 16-bit sample.
    uint32_t skip;
    uint32_t end;
    uint8_t* output;
    size_t outputStep;
    uint32_t gain;  ///< Puts the truncated bits back.
};

// All sums are unsigned and wrap; only their low 16 or 24 bits are ever used.

uint32_t Load16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

uint32_t Load24(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16;
}

// Writes in the host's byte order, whereas Store24 puts the low byte first on every host.
void Store16(uint8_t* p, uint32_t value) {
    const auto word = static_cast<uint16_t>(value);
    std::memcpy(p, &word, sizeof word);
}

void Store24(uint8_t* p, uint32_t value) {
    p[0] = value;
    p[1] = value >> 8;
    p[2] = value >> 16;
}

/// Value `i` of a packed run of signed values. Two 12-bit values share three bytes.
template <int Bits>
uint32_t LoadResidue(const uint8_t* values, size_t i) {
    // For 12 bits, value 1 starts at bit 12: the load is at byte 1 and the shift is 4. Value 0
    // needs no shift. Whatever lies above the value drops out in the left shift below, and the
    // signed right shift extends the sign.
    const size_t bit = i * Bits;
    const uint32_t word = Bits == 8 ? values[i] : Load16(values + bit / 8) >> bit % 8;
    return static_cast<int32_t>(word << (32 - Bits)) >> (32 - Bits);
}

void DecodePlain16(Channel c) {
    for (uint32_t i = c.skip; i < c.end; ++i, c.output += c.outputStep) {
        Store16(c.output, Load16(c.values + i * c.valueStep));
    }
}

// The header holds the last value and the last difference before the frame, so the first output
// already includes a residue. From y = 100 and d = 5, a residue of 2 makes d 3 and y 97.
void DecodeSecondOrder(Channel c) {
    uint32_t y = Load16(c.header);
    uint32_t d = Load16(c.header + 2);
    const auto next = [&](uint32_t i) {
        d -= LoadResidue<8>(c.values, i * c.valueStep);
        return y -= d;
    };
    // Each value builds on the one before it, so skipped values are computed too and merely not
    // stored.
    for (uint32_t i = 0; i < c.skip; ++i) next(i);
    for (uint32_t i = c.skip; i < c.end; ++i, c.output += c.outputStep) Store16(c.output, next(i));
}

void DecodePlain24(Channel c) {
    for (uint32_t i = c.skip; i < c.end; ++i, c.output += c.outputStep) {
        Store24(c.output, Load24(c.values + i * 3) * c.gain);
    }
}

// The header holds two values, of which only the difference is kept from the second, and two
// higher differences. From y = 100, d1 = 10, d2 = 4 and d3 = 1, a residue of 3 gives d3 = -2, d2 =
// 6, d1 = -16 and y = 84. The gain touches only the output, because the predictor runs on
// truncated values.
template <int Bits>
void DecodeThirdOrder(Channel c) {
    uint32_t y = Load24(c.header);
    uint32_t d1 = y - Load24(c.header + 3);
    uint32_t d2 = Load24(c.header + 6);
    uint32_t d3 = Load24(c.header + 9);
    const auto next = [&](uint32_t i) {
        d3 -= LoadResidue<Bits>(c.values, i);
        d2 -= d3;
        d1 = -d1 - d2;
        return y += d1;
    };
    for (uint32_t i = 0; i < c.skip; ++i) next(i);
    for (uint32_t i = c.skip; i < c.end; ++i, c.output += c.outputStep) {
        Store24(c.output, next(i) * c.gain);
    }
}

struct Mode {
    bool is24Bit;
    uint32_t bitsPerSample;
    uint32_t headerSize;
    void (*decode)(Channel);

    /// The bytes that `count` values take when another channel's follow: 12-bit pairs stay whole.
    size_t BlockSize(uint32_t count) const {
        // Three 12-bit values count as four and take 6 bytes, so the next channel starts on a
        // whole byte.
        return (bitsPerSample == 12 ? count + count % 2 : count) * bitsPerSample / 8;
    }
};

/// Indexed by the mode byte.
constexpr std::array<Mode, 6> kModes = {{
    {false, 16, 0, DecodePlain16},
    {false, 8, 4, DecodeSecondOrder},
    {true, 24, 0, DecodePlain24},
    {true, 16, 12, DecodeThirdOrder<16>},
    {true, 12, 12, DecodeThirdOrder<12>},
    {true, 8, 12, DecodeThirdOrder<8>},
}};

/// How many whole fields of `bits` lie between `offset` and `size`.
uint32_t FieldsBetween(size_t offset, size_t size, uint32_t bits) {
    // Without the comparison, a frame cut off inside its headers would make the unsigned
    // difference wrap to a huge count.
    return size > offset ? (size - offset) * 8 / bits : 0;
}

}  // namespace

std::optional<CompressedFrame> CompressedFrame::Parse(const CompressionFormat& format,
                                                      std::span<const uint8_t> bytes) {
    if (bytes.size() < format.channels) return std::nullopt;
    for (const uint8_t mode : bytes.first(format.channels)) {
        // The range test must come first, since the mode is an index. Equal widths matter because
        // Decode takes the layout from the format but the decoder from the mode.
        if (mode >= kModes.size() || kModes[mode].is24Bit != format.is24Bit) return std::nullopt;
    }
    return CompressedFrame(format, bytes);
}

size_t CompressedFrame::ValuesOffset() const {
    size_t offset = modes.size();
    for (const uint8_t mode : modes) offset += kModes[mode].headerSize;
    return offset;
}

uint32_t CompressedFrame::BitsPerSampleFrame() const {
    uint32_t bits = 0;
    for (const uint8_t mode : modes) bits += kModes[mode].bitsPerSample;
    return bits;
}

size_t CompressedFrame::FullSize() const {
    // Divides without remainder: 256 values of 12 bits are 384 bytes, so a mono frame of mode 4
    // takes 1 + 12 + 384 = 397.
    return ValuesOffset() + format.SamplesPerFrame() * BitsPerSampleFrame() / 8;
}

uint32_t CompressedFrame::SamplesIn(size_t size) const {
    // Padding after odd 12-bit runs is less than a sample frame and is rounded away: three stereo
    // ones need 6 + 5 bytes, and 88 / 24 gives 3.
    return FieldsBetween(ValuesOffset(), size, BitsPerSampleFrame());
}

uint32_t CompressedFrame::Decode(uint32_t total, uint32_t skip, uint32_t count,
                                 uint8_t* output) const {
    // 16-bit channels are interleaved value by value; 24-bit channels follow each other whole.
    const Mode& left = kModes[modes.front()];
    const size_t leftOffset = ValuesOffset();
    // Needs the frame's real `total`, not the number wanted, because the right block of a 24-bit
    // frame begins only after the whole left one.
    const size_t rightOffset = leftOffset + left.BlockSize(format.is24Bit ? total : 1);
    const std::array<size_t, 2> valuesOffsets = {leftOffset, rightOffset};

    // In a 24-bit frame the last channel is the one that a cut shortens, so its bytes set the
    // limit for both.
    const uint32_t present = format.is24Bit
                                 ? FieldsBetween(valuesOffsets[modes.size() - 1], bytes.size(),
                                                 kModes[modes.back()].bitsPerSample)
                                 : SamplesIn(bytes.size());
    const uint32_t end = std::min({skip + count, total, present});
    if (end <= skip) return 0;

    const uint8_t* header = bytes.data() + modes.size();
    for (size_t channel = 0; channel < modes.size(); ++channel) {
        const Mode& mode = kModes[modes[channel]];
        // The gain for 2 truncated bits is 4. From 24 bits on nothing of the value would remain,
        // and a shift by 32 or more would be undefined, hence the 0.
        mode.decode({.header = header,
                     .values = bytes.data() + valuesOffsets[channel],
                     .valueStep = BitsPerSampleFrame() / 8,
                     .skip = skip,
                     .end = end,
                     .output = output + channel * format.BytesPerValue(),
                     .outputStep = format.FrameSize(),
                     .gain = format.truncatedBits < 24 ? 1u << format.truncatedBits : 0});
        header += mode.headerSize;
    }
    return end - skip;
}

}  // namespace gig
