// Round trips to the control server, against those to a thread that only echoes.

#include <benchmark/benchmark.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "Measure.h"
#include "Sampler.h"
#include "network/VXCPServer.h"
#include "support/ControlClient.h"
#include "support/FakeEngine.h"

namespace Varnox::bench {
namespace {

using test::ControlClient;

constexpr int kBurst = 100;

/// Sends back whatever its one client sends, with one blocking read and one write for each trip.
class EchoServer {
public:
    // The port in the zeroed address is 0, so the system picks a free one, and getsockname writes
    // it back for Port(). The socket listens before the constructor returns, so a client may
    // connect before the thread gets to accept.
    EchoServer() {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        if (bind(listener.Number(), generic, size) != 0 || listen(listener.Number(), 1) != 0 ||
            getsockname(listener.Number(), generic, &size) != 0) {
            throw Exception("Cannot listen");
        }
        thread =
            std::jthread([this] { Echo(Descriptor(accept(listener.Number(), nullptr, nullptr))); });
    }

    uint16_t Port() const { return ntohs(address.sin_port); }

private:
    static void Echo(const Descriptor& peer) {
        const int on = 1;
        // Without this, small replies could be held back until earlier ones are acknowledged,
        // which would slow the yardstick.
        setsockopt(peer.Number(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char block[4096];
        // The loop, and with it the thread, ends when the client closes its connection or an error
        // occurs.
        for (ssize_t count; (count = recv(peer.Number(), block, sizeof block, 0)) > 0;) {
            send(peer.Number(), block, count, MSG_NOSIGNAL);
        }
    }

    sockaddr_in address{};
    const Descriptor listener{socket(AF_INET, SOCK_STREAM, 0)};
    // Declared last so that it is destroyed, and thereby joined, before the listener closes.
    std::jthread thread;
};

// Each trip waits for all its answers before the next begins, so this measures latency and not
// throughput: 100 trips in 20 ms give 5000. The wall clock is used because the work happens on
// another thread.
double TripsPerSecond(ControlClient& client, const char* line, int linesBack) {
    const auto start = std::chrono::steady_clock::now();
    for (int trip = 0; trip < kBurst; ++trip) {
        client.Send(line);
        for (int i = 0; i < linesBack; ++i) client.ReadLine();
    }
    return kBurst / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ControlRoundTrip(benchmark::State& state, const char* line, int linesBack) {
    const QuietConsole quiet;
    test::RegisterFakeEngine();
    Sampler sampler;
    VXCPServer server(&sampler, htonl(INADDR_LOOPBACK), 0);
    server.StartThread();
    server.WaitUntilInitialized();
    ControlClient client(server.Port());
    // From here on a change of volume brings a notification besides its answer, which is why SET
    // VOLUME expects two lines.
    client.Ask("SUBSCRIBE GLOBAL_INFO");
    // The server looks at every channel between two commands.
    for (int channel = 0; channel < 16; ++channel) {
        client.Ask("ADD CHANNEL");
        client.Ask("LOAD ENGINE FAKE " + ToString(channel));
    }
    const EchoServer echo;
    // Must be declared after the echo server: it is then destroyed first, and its closing lets the
    // server's thread finish.
    ControlClient echoClient(echo.Port());

    // Both sides return rates and not costs, so here a higher ratio is better for the sampler.
    CompareSideBySide(state, {"trips/s", [&] { return TripsPerSecond(client, line, linesBack); }},
                      {"echo", [&] { return TripsPerSecond(echoClient, line, 1); }});
}

BENCHMARK_CAPTURE(ControlRoundTrip, GetVolume, "GET VOLUME\r\n", 1)->UseRealTime();
BENCHMARK_CAPTURE(ControlRoundTrip, SetVolumeAndNotify, "SET VOLUME 0.35\r\n", 2)->UseRealTime();

}  // namespace
}  // namespace Varnox::bench
