/*
 * Runs a real server inside the test process and talks to it over a client connection.
 * Construction already starts the pair, and a test that needs another port calls Start again,
 * which replaces both.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include "Sampler.h"
#include "network/VXCPServer.h"
#include "support/ControlClient.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeMidiDevice.h"

namespace Varnox::test {

/// A running server on a free port, for an empty sampler with the fake drivers, and one client.
class ServerTest : public testing::Test {
protected:
    ServerTest() { Start(0); }
    ~ServerTest() override {
        GLOBAL_VOLUME = volumeBefore;
        GLOBAL_MAX_VOICES = voicesBefore;
        GLOBAL_MAX_STREAMS = streamsBefore;
    }

    void Start(uint16_t port) {
        // Replacing an optional destroys the old server before the new one is built, so the two
        // never run side by side.
        server.emplace(&sampler, htonl(INADDR_LOOPBACK), htons(port));
        server->StartThread();
        server->WaitUntilInitialized();
        client.emplace(server->Port());
    }

    String Ask(std::string_view command) { return client->Ask(command); }

    /// Commands that must succeed.
    void Do(std::initializer_list<String> commands) {
        for (const String& command : commands)
            EXPECT_EQ(Ask(command).substr(0, 2), "OK") << command;
    }

    // Members go in reverse order, the client first and the drivers last. The server holds a
    // pointer to the sampler and so must go before it.
    FakeAudioDriver audioDriver;
    FakeMidiDriver midiDriver;
    Sampler sampler;
    std::optional<VXCPServer> server;
    std::optional<ControlClient> client;

private:
    const double volumeBefore = GLOBAL_VOLUME;
    const int voicesBefore = GLOBAL_MAX_VOICES;
    const int streamsBefore = GLOBAL_MAX_STREAMS;
};

}  // namespace Varnox::test
