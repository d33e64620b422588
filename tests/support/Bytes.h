#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace Varnox::test {

/// Builds RIFF files by hand, without the file library:
///
///     Bytes().Chunk("colh", Bytes().U32(1)).List("INFO", Bytes().Chunk("INAM", "x")).Riff("DLS ")
///
/// The byte order applies to the words and size fields that this object appends itself.
class Bytes {
public:
    explicit Bytes(std::endian order = std::endian::little) : order(order) {}

    // Each appends any number of words.
    Bytes& U8(auto... values) { return (Word(values, 1), ...); }
    Bytes& U16(auto... values) { return (Word(values, 2), ...); }
    Bytes& U24(auto... values) { return (Word(values, 3), ...); }
    Bytes& U32(auto... values) { return (Word(values, 4), ...); }

    Bytes& Raw(std::string_view more);
    Bytes& Zeros(size_t count);
    /// Fills with zeros up to a total of `size` bytes.
    Bytes& PadTo(size_t size);

    /// Header, body and pad byte.
    Bytes& Chunk(std::string_view id, std::string_view body);
    Bytes& List(std::string_view type, std::string_view chunks = {});
    /// A whole file with the bytes so far as its chunks: RIFX if the order is big-endian.
    std::string Riff(std::string_view type) const;

    const std::string& Str() const { return bytes; }
    operator std::string_view() const { return bytes; }

private:
    Bytes& Word(uint64_t value, int size);

    std::endian order;
    std::string bytes;
};

}  // namespace Varnox::test
