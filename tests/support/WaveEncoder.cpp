/*
 * Turns a test wave into compressed bytes and the header that goes with them. Compress cuts the
 * wave into frames, encodes each channel of a frame into a Block by trying modes in order, then
 * serializes the blocks together. A Block holds either the plain words or a few start words plus
 * the residues of a difference predictor. All arithmetic is on wrapping unsigned words, so a
 * residue counts as signed only once it is sign-extended.
 */
#include "support/WaveEncoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace Varnox::test {
namespace {

// Indexed by mode. Modes 0 and 1 serve 16-bit waves, 2 to 5 serve 24-bit ones; 0 and 2 store plain
// words, the others residues of this width.
constexpr std::array<int, 6> kBitsOfMode = {16, 8, 24, 16, 12, 8};

/// Words wrap: the decoder uses only their low 16 or 24 bits.
using Words = std::vector<uint32_t>;

/// One channel of one compressed frame.
struct Block {
    uint8_t mode;
    Words header;
    Words values;
};

/// The signal behind `order` words of history, chosen so that its first residues are 0.
template <class Extrapolate>
Words WithHistory(const Words& signal, size_t order, Extrapolate before) {
    Words y(order);
    y.insert(y.end(), signal.begin(), signal.end());
    // A signal shorter than the order is padded with its last word so that the extrapolation has
    // words to read; the padding is cut off again below.
    y.resize(std::max(y.size(), 2 * order), signal.back());
    // Runs backwards because each history word is computed from the words after it.
    for (size_t i = order; i-- > 0;) y[i] = before(&y[i + 1]);
    y.resize(order + signal.size());
    return y;
}

Block SecondOrder(const Words& signal) {
    const Words y = WithHistory(signal, 2, [](const uint32_t* p) { return 2 * p[0] - p[1]; });
    // For the signal 10, 13, 17 the history is 4, 7, the header 7, -3 and the residues 0, 0, 1.
    Block block{1, {y[1], y[0] - y[1]}, {}};
    for (size_t n = 2; n < y.size(); ++n) block.values.push_back(y[n] - 2 * y[n - 1] + y[n - 2]);
    return block;
}

Block ThirdOrder(uint8_t mode, const Words& signal) {
    const Words y =
        WithHistory(signal, 4, [](const uint32_t* p) { return 2 * p[0] - 2 * p[2] + p[3]; });
    // Differences are taken as earlier minus later, and d2 spans two frames, so the residue
    // expands to y[n-4] - 2y[n-3] + 2y[n-1] - y[n]. The extrapolation above solves this for y[n-4]
    // with the residue at 0.
    const auto d2 = [&](size_t n) { return y[n - 2] - y[n]; };
    const auto d3 = [&](size_t n) { return d2(n - 1) - d2(n); };
    Block block{mode, {y[3], y[2], d2(3), d3(3)}, {}};
    for (size_t n = 4; n < y.size(); ++n) block.values.push_back(d3(n - 1) - d3(n));
    return block;
}

/// None when a residue is too wide for the mode.
std::optional<Block> Encode(uint8_t mode, const Words& signal, int width) {
    const int bits = kBitsOfMode.at(mode);
    if ((mode >= 2) != (width == 24)) return std::nullopt;
    if (bits == width) return Block{mode, {}, signal};
    Block block = mode == 1 ? SecondOrder(signal) : ThirdOrder(mode, signal);
    // Compares modulo the wave's width: at 8 bits -128 fits, but 128 would come back as -128.
    const auto fits = [&](uint32_t v) { return SignExtend(v, width) == SignExtend(v, bits); };
    if (!std::ranges::all_of(block.values, fits)) return std::nullopt;
    return block;
}

Block EncodeChannel(const Wave& wave, size_t blockNumber, const Words& signal) {
    std::vector<uint8_t> candidates = {5, 4, 3, 2, 1, 0};
    // The block number runs on across channels and frames: in stereo, three modes give 0 and 1 to
    // the first frame, 2 and 0 to the second.
    if (!wave.modes.empty()) candidates = {wave.modes[blockNumber % wave.modes.size()]};
    for (const uint8_t mode : candidates) {
        if (auto block = Encode(mode, signal, wave.bits)) return std::move(*block);
    }
    throw std::invalid_argument("The signal does not fit the compression mode");
}

void Append(std::string& out, uint32_t value, int bits) {
    for (int shift = 0; shift < bits; shift += 8) out += static_cast<char>(value >> shift);
}

void Append12BitPairs(std::string& out, const Words& values, bool endsTheFrame) {
    for (size_t i = 0; i < values.size(); i += 2) {
        const bool alone = i + 1 == values.size();
        // The first value takes the low 12 bits: 0xABC and 0x123 become 0x123ABC, stored as BC 3A
        // 12.
        const uint32_t pair = (values[i] & 0xFFF) | (alone ? 0 : values[i + 1] << 12);
        // A padded pair at the very end would count as one sample frame more.
        Append(out, pair, alone && endsTheFrame ? 16 : 24);
    }
}

void AppendFrame(std::string& out, const std::vector<Block>& blocks, int width) {
    for (const Block& block : blocks) Append(out, block.mode, 8);
    for (const Block& block : blocks) {
        for (const uint32_t word : block.header) Append(out, word, width);
    }
    if (width == 16) {
        // 16-bit blocks interleave their channels value by value, even when their modes differ in
        // width; 24-bit blocks follow one another whole.
        for (size_t i = 0; i < blocks[0].values.size(); ++i) {
            for (const Block& block : blocks) Append(out, block.values[i], kBitsOfMode[block.mode]);
        }
        return;
    }
    for (const Block& block : blocks) {
        if (const int bits = kBitsOfMode[block.mode]; bits == 12) {
            Append12BitPairs(out, block.values, &block == &blocks.back());
        } else {
            for (const uint32_t value : block.values) Append(out, value, bits);
        }
    }
}

}  // namespace

std::string Compress(const Wave& wave) {
    const uint32_t framesPerBlock = wave.bits == 24 ? 256 : 2048;
    std::string out;
    size_t blockNumber = 0;
    for (uint32_t first = 0; first < wave.frames; first += framesPerBlock) {
        std::vector<Block> blocks;
        for (int channel = 0; channel < wave.channels; ++channel) {
            Words signal(std::min(framesPerBlock, wave.frames - first));
            for (uint32_t i = 0; i < signal.size(); ++i) {
                signal[i] = wave.At(first + i, channel) >> wave.truncatedBits;
            }
            blocks.push_back(EncodeChannel(wave, blockNumber++, signal));
        }
        AppendFrame(out, blocks, wave.bits);
    }
    return out;
}

std::string CompressionHeader(const Wave& wave) {
    constexpr uint32_t kVersion = 3;
    std::string out;
    Append(out, kVersion, 32);
    // Zero-fills up to the offset of the truncated bits, which depends on the channel count.
    out.resize(wave.channels == 2 ? 84 : 64);
    Append(out, wave.truncatedBits, 32);
    return out;
}

}  // namespace Varnox::test
