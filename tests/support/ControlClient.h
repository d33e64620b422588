#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "network/Descriptor.h"

namespace Varnox::test {

/// A front-end on 127.0.0.1. Every call throws std::runtime_error when the connection fails or
/// the server keeps it waiting for half a minute.
class ControlClient {
public:
    /// A small `receiveBuffer` soon makes the server's sends fall short.
    explicit ControlClient(uint16_t port, int receiveBuffer = 0);

    /// Sends a command and returns its answer without the last line end: "OK[0]", "0.35", or the
    /// lines of a set joined by "\n", without the full stop. Notifications are put aside.
    std::string Ask(std::string_view command);

    /// The set that a command answers, by key. Throws if it answers anything else.
    std::map<std::string, std::string> Fields(std::string_view command);

    /// The oldest notification not yet taken, as in "CHANNEL_COUNT:1". Waits for one.
    std::string NextNotification();

    /// The bytes as they are.
    void Send(std::string_view bytes);

    /// The next line of any kind, without its CR and LF.
    std::string ReadLine();

    /// All that arrives until the server closes the connection.
    std::string ReadToEnd();

    int Socket() const { return socket.Number(); }

private:
    bool Receive();

    Descriptor socket;
    std::string received;
    std::deque<std::string> notifications;
};

}  // namespace Varnox::test
