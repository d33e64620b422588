/*
 * Speaks the line-based control protocol over a blocking TCP socket. What arrives collects in one
 * buffer, from which ReadLine cuts complete lines; the rest waits for the next call. Ask sorts the
 * notifications that come before an answer into a queue, and NextNotification empties that queue
 * before it reads from the socket again.
 */
#include "support/ControlClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <sstream>
#include <system_error>

namespace Varnox::test {

namespace {

constexpr std::string_view kNotify = "NOTIFY:";
constexpr timeval kPatience{30, 0};

[[noreturn]] void Fail(const char* call) {
    throw std::system_error(errno, std::generic_category(), call);
}

bool IsField(const std::string& line) {
    // "CHANNELS: 2" is a field, but "OK[0]" is not, nor is "CHANNEL_COUNT:1", which lacks the
    // space.
    const size_t keyEnd = line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    return keyEnd != std::string::npos && line.compare(keyEnd, 2, ": ") == 0;
}

}  // namespace

ControlClient::ControlClient(uint16_t port, int receiveBuffer)
    : socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (!socket) Fail("socket");
    const int on = 1;
    setsockopt(Socket(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // When the time is up, recv or send returns -1 and Fail throws, so a silent server cannot hang
    // a test.
    setsockopt(Socket(), SOL_SOCKET, SO_RCVTIMEO, &kPatience, sizeof kPatience);
    setsockopt(Socket(), SOL_SOCKET, SO_SNDTIMEO, &kPatience, sizeof kPatience);
    if (receiveBuffer > 0) {
        // The buffer is set before connecting, because TCP settles the window scale during the
        // handshake.
        setsockopt(Socket(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(Socket(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Fail("connect");
}

std::string ControlClient::Ask(std::string_view command) {
    Send(std::string(command) + "\r\n");
    std::string answer = ReadLine();
    for (; answer.starts_with(kNotify); answer = ReadLine()) {
        notifications.push_back(answer.substr(kNotify.size()));
    }
    if (IsField(answer)) {
        // A first line that looks like a field means that a whole set follows, up to a line with
        // just a full stop. Other answers end with their first line.
        for (std::string line; (line = ReadLine()) != ".";) answer += '\n' + line;
    }
    return answer;
}

std::map<std::string, std::string> ControlClient::Fields(std::string_view command) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(Ask(command));
    for (std::string line; std::getline(lines, line);) {
        if (!IsField(line)) throw std::runtime_error("Not a set of fields: " + line);
        // Only the first colon separates, so a value may contain more of them.
        const size_t colon = line.find(':');
        fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return fields;
}

std::string ControlClient::NextNotification() {
    if (notifications.empty()) {
        const std::string line = ReadLine();
        if (!line.starts_with(kNotify)) throw std::runtime_error("Not a notification: " + line);
        return line.substr(kNotify.size());
    }
    std::string oldest = std::move(notifications.front());
    notifications.pop_front();
    return oldest;
}

void ControlClient::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The call may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error instead of a SIGPIPE that would end the process.
        const ssize_t count = send(Socket(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0) Fail("send");
        bytes.remove_prefix(count);
    }
}

std::string ControlClient::ReadLine() {
    size_t end;
    while ((end = received.find("\r\n")) == std::string::npos) {
        if (!Receive()) throw std::runtime_error("The server has closed the connection");
    }
    std::string line = received.substr(0, end);
    received.erase(0, end + 2);
    return line;
}

std::string ControlClient::ReadToEnd() {
    while (Receive()) continue;
    return std::exchange(received, {});
}

bool ControlClient::Receive() {
    char block[4096];
    const ssize_t count = recv(Socket(), block, sizeof block, 0);
    // A reset counts as the end of the connection, just like a count of zero. TCP may send one
    // when the server closes with unread input.
    if (count < 0 && errno != ECONNRESET) Fail("recv");
    if (count > 0) received.append(block, count);
    return count > 0;
}

}  // namespace Varnox::test
