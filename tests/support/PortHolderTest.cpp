#include "support/PortHolder.h"

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network/Descriptor.h"

namespace Varnox::test {
namespace {

using testing::StartsWith;

/// A socket of this process, on a port that was free. It listens on it if `listens`.
struct BoundSocket {
    explicit BoundSocket(bool listens) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(bind(socket.Number(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t size = sizeof address;
        getsockname(socket.Number(), reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        if (listens) {
            EXPECT_EQ(listen(socket.Number(), 1), 0);
        }
    }

    Descriptor socket{::socket(AF_INET, SOCK_STREAM, 0)};
    uint16_t port = 0;
};

TEST(PortHolder, NamesTheProcessThatListensAndNothingWhenThePortIsFree) {
    const BoundSocket listening(true);
    const std::string holder = PortHolder(listening.port);
    EXPECT_THAT(holder, StartsWith("Port " + std::to_string(listening.port) +
                                   " is taken by process " + std::to_string(getpid()) + " ("));
    EXPECT_THAT(holder, testing::HasSubstr("support_test"));

    // Bound without listening, it is taken all the same, though by no listener to name.
    const BoundSocket bound(false);
    EXPECT_EQ(PortHolder(bound.port), "Port " + std::to_string(bound.port) + " is taken");

    uint16_t freed = 0;
    {
        const BoundSocket closed(true);
        freed = closed.port;
    }
    EXPECT_EQ(PortHolder(freed), "");
}

}  // namespace
}  // namespace Varnox::test
