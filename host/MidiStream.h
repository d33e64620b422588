#pragma once

#include <optional>

#include "MidiMessage.h"

namespace host {

/// Finds the channel messages in the bytes of a MIDI cable, and skips all else.
class MidiStream {
public:
    /// The message that this byte completes, if any.
    std::optional<MidiMessage> Feed(uint8_t byte) {
        // Clock and the like may come in the middle of any message.
        constexpr uint8_t kFirstRealTimeStatus = 0xF8;
        if (byte >= kFirstRealTimeStatus) return std::nullopt;

        if (IsStatusByte(byte)) {
            message = {.status = byte};
            dataBytes = 0;
            return std::nullopt;
        }
        if (message.status >= kFirstSystemStatus) return std::nullopt;

        (dataBytes++ == 0 ? message.data1 : message.data2) = byte;
        if (dataBytes < DataBytesOf(message.status)) return std::nullopt;
        dataBytes = 0;  // the status runs on
        return message;
    }

private:
    MidiMessage message{.status = kFirstSystemStatus};
    int dataBytes = 0;
};

}  // namespace host
