#pragma once

#include <cstdint>

namespace host {

/// A channel message. A data byte that it does not have is 0.
struct MidiMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    bool operator==(const MidiMessage&) const = default;
};

constexpr uint8_t kFirstSystemStatus = 0xF0;

/// Of a channel message's status: the MIDI channel, 0 to 15.
constexpr uint8_t ChannelOf(uint8_t status) {
    return status & 0x0F;
}

/// Of a channel message's status: what kind of message it is, on channel 0.
constexpr uint8_t KindOf(uint8_t status) {
    return status & 0xF0;
}

constexpr bool IsStatusByte(uint8_t byte) {
    return byte >= 0x80;
}

/// Program change and channel pressure have one, the other channel messages two.
constexpr int DataBytesOf(uint8_t status) {
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

}  // namespace host
