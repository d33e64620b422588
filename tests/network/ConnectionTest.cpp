#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <list>
#include <thread>

#include "ControlLock.h"
#include "network/ServerTest.h"
#include "support/FakeEngine.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using testing::MatchesRegex;

constexpr int kSmallBuffer = 4096;

String Repeated(const String& text, int times) {
    String result;
    while (times-- > 0) result += text;
    return result;
}

/// Makes the socket's close a reset.
void Abort(const ControlClient& client) {
    const linger atOnce{1, 0};
    setsockopt(client.Socket(), SOL_SOCKET, SO_LINGER, &atOnce, sizeof atOnce);
}

/// Sets the process's limit on open descriptors for a scope.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t count) {
        getrlimit(RLIMIT_NOFILE, &old);
        const rlimit wanted{count, old.rlim_max};
        granted = setrlimit(RLIMIT_NOFILE, &wanted) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &old); }

    bool granted;

private:
    rlimit old{};
};

using Connections = ServerTest;

TEST_F(Connections, LinesEndAtLineFeedsWhereverTheSegmentsEnd) {
    ControlClient other(server->Port());
    client->Send("ADD CHANNEL\nGET C\rHAN");
    EXPECT_EQ(client->ReadLine(), "OK[0]");
    EXPECT_EQ(other.Ask("ADD CHANNEL"), "OK[1]");
    client->Send("NELS\r\n\nLIST CHANNELS\nQUIT now\nADD CHANNEL\n");
    EXPECT_EQ(client->ReadToEnd(), "2\r\n0,1\r\nBye!\r\n");
    EXPECT_EQ(other.Ask("GET CHANNELS"), "2");
}

TEST_F(Connections, OverlongLineIsCutAndRefused) {
    EXPECT_EQ(Ask("GET CHANNELS" + String(1021 - 12, 'x')), "0");
    Do({"SET ECHO 1"});
    client->Send(String(1 << 20, '#') + "\n");
    EXPECT_EQ(client->ReadLine(), String(1022, '#'));
    EXPECT_EQ(client->ReadLine(), "ERR:0:syntax error, unexpected $end (line:3,column:0)");
    EXPECT_EQ(Ask("GET CHANNELS"), "GET CHANNELS");
    EXPECT_EQ(client->ReadLine(), "0");
}

TEST_F(Connections, CompleteLinesStillRunAfterThePeerHasLeft) {
    client->Send("ADD CHANNEL\nADD CHANNEL\nADD CHANNEL");
    shutdown(client->Socket(), SHUT_WR);
    EXPECT_EQ(client->ReadToEnd(), "OK[0]\r\nOK[1]\r\n");

    {
        const ControlLock closedBeforeAnyAnswer;
        ControlClient(server->Port()).Send(Repeated("ADD CHANNEL\n", 500));
    }
    client.emplace(server->Port());
    EXPECT_TRUE(WaitUntil([&] { return Ask("GET CHANNELS") == "502"; }));
}

TEST_F(Connections, NoticesTellOfEveryConnectionAndLine) {
    Do({"SUBSCRIBE MISCELLANEOUS"});
    ControlClient other(server->Port());
    const String arrival = client->NextNotification();
    ASSERT_THAT(arrival,
                MatchesRegex("MISCELLANEOUS:Client connection established on socket [0-9]+"));
    const String onSocket = arrival.substr(arrival.find(" on socket"));

    other.Send("SUBSCRIBE MISCELLANEOUS\nQUIT\n");
    const String quit = "MISCELLANEOUS:Received 'QUIT'" + onSocket;
    const String farewell = "MISCELLANEOUS:Client connection terminated" + onSocket;
    EXPECT_EQ(other.ReadToEnd(),
              "OK\r\nNOTIFY:" + quit + "\r\nBye!\r\nNOTIFY:" + farewell + "\r\n");
    EXPECT_EQ(client->NextNotification(),
              "MISCELLANEOUS:Received 'SUBSCRIBE MISCELLANEOUS'" + onSocket);
    EXPECT_EQ(client->NextNotification(), quit);
    EXPECT_EQ(client->NextNotification(), farewell);

    // The next client gets the same descriptor, but none of the subscriptions.
    ControlClient next(server->Port());
    next.Send("GET CHANNELS\n");
    EXPECT_EQ(next.ReadLine(), "0");
}

TEST_F(Connections, ClientsTakeTurnsLineByLine) {
    ControlClient other(server->Port());
    ASSERT_EQ(other.Ask("GET CHANNELS"), "0");
    {
        const ControlLock bothArriveTogether;
        client->Send(Repeated("ADD CHANNEL\n", 300));
        other.Send("GET CHANNELS\n");
    }
    EXPECT_LT(std::stoi(other.ReadLine()), 150);
}

