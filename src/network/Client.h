#pragma once

#include <cstdint>
#include <string_view>

namespace Varnox {

/// One front-end, as the commands and the notifications see it.
class Client {
public:
    explicit Client(int socket) : socket(socket) {}
    virtual ~Client() = default;

    /// Command thread. Announces a command: until its answer, output may be gathered.
    virtual void ExpectAnswer() {}

    /// Command thread. Never waits for the peer.
    virtual void AnswerClient(std::string_view text) = 0;

    /// Any thread. Never waits for the peer.
    virtual void Notify(std::string_view text, size_t copies) = 0;

    const int socket;   ///< names the client in MISCELLANEOUS notices
    bool echo = false;  ///< send each line back before its answer
    uint64_t line = 0;  ///< lines received so far
};

}  // namespace Varnox
