/*
 * Talks to the sampler over a loopback TCP connection, in commands and answers that are lines
 * ending in CR LF. `Ask` sends one command, and the shape of the first line of the answer decides
 * whether more lines follow. `ReadLine` cuts lines out of `received`, which keeps the bytes beyond
 * the current line for the next call, so answers must be read to their end, in order.
 */
#include "ControlConnection.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <string_view>

#include "Failure.h"
#include "HeldErrors.h"

namespace host {
namespace {

constexpr uint16_t kPort = 8888;

std::string PortName() {
    return "the sampler's control port " + std::to_string(kPort);
}

int NewSocket() {
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

/// Calls `bind` or `connect` for the control port at `address`.
int Attach(int (*how)(int, const sockaddr*, socklen_t), int descriptor, in_addr_t address) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(kPort);
    endpoint.sin_addr.s_addr = htonl(address);
    return how(descriptor, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint);
}

/// An answer of several lines is made of "NAME: value" fields and ends with a lone full stop.
bool IsField(const std::string& line) {
    // "NAME: x" is a field, as the capitals stop at 4, where ": " stands. "OK" is none: with
    // nothing but name characters the search finds no end.
    const size_t nameEnd = line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    return nameEnd != std::string::npos && line.compare(nameEnd, 2, ": ") == 0;
}

}  // namespace

void ControlConnection::RequireFreePort() {
    const Descriptor probe(NewSocket());
    const int yes = 1;
    // Without this, old connections still in TIME_WAIT would make a free port look taken. The
    // probe closes on return, which frees the port again.
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (Attach(bind, probe, INADDR_ANY) != 0) throw SystemFailure("use", PortName());
}

ControlConnection::ControlConnection() : connection(NewSocket()) {
    if (Attach(connect, connection, INADDR_LOOPBACK) != 0) throw SystemFailure("reach", PortName());
}

std::string ControlConnection::ErrorMessage(const std::string& answer) {
    constexpr std::string_view kError = "ERR:";
    if (!answer.starts_with(kError)) return answer;
    // For "ERR:5:Text" the search starts at 4, finds the colon at 5 and leaves "Text". Without a
    // second colon, `npos + 1` wraps to 0 and the whole answer is returned.
    return answer.substr(answer.find(':', kError.size()) + 1);
}

std::string ControlConnection::Ask(const std::string& command) {
    HeldErrors echo;
    const std::string request = command + "\r\n";
    if (send(connection, request.data(), request.size(), MSG_NOSIGNAL) != std::ssize(request))
        throw SystemFailure("write to", PortName());

    // A script may have subscribed to events or switched the echo on.
    std::string answer = ReadLine();
    while (answer.starts_with("NOTIFY:") || answer == command) answer = ReadLine();
    if (answer.starts_with("ERR:")) {
        echo.Drop(ErrorMessage(answer));
        throw Failure(answer);
    }

    // The full stop is read but not added; left in `received`, it would pass for the next
    // command's answer.
    if (IsField(answer))
        for (std::string line; (line = ReadLine()) != ".";) answer += '\n' + line;
    return answer;
}

std::string ControlConnection::ReadLine() {
    size_t end = 0;
    while ((end = received.find("\r\n")) == std::string::npos) {
        char block[4096];
        const ssize_t count = recv(connection, block, sizeof block, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throw Failure("the sampler has closed the connection");
        received.append(block, count);
    }
    std::string line = received.substr(0, end);
    received.erase(0, end + 2);
    return line;
}

std::string ControlConnection::Quote(const std::string& path) {
    std::string quoted = "'";
    // Unsigned, since a negative `char` is undefined for `isalnum` and would print as more than
    // two hex digits. A space becomes \x20 and a quote \x27, so no byte of the path can end the
    // quoted text.
    for (const unsigned char byte : path) {
        const bool plain = std::isalnum(byte) || byte == '/' || byte == '.' || byte == '-';
        char text[sizeof "\\xff"];
        std::snprintf(text, sizeof text, plain ? "%c" : "\\x%02x", byte);
        quoted += text;
    }
    return quoted + "'";
}

}  // namespace host
