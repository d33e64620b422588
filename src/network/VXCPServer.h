#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <vector>

#include "common/Condition.h"
#include "common/Thread.h"
#include "network/Connection.h"
#include "network/Descriptor.h"
#include "network/EventHandler.h"
#include "network/Notifier.h"
#include "network/VXCPHandler.h"

namespace Varnox {

class Sampler;

/// The thread through which front-ends control a sampler over TCP. It runs every command, taking
/// one line from each client in turn, and never waits for any one of them.
///
/// `StartThread` opens the port. Do not hold the control lock while waiting for the server to
/// start or stop, or while calling `RemoveListeners`.
class VXCPServer : public Thread {
public:
    /// Address and port are in network byte order. With port 0 the system picks a free one.
    VXCPServer(Sampler* sampler, uint32_t address, uint16_t port);

    /// Stops the thread and closes every connection.
    ~VXCPServer() override;

    /// Returns 0 once the server listens and watches the sampler, or something else after the
    /// time-out; 0 and 0 mean none. A busy port is tried for three minutes, then the process ends.
    int WaitUntilInitialized(long seconds = 0, long nanoseconds = 0);

    /// The port being listened on, in host byte order; 0 until initialized.
    uint16_t Port() const { return boundPort; }

    /// Lets go of the sampler, which may then be deleted before the server. Stop the thread first.
    void RemoveListeners();

    int SignalStopThread() override;

protected:
    int Main() override;

private:
    using Connections = std::list<Connection>;

    // False when the thread is stopped meanwhile.
    bool Listen();
    bool Bind(const Descriptor& socket);

    void ServeOneTurn();
    bool WaitForSockets();
    void Serve(Connection& connection, bool ready);
    void Accept();
    Connections::iterator CloseConnection(Connections::iterator connection);
    void Announce(const String& change, const Connection& connection);

    sockaddr_in socketAddress{};
    std::atomic<uint16_t> boundPort = 0;
    Condition initialized;
    Descriptor wakeUpReader, wakeUpWriter;

    Notifier notifier;
    EventHandler eventHandler;
    VXCPHandler handler;

    // The server thread's own.
    Descriptor listenSocket;
    Connections connections;
    std::vector<pollfd> watched;  ///< the connections in order, then the listener and the wake-up
    std::chrono::steady_clock::time_point acceptingResumes;
};

}  // namespace Varnox
