/*
 * Computes the checksum a byte at a time through a table built at compile time; the caller holds
 * the running sum between pieces.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// The standard CRC-32: reset, calculate over any number of pieces, encode.
namespace gig {

constexpr std::array<uint32_t, 256> __initCRCTable() {
    constexpr uint32_t kReflectedPolynomial = 0xEDB88320;
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kReflectedPolynomial : 0);
        table[byte] = crc;
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> __CRCTable = __initCRCTable();

constexpr void __resetCRC(uint32_t& crc) {
    crc = 0xFFFFFFFF;
}

constexpr void __calculateCRC(const uint8_t* bytes, size_t length, uint32_t& crc) {
    uint32_t sum = crc;
    // One lookup replaces eight single-bit steps: the entry is what the low byte leaves behind
    // after them.
    for (size_t i = 0; i < length; ++i) sum = __CRCTable[(sum ^ bytes[i]) & 0xFF] ^ (sum >> 8);
    crc = sum;
}

// Leaves the running sum unchanged, so more pieces may still follow.
constexpr uint32_t __encodeCRC(uint32_t crc) {
    return ~crc;
}

}  // namespace gig
