#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "common/Mutex.h"
#include "common/global.h"
#include "network/Client.h"
#include "network/Descriptor.h"

namespace Varnox {

/// A client on a non-blocking socket. What it holds in either direction is bounded, and nothing
/// here waits for the peer. Server thread only, but for `Notify`.
class Connection final : public Client {
public:
    explicit Connection(Descriptor socket);
    ~Connection() override;

    /// Reads one block, unless the last one still has bytes in it.
    void Receive();

    /// The next complete line without its carriage returns, cut one byte past the longest allowed.
    /// Valid until the next call.
    std::optional<std::string_view> NextLine();

    /// Whatever else the peer has sent is ignored.
    void EndInput();

    bool HasInput() const { return !unread.empty(); }

    void ExpectAnswer() override;
    void AnswerClient(std::string_view text) override;
    void Notify(std::string_view text, size_t copies) override;

    /// Sends as much as the socket takes. True if nothing is left.
    bool Flush();

    bool HasOutput();

    /// All its lines have run and been answered, or it has fallen too far behind in reading.
    bool IsFinished();

private:
    static constexpr size_t kBlockBytes = 4096;

    void Send();
    void DiscardOutput();

    const Descriptor descriptor;

    std::array<char, kBlockBytes> block;
    std::string_view unread;  ///< of `block`
    String text;              ///< the line so far
    bool textComplete = false;
    bool inputEnded = false;

    Mutex NotifyMutex;       ///< guards what follows
    String output;           ///< answers and notifications, in order
    size_t answerEnd = 0;    ///< all of `output` from here on is notifications
    bool gathering = false;  ///< a command's notifications share a segment with its answer
    bool peerGone = false;   ///< output is dropped, but the lines it left behind still run
    bool overrun = false;
};

}  // namespace Varnox