TEST_F(Connections, SlowReaderGetsEveryAnswerAndHoldsUpOnlyItself) {
    // More than any socket buffers, from commands that fit into one.
    constexpr int kAnswers = 2500;
    Do({"ADD MIDI_INSTRUMENT_MAP '" + String(990, '\xff') + "'"});
    const String name = "NAME: " + Repeated("\\xff", 990);
    ControlClient slow(server->Port(), kSmallBuffer);
    const std::jthread sender([&] {
        slow.Send(Repeated("GET MIDI_INSTRUMENT_MAP INFO 0\n", kAnswers) + "ADD CHANNEL\n");
    });

    // Each of these is a turn in which the slow client could have run a line.
    for (int i = 0; i < kAnswers + 100; ++i) ASSERT_EQ(Ask("GET CHANNELS"), "0");

    for (int i = 0; i < kAnswers; ++i) {
        ASSERT_EQ(slow.ReadLine(), name);
        ASSERT_EQ(slow.ReadLine(), "DEFAULT: true");
        ASSERT_EQ(slow.ReadLine(), ".");
    }
    EXPECT_EQ(slow.ReadLine(), "OK[0]");
}

TEST_F(Connections, UnrulyClientsDoNotDisturbAnother) {
    ControlClient deaf(server->Port(), kSmallBuffer);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(deaf.Ask("SUBSCRIBE GLOBAL_INFO"), "OK");
    const std::jthread flood([&] { ControlClient(server->Port()).Send(String(8 << 20, 'x')); });
    const std::jthread resets([&] {
        for (int i = 0; i < 50; ++i) {
            ControlClient rude(server->Port());
            rude.Send("SUBSCRIBE GLOBAL_INFO\n" + Repeated("GET SERVER INFO\n", 20));
            Abort(rude);
        }
    });

    // 4000 x 100 notifications of 30 bytes: far beyond the socket's buffers plus 1 MiB.
    constexpr int kChanges = 4000;
    Do({"SUBSCRIBE GLOBAL_INFO"});
    for (int i = 0; i < kChanges; ++i) {
        ASSERT_EQ(Ask("SET VOLUME " + ToString(i)), "OK");
        ASSERT_EQ(client->NextNotification(), "GLOBAL_INFO:VOLUME " + ToString(i));
    }
    EXPECT_LT(deaf.ReadToEnd().size(), kChanges * 100 * 25u);
}

TEST_F(Connections, OneBeyondAThousandIsClosedAtOnce) {
    const DescriptorLimit limit(2100);
    if (!limit.granted) GTEST_SKIP() << "Too few descriptors";
    std::list<ControlClient> others;
    for (int i = 1; i < 1000; ++i) others.emplace_back(server->Port());
    EXPECT_EQ(ControlClient(server->Port()).ReadToEnd(), "");
    EXPECT_EQ(others.back().Ask("GET CHANNELS"), "0");
}

TEST_F(Connections, ServerOutlastsAShortageOfDescriptors) {
    ASSERT_EQ(Ask("GET CHANNELS"), "0");
    std::optional<ControlClient> waiting;
    {
        const int lowestFree = Descriptor(dup(0)).Number();
        const DescriptorLimit roomForTheClientOnly(lowestFree + 1);
        waiting.emplace(server->Port());
        waiting->Send("ADD CHANNEL\n");
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Ask("GET CHANNELS"), "0");
    }
    EXPECT_EQ(waiting->ReadLine(), "OK[0]");
}

TEST_F(Connections, NextServerOnThePortInheritsNothing) {
    RegisterFakeEngine();
    Do({"ADD CHANNEL", "LOAD ENGINE FAKE 0", "SET CHANNEL MIDI_INPUT_TYPE 0 FAKE",
        "SUBSCRIBE GLOBAL_INFO"});
    const uint16_t port = server->Port();
    server.reset();
    EXPECT_EQ(client->ReadToEnd(), "");

    // Nothing of the server is left for these to call.
    FakeMidiDevice::Of(sampler.GetMidiInputDevices().at(0)).Send({0x90, 60, 100});
    sampler.GetSamplerChannel(0)->SetEngineType("FakeEngine");
    sampler.fireStatistics();
    sampler.Reset();

    Start(port);
    client->Send("SET VOLUME 1\n");
    EXPECT_EQ(client->ReadLine(), "OK");
}

TEST_F(Connections, BusyPortIsTriedUntilItIsFreeOrTheServerIsStopped) {
    const uint16_t port = server->Port();
    for (const bool stop : {true, false}) {
        VXCPServer second(&sampler, htonl(INADDR_LOOPBACK), htons(port));
        second.StartThread();
        EXPECT_NE(second.WaitUntilInitialized(0, 20'000'000), 0);
        if (stop) continue;
        server.reset();
        ASSERT_EQ(second.WaitUntilInitialized(), 0);
        EXPECT_EQ(ControlClient(port).Ask("GET CHANNELS"), "0");
    }
}

}  // namespace
}  // namespace Varnox::test
