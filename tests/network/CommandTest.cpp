// What a dialogue cannot show: commands that meet other threads, or an engine that fails.

#include <gmock/gmock.h>

#include <functional>
#include <thread>

#include "ControlLock.h"
#include "engines/EngineFactory.h"
#include "engines/EngineType.h"
#include "network/ServerTest.h"
#include "sorvel/riff/Exception.h"
#include "support/FakeEngine.h"

namespace Varnox::test {
namespace {

/// Does as little as an engine may, and fails on request.
class PoorEngine : public FakeEngine {
public:
    static inline std::function<void()> fail;

    String Description() const override {
        fail();
        return "";
    }
    void SetMaxVoices(int count) override {
        if (count > 100) throw Exception("Too many");
        FakeEngine::SetMaxVoices(count);
    }
    bool DiskStreamSupported() const override { return false; }
    InstrumentManager* GetInstrumentManager() override { return nullptr; }
};

class Commands : public ServerTest {
protected:
    /// The fake engines' manager lasts as long as the process: what earlier tests did is forgotten.
    Commands() {
        RegisterFakeEngine();
        manager.journal.Take();
    }
    ~Commands() override { manager.ReleaseLoads(); }

    void AddPlayableChannel() {
        Do({"ADD CHANNEL", "LOAD ENGINE FAKE 0", "SET CHANNEL AUDIO_OUTPUT_TYPE 0 FAKE"});
    }

    static void UsePoorEngine() { EngineType::Register<PoorEngine, FakeEngineChannel>("FAKE", ""); }

    /// All that has been sent so far.
    std::vector<String> Notifications() {
        std::vector<String> lines;
        client->Send("GET VOLUME\n");
        for (String line; (line = client->ReadLine()).starts_with("NOTIFY:");)
            lines.push_back(line);
        return lines;
    }

