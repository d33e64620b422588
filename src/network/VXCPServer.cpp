/*
 * Runs the server thread: it listens on a TCP socket, accepts clients and runs the command lines
 * they send. Each turn polls the event handler, waits for the sockets, serves every connection
 * once and then accepts at most one new client. The list of connections and the list of watched
 * descriptors run in parallel, which the loop in ServeOneTurn relies on. A pipe wakes the thread
 * when it has to stop.
 */
#include "network/VXCPServer.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "common/Console.h"
#include "network/vxcpparser.h"

namespace Varnox {

namespace {

using Clock = std::chrono::steady_clock;

/// The longest that a change which has to be polled for goes unreported.
constexpr int kPollMilliseconds = 100;
/// After a failure that would only repeat itself at once.
constexpr std::chrono::microseconds kBackOff = std::chrono::milliseconds(100);
constexpr int kBindRetrySeconds = 180;
constexpr size_t kMaxConnections = 1000;

void SwitchOn(const Descriptor& socket, int level, int option) {
    const int on = 1;
    setsockopt(socket.Number(), level, option, &on, sizeof on);
}

[[noreturn]] void EndProcess(const char* message) {
    PrintError("%s\n", message);
    std::exit(EXIT_FAILURE);
}

}  // namespace

// The sampler must not be null. Address and port are stored as given, so they must be in network
// byte order already.
VXCPServer::VXCPServer(Sampler* sampler, uint32_t address, uint16_t port)
    : Thread(true, false, 0, -4),
      eventHandler(*sampler, notifier),
      handler(*sampler, notifier, eventHandler) {
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = address;
    socketAddress.sin_port = port;

    // Without the pipe a stop merely takes until the end of the current wait.
    if (int ends[2]; pipe(ends) == 0) {
        wakeUpReader = Descriptor(ends[0]);
        wakeUpWriter = Descriptor(ends[1]);
        // Neither end may block: a full pipe must not hold up the stopping thread, nor an empty
        // one the server.
        wakeUpReader.MakeNonBlocking();
        wakeUpWriter.MakeNonBlocking();
    }
}

VXCPServer::~VXCPServer() {
    // The thread has to end first, because it works on the same connections that are closed below.
    StopThread();
    RemoveListeners();
    while (!connections.empty()) CloseConnection(connections.begin());
}

int VXCPServer::WaitUntilInitialized(long seconds, long nanoseconds) {
    return initialized.WaitAndUnlockIf(false, seconds, nanoseconds);
}

void VXCPServer::RemoveListeners() {
    eventHandler.RemoveListeners();
}

int VXCPServer::SignalStopThread() {
    const int result = Thread::SignalStopThread();
    // Written after the request, so that the woken thread finds it. The result does not matter: a
    // full pipe wakes the thread as well.
    [[maybe_unused]] const ssize_t written = write(wakeUpWriter.Number(), "", 1);
    return result;
}

int VXCPServer::Main() {
    // A thread that is started again keeps its listening socket. Listen returns false only when
    // the pause between attempts is cut short.
    if (!listenSocket && !Listen()) return 0;
    eventHandler.AddListeners();
    initialized.Set(true);

    while (!StopRequested()) {
        try {
            ServeOneTurn();
        } catch (const std::exception& error) {
            PrintError("VXCPServer: %s\n", error.what());
            Sleep(kBackOff.count());
        }
    }
    return 0;
}

bool VXCPServer::Listen() {
    Descriptor candidate(socket(AF_INET, SOCK_STREAM, 0));
    if (!candidate || !candidate.MakeNonBlocking())
        EndProcess("VXCPServer: Could not create server socket.");
    SwitchOn(candidate, SOL_SOCKET, SO_REUSEADDR);
    if (!Bind(candidate)) return false;

    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    getsockname(candidate.Number(), reinterpret_cast<sockaddr*>(&bound), &size);
    // Asks the system for the port, since a requested port of 0 lets it choose one.
    boundPort = ntohs(bound.sin_port);
    listenSocket = std::move(candidate);
    return true;
}

bool VXCPServer::Bind(const Descriptor& socket) {
    // Two processes that reuse the address can both bind it; the loser learns so from listen.
    bool bound = false;
    const auto attempt = [&] {
        const auto* address = reinterpret_cast<const sockaddr*>(&socketAddress);
        // A socket can be bound only once, so after a success further attempts repeat just the
        // listen.
        bound = bound || bind(socket.Number(), address, sizeof socketAddress) == 0;
        return bound && listen(socket.Number(), SOMAXCONN) == 0;
    };
    if (attempt()) return true;

    PrintError("VXCPServer: Could not bind server socket, retrying for %d seconds...",
               kBindRetrySeconds);
    for (int pauses = 0; !attempt(); ++pauses) {
        if (pauses > kBindRetrySeconds) EndProcess("gave up!");
        // Sleep counts in microseconds, so this is one second.
        if (!Sleep(1'000'000)) return false;
    }
    return true;
}

void VXCPServer::ServeOneTurn() {
    eventHandler.Poll();
    if (!WaitForSockets()) return;

    // With two connections, entries 0 and 1 are theirs, 2 is the listening socket and 3 the pipe.
    // The iterator advances even when a connection is erased, so it ends on the listening socket.
    // Accepting waits until then, as a new connection has no entry yet.
    auto socket = watched.begin();
    for (auto connection = connections.begin(); connection != connections.end(); ++socket) {
        if (StopRequested()) return;
        // Called even for a socket that is not ready, since a complete line may be left over from
        // an earlier read.
        Serve(*connection, socket->revents != 0);
        connection = connection->IsFinished() ? CloseConnection(connection) : std::next(connection);
    }
    if (socket->revents != 0) Accept();
}

bool VXCPServer::WaitForSockets() {
    int timeout = kPollMilliseconds;
    watched.clear();
    for (Connection& connection : connections) {
        const bool hasOutput = connection.HasOutput();
        // While output is pending, only room for writing is awaited; new input stays in the
        // socket.
        watched.push_back({connection.socket, static_cast<short>(hasOutput ? POLLOUT : POLLIN), 0});
        // Input already read no longer wakes poll, so waiting would delay it by up to 100 ms.
        if (!hasOutput && connection.HasInput()) timeout = 0;
    }
    // poll ignores a negative descriptor and reports nothing for it. The entry stays in place to
    // keep the positions intact.
    watched.push_back({Clock::now() < acceptingResumes ? -1 : listenSocket.Number(), POLLIN, 0});
    watched.push_back({wakeUpReader.Number(), POLLIN, 0});

    if (poll(watched.data(), watched.size(), timeout) < 0) {
        // After a signal the results are not usable, so the turn is given up and the next one
        // starts afresh.
        if (errno == EINTR) return false;
        throw Exception("Socket select error.");
    }
    if (watched.back().revents == 0) return true;
    // Taken out, since a stopped thread can be started again.
    char byte;
    [[maybe_unused]] const ssize_t taken = read(wakeUpReader.Number(), &byte, 1);
    return false;
}

void VXCPServer::Serve(Connection& connection, bool ready) {
    // A client that does not take its answers gets no more of them.
    if (!connection.Flush()) return;
    if (ready) connection.Receive();
    // One line in each turn, so that a client sending many cannot keep the others waiting.
    const auto line = connection.NextLine();
    if (!line) return;
    notifier.SendVXCPNotify(VXCPEvent::MISCELLANEOUS, "Received '" + String(*line) + "' on socket",
                            connection.socket);
    if (!RunLine(handler, connection, *line)) connection.EndInput();
}

void VXCPServer::Accept() {
    Descriptor socket(accept(listenSocket.Number(), nullptr, nullptr));
    if (!socket) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        // An aborted connection concerns one client only. Other failures may persist with the
        // client still queued, and poll would then return at once again and again.
        if (errno != ECONNABORTED) acceptingResumes = Clock::now() + kBackOff;
        PrintError("VXCPServer: Client connection failed.\n");
        return;
    }
    if (connections.size() >= kMaxConnections) return;
    if (!socket.MakeNonBlocking()) {
        PrintError("VXCPServer: F_SETFL O_NONBLOCK failed.\n");
        return;
    }
    // Otherwise a line that follows another waits for the peer's delayed acknowledgement.
    SwitchOn(socket, IPPROTO_TCP, TCP_NODELAY);
    Announce("established", connections.emplace_back(std::move(socket)));
}

VXCPServer::Connections::iterator VXCPServer::CloseConnection(Connections::iterator connection) {
    // Announced while the client is still subscribed, so it can be told too. Unsubscribing must
    // precede the erase, because Notifier holds a plain pointer to the client.
    Announce("terminated", *connection);
    notifier.UnsubscribeFromAll(*connection);
    return connections.erase(connection);
}

void VXCPServer::Announce(const String& change, const Connection& connection) {
    const String text = "Client connection " + change + " on socket";
    Print("VXCPServer: %s:%d.\n", text.c_str(), connection.socket);
    notifier.SendVXCPNotify(VXCPEvent::MISCELLANEOUS, text, connection.socket);
}

}  // namespace Varnox
