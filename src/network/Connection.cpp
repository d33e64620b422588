/*
 * Moves bytes between one client's socket and two bounded stores. Receive fills a block, which
 * NextLine cuts into lines; answers and notifications queue in one string, which Send shortens by
 * whatever the socket takes and Flush retries. ExpectAnswer and AnswerClient bracket a command, so
 * that its notifications can leave together with its answer.
 */
#include "network/Connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "network/vxcpparser.h"

namespace Varnox {

namespace {

constexpr size_t kMaxUnsentNotificationBytes = 1 << 20;
constexpr size_t kMaxGatheredBytes = 16 << 10;
constexpr int kMaxDrainedBlocks = 16;

bool ShouldTryLater() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

Connection::Connection(Descriptor socket)
    : Client(socket.Number()), descriptor(std::move(socket)) {}

Connection::~Connection() {
    // Closing a socket with unread input resets it, which can cost the peer its last answers.
    for (int i = 0; i < kMaxDrainedBlocks; ++i) {
        // At most 16 blocks of 4096 bytes, 64 KiB, so a peer that keeps sending cannot hold up the
        // destructor.
        if (recv(socket, block.data(), block.size(), 0) <= 0) break;
    }
}

void Connection::Receive() {
    // The unread view points into the block, so reading again before it is used up would overwrite
    // lines not yet taken.
    if (inputEnded || HasInput()) return;
    const ssize_t count = recv(socket, block.data(), block.size(), 0);
    if (count > 0) {
        unread = {block.data(), static_cast<size_t>(count)};
    } else if (count == 0 || !ShouldTryLater()) {
        EndInput();
    }
}

std::optional<std::string_view> Connection::NextLine() {
    // The last line was handed out as a view of this string, so it is cleared only now. An
    // unfinished line stays and grows with the next block.
    if (std::exchange(textComplete, false)) text.clear();
    while (!unread.empty()) {
        const char byte = unread.front();
        unread.remove_prefix(1);
        if (byte == '\n') {
            textComplete = true;
            return text;
        }
        if (byte != '\r' && text.size() <= kMaxLineBytes) text += byte;
    }
    return std::nullopt;
}

void Connection::EndInput() {
    inputEnded = true;
    unread = {};
}

void Connection::ExpectAnswer() {
    LockGuard guard(NotifyMutex);
    gathering = true;
}

void Connection::AnswerClient(std::string_view answer) {
    LockGuard guard(NotifyMutex);
    gathering = false;
    if (peerGone) return;
    output += answer;
    answerEnd = output.size();
    Send();
}

void Connection::Notify(std::string_view notification, size_t copies) {
    LockGuard guard(NotifyMutex);
    if (peerGone) return;
    // Only what follows the last answer counts. With 1048000 such bytes waiting, two copies of 300
    // make 1048600, over the limit of 1048576, and the client is given up.
    if (output.size() - answerEnd + copies * notification.size() > kMaxUnsentNotificationBytes) {
        overrun = true;
        DiscardOutput();
        return;
    }
    while (copies-- > 0) output += notification;
    if (!gathering || output.size() > kMaxGatheredBytes) Send();
}

bool Connection::Flush() {
    LockGuard guard(NotifyMutex);
    Send();
    return output.empty();
}

bool Connection::HasOutput() {
    LockGuard guard(NotifyMutex);
    return !output.empty();
}

bool Connection::IsFinished() {
    LockGuard guard(NotifyMutex);
    return overrun || (inputEnded && output.empty());
}

void Connection::Send() {
    if (output.empty()) return;
    const ssize_t count = send(socket, output.data(), output.size(), MSG_NOSIGNAL);
    if (count >= 0) {
        output.erase(0, count);
        // What was sent may reach past the last answer: with answerEnd 100 and 150 bytes sent it
        // becomes 0 instead of wrapping around.
        answerEnd -= std::min<size_t>(answerEnd, count);
    } else if (!ShouldTryLater()) {
        DiscardOutput();
    }
}

void Connection::DiscardOutput() {
    peerGone = true;
    output.clear();
    answerEnd = 0;
}

}  // namespace Varnox
