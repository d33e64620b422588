/*
 * Appends to one string and returns the object, so that calls chain; nested parts are built as
 * separate objects and copied in as raw bytes.
 */
#include "support/Bytes.h"

#include <stdexcept>

namespace Varnox::test {

Bytes& Bytes::Raw(std::string_view more) {
    bytes += more;
    return *this;
}

Bytes& Bytes::Zeros(size_t count) {
    bytes.append(count, '\0');
    return *this;
}

Bytes& Bytes::PadTo(size_t size) {
    // Without the check the unsigned difference would wrap around to a huge count.
    if (size < bytes.size()) throw std::logic_error("Already longer than the size to pad to");
    return Zeros(size - bytes.size());
}

Bytes& Bytes::Chunk(std::string_view id, std::string_view body) {
    // The size leaves out the pad byte: a body "abc" states 3 but takes up 4 bytes after the
    // header.
    return Raw(id).U32(body.size()).Raw(body).Zeros(body.size() % 2);
}

Bytes& Bytes::List(std::string_view type, std::string_view chunks) {
    return Chunk("LIST", Bytes().Raw(type).Raw(chunks));
}

std::string Bytes::Riff(std::string_view type) const {
    const char* id = order == std::endian::big ? "RIFX" : "RIFF";
    return Bytes(order).Chunk(id, Bytes().Raw(type).Raw(bytes)).Str();
}

Bytes& Bytes::Word(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        // For 0x0102 in two bytes, big-endian takes byte 1 first and gives 01 02.
        const int byte = order == std::endian::big ? size - 1 - i : i;
        bytes += static_cast<char>(value >> (8 * byte));
    }
    return *this;
}

}  // namespace Varnox::test