    FakeInstrumentManager& manager = FakeInstrumentManager::Instance();
};

TEST_F(Commands, AnyExceptionBecomesAnErrorAnswerAndLeavesNothingBehind) {
    const std::pair<std::function<void()>, String> cases[] = {
        {[] { throw std::bad_alloc(); }, std::bad_alloc().what()},
        {[] { throw RIFF::Exception("Bad chunk"); }, "Bad chunk"},
        {[] { throw std::runtime_error(""); }, "Unknown error"},
        {[] { throw 1; }, "Unknown error"},
    };
    UsePoorEngine();
    for (const auto& [fail, message] : cases) {
        {
            const ControlLock lock;
            PoorEngine::fail = fail;
        }
        EXPECT_EQ(Ask("GET ENGINE INFO FAKE"), "ERR:0:" + message);
    }
    EXPECT_TRUE(EngineFactory::EngineInstances().empty());
    EXPECT_THAT(Ask("X"), testing::HasSubstr("(line:5,"));
}

TEST_F(Commands, LimitThatOneEngineRefusesIsTakenBackFromAll) {
    AddPlayableChannel();
    UsePoorEngine();
    Do({"ADD CHANNEL", "LOAD ENGINE FAKE 1", "CREATE AUDIO_OUTPUT_DEVICE FAKE",
        "SET CHANNEL AUDIO_OUTPUT_DEVICE 1 1", "SET VOICES 80", "SET STREAMS 70",
        "SUBSCRIBE GLOBAL_INFO"});

    client->Send("SET VOICES 101\n");
    EXPECT_EQ(client->ReadLine(), "ERR:0:Too many");
    EXPECT_EQ(Ask("GET VOICES"), "80");
    const ControlLock lock;
    ASSERT_EQ(EngineFactory::EngineInstances().size(), 2u);
    for (const Engine* engine : EngineFactory::EngineInstances()) {
        EXPECT_EQ(engine->MaxVoices(), 80);
        EXPECT_EQ(engine->MaxDiskStreams(), 70);
    }
}

TEST_F(Commands, EngineWithoutStreamsOrManagerSaysSo) {
    UsePoorEngine();
    AddPlayableChannel();
    Do({"LOAD INSTRUMENT '/a' 0 0"});
    EXPECT_EQ(Ask("GET CHANNEL BUFFER_FILL BYTES 0"), "NA");
    EXPECT_EQ(Ask("EDIT CHANNEL INSTRUMENT 0"),
              "ERR:0:Engine does not provide an instrument manager");
    EXPECT_EQ(Ask("GET FILE INSTRUMENTS '/dev/null'"), "ERR:0:Unknown file format");
}

TEST_F(Commands, NonModalFormsAnswerBeforeTheLoadEnds) {
    AddPlayableChannel();
    manager.HoldLoads();
    Do({"LOAD INSTRUMENT NON_MODAL '/a' 3 0", "ADD MIDI_INSTRUMENT_MAP",
        "MAP MIDI_INSTRUMENT NON_MODAL 0 0 0 FAKE '/b' 4 1 PERSISTENT"});
    EXPECT_EQ(client->Fields("GET CHANNEL INFO 0")["INSTRUMENT_STATUS"], "0");

    manager.ReleaseLoads();
    ASSERT_TRUE(manager.WaitFor("mode /b 4 2"));
    EXPECT_EQ(client->Fields("GET CHANNEL INFO 0")["INSTRUMENT_STATUS"], "100");
}

TEST_F(Commands, NoteThatFindsTheQueueFullFailsButIsStillReported) {
    Do({"ADD CHANNEL", "LOAD ENGINE FAKE 0"});
    for (int key = 0; key < 15; ++key)
        Do({"SEND CHANNEL MIDI_DATA NOTE_ON 0 " + ToString(key) + " 1"});
    Do({"SUBSCRIBE CHANNEL_MIDI"});
    EXPECT_EQ(Ask("SEND CHANNEL MIDI_DATA NOTE_ON 0 60 9"),
              "ERR:0:MIDI event failed: NOTE_ON 60 9");
    EXPECT_EQ(client->NextNotification(), "CHANNEL_MIDI:0 NOTE_ON 60 9");
}

TEST_F(Commands, PortsAreWatchedAsTheyComeAndGo) {
    Do({"CREATE MIDI_INPUT_DEVICE FAKE", "CREATE MIDI_INPUT_DEVICE FAKE PORTS=3",
        "SET MIDI_INPUT_DEVICE_PARAMETER 1 PORTS=1", "SET MIDI_INPUT_DEVICE_PARAMETER 1 PORTS=3",
        "DESTROY MIDI_INPUT_DEVICE 0", "SUBSCRIBE DEVICE_MIDI"});
    const auto play = [&](std::array<uint8_t, 3> message, unsigned port) {
        const ControlLock lock;
        FakeMidiDevice::Of(sampler.GetMidiInputDevices().at(1)).Send(message, 0, port);
    };
    play({0x90, 60, 100}, 2);
    EXPECT_EQ(client->NextNotification(), "DEVICE_MIDI:1 2 NOTE_ON 60 100");
    play({0x80, 60, 30}, 2);
    EXPECT_EQ(client->NextNotification(), "DEVICE_MIDI:1 2 NOTE_OFF 60 30");
    play({0x90, 61, 1}, 0);
    EXPECT_EQ(client->NextNotification(), "DEVICE_MIDI:1 0 NOTE_ON 61 1");
}

TEST_F(Commands, StatisticsAreGatheredOnceSomeoneAsksForThem) {
    AddPlayableChannel();
    {
        const ControlLock lock;
        EngineChannel* channel = sampler.GetSamplerChannel(0)->GetEngineChannel();
        auto& engine = dynamic_cast<FakeEngine&>(*channel->GetEngine());
        channel->SetVoiceCount(2);
        channel->SetDiskStreamCount(1);
        engine.voices = 5;
        engine.streams = 4;
    }
    EXPECT_EQ(Ask("GET CHANNEL VOICE_COUNT 0"), "5");
    EXPECT_EQ(Ask("GET CHANNEL STREAM_COUNT 0"), "4");
    EXPECT_EQ(Ask("GET TOTAL_VOICE_COUNT"), "5");
    EXPECT_EQ(Ask("GET TOTAL_STREAM_COUNT"), "4");

    // A pass that ran unasked would use up the counts, which are sent only when they change.
    sampler.fireStatistics();

    Do({"SUBSCRIBE VOICE_COUNT", "SUBSCRIBE STREAM_COUNT", "SUBSCRIBE BUFFER_FILL",
        "SUBSCRIBE TOTAL_STREAM_COUNT", "SUBSCRIBE TOTAL_VOICE_COUNT"});
    sampler.fireStatistics();
    EXPECT_THAT(Notifications(),
                testing::ElementsAre("NOTIFY:VOICE_COUNT:0 2", "NOTIFY:STREAM_COUNT:0 1",
                                     "NOTIFY:BUFFER_FILL:0 [1]50%", "NOTIFY:TOTAL_STREAM_COUNT:4",
                                     "NOTIFY:TOTAL_VOICE_COUNT:5"));
}

TEST_F(Commands, TotalStreamCountNeedsNoOtherSubscription) {
    AddPlayableChannel();
    {
        const ControlLock lock;
        Engine* engine = sampler.GetSamplerChannel(0)->GetEngineChannel()->GetEngine();
        dynamic_cast<FakeEngine&>(*engine).streams = 4;
    }
    Do({"SUBSCRIBE TOTAL_STREAM_COUNT"});
    sampler.fireStatistics();
    EXPECT_THAT(Notifications(), testing::ElementsAre("NOTIFY:TOTAL_STREAM_COUNT:4"));
}

TEST_F(Commands, HostThreadMayAddAndRemoveChannelsMeanwhile) {
    constexpr int kRounds = 200;
    Do({"SUBSCRIBE CHANNEL_COUNT"});
    const std::jthread host([&] {
        for (int round = 0; round < kRounds; ++round) {
            {
                const ControlLock lock;
                SamplerChannel* channel = sampler.AddSamplerChannel();
                channel->SetEngineType("FAKE");
                channel->SetMidiInputDevice(sampler.CreateMidiInputDevice("FAKE", {}));
            }
            sampler.fireStatistics();
            const ControlLock lock;
            sampler.RemoveSamplerChannel(0u);
            sampler.DestroyAllMidiInputDevices();
        }
    });
    for (int i = 0; i < 2 * kRounds; ++i) {
        EXPECT_THAT(Ask("GET CHANNEL INFO 0"),
                    testing::AnyOf(testing::StartsWith("ENGINE_NAME: FAKE"),
                                   "ERR:0:Invalid sampler channel number 0"));
        EXPECT_EQ(client->NextNotification(), i % 2 ? "CHANNEL_COUNT:0" : "CHANNEL_COUNT:1");
    }
}

}  // namespace
}  // namespace Varnox::test
