/*
 * Runs an audio output device from a fake driver by hand and compares its channel buffers with
 * exact sums. Engines write into the device's channels or into effect inputs, and the master
 * effect chains are mixed on top. Sources add different amounts, such as 1, 10 and 100, so a sum
 * tells which of them took part. The fixture builds a new device for each case. The last case
 * changes channels, engines and chains from several threads during rendering.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "effects/EffectChain.h"
#include "support/ErrorOf.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeEngine.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using testing::Each;
using testing::ElementsAre;

const String kTooSmall = "Invalid device parameter value: too small";
const String kTooBig = "Invalid device parameter value: too big";

void Add(AudioChannel* channel, float level, unsigned samples) {
    for (float& sample : std::span(channel->Buffer(), samples)) sample += level;
}

// Runs the script before handing over to FakeEngine, whose result it returns, so a script can
// write audio or probe the device from inside a cycle.
struct ScriptedEngine : FakeEngine {
    explicit ScriptedEngine(std::function<void(unsigned)> script) : script(std::move(script)) {}
    int RenderAudio(unsigned samples) override {
        script(samples);
        return FakeEngine::RenderAudio(samples);
    }
    std::function<void(unsigned)> script;
};

/// Output n is the one input times n + 2.
struct Fan : Effect {
    explicit Fan(unsigned outputs) {
        constexpr unsigned kFrames = 256;
        vInputChannels.push_back(std::make_unique<AudioChannel>(0, kFrames));
        for (unsigned n = 0; n < outputs; ++n) {
            vOutputChannels.push_back(std::make_unique<AudioChannel>(n, kFrames));
        }
    }
    void RenderAudio(unsigned samples) override {
        for (unsigned n = 0; n < OutputChannelCount(); ++n) {
            // The factor is never 1, so an effect left out of a series changes the sum; an input
            // of 1 gives 2 on output 0 and 3 on output 1.
            InputChannel(0)->MixTo(OutputChannel(n), samples, static_cast<float>(n + 2));
        }
    }
};

class AudioOutputDeviceTest : public testing::Test {
protected:
    DeviceCreationParameter& Parameter(const String& name) {
        return *device->DeviceParameters().at(name);
    }
    String Set(const String& name, const String& text) {
        return ErrorOf([&] { Parameter(name).SetValue(text); });
    }

    // The driver must stand before the device, whose initializer calls it; destruction then runs
    // the other way round.
    FakeAudioDriver driver;
    std::unique_ptr<FakeAudioDevice> device = driver.Create();
};

TEST_F(AudioOutputDeviceTest, CreationRefusesUnsafeNumbers) {
    // The values sit on and just past the limits. 4294967298 is 2^32 + 2 and would pass as 2
    // channels if it were cut to 32 bits before the check.
    const struct {
        String name, text, error;
    } cases[] = {
        {"CHANNELS", "-1", kTooSmall},
        {"CHANNELS", "0", kTooSmall},
        {"CHANNELS", "256", ""},
        {"CHANNELS", "257", kTooBig},
        {"CHANNELS", "4294967298", kTooBig},
        {"SAMPLERATE", "999", kTooSmall},
        {"SAMPLERATE", "1000", ""},
        {"SAMPLERATE", "768000", ""},
        {"SAMPLERATE", "768001", kTooBig},
        {"FRAGMENTSIZE", "-1", kTooSmall},
        {"FRAGMENTSIZE", "0", ""},
        {"FRAGMENTSIZE", "65536", ""},
        {"FRAGMENTSIZE", "65537", kTooBig},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] {
                      driver.Create({{c.name, c.text}});
                  }),
                  c.error)
            << c.name << '=' << c.text;
    }
    EXPECT_FALSE(Parameter("CHANNELS").RangeMax());
}

TEST_F(AudioOutputDeviceTest, FactoryErrorsNameAudioDrivers) {
    EXPECT_EQ(ErrorOf([] { AudioOutputDeviceFactory::Create("fake", {}); }),
              "There is no audio output driver 'fake'.");
    EXPECT_EQ(ErrorOf([] { AudioOutputDeviceFactory::GetDriverParameter("FAKE", "X"); }),
              "Audio output driver 'FAKE' does not have a parameter 'X'.");
}

TEST_F(AudioOutputDeviceTest, ActiveAndSampleRateFollowTheDevice) {
    EXPECT_TRUE(device->IsPlaying());
    Set("ACTIVE", "false");
    EXPECT_FALSE(device->IsPlaying());
    Set("ACTIVE", "true");
    EXPECT_TRUE(device->IsPlaying());

    EXPECT_EQ(Parameter("SAMPLERATE").Value(), "44100");
    device->sampleRate = 48000;
    EXPECT_EQ(Parameter("SAMPLERATE").Value(), "48000");
    EXPECT_EQ(Set("SAMPLERATE", "96000"), "Device parameter is read only");
}

TEST_F(AudioOutputDeviceTest, UnattachedParametersOnlyStore) {
    const auto parameters = AudioOutputDeviceFactory::GetAvailableDriverParameters("FAKE");
    for (const auto& [name, text] : ParameterTexts{{"ACTIVE", "false"}, {"CHANNELS", "4"}}) {
        parameters.at(name)->SetValue(text);
        EXPECT_EQ(parameters.at(name)->Value(), text);
    }
}

TEST_F(AudioOutputDeviceTest, ChannelsOnlyGrow) {
    const AudioChannel* first = device->Channel(0);
    EXPECT_EQ(Set("CHANNELS", "4"), "");
    // Asking for fewer channels is accepted and stored, but the four existing ones stay.
    EXPECT_EQ(Set("CHANNELS", "1"), "");
    EXPECT_EQ(Set("CHANNELS", "0"), kTooSmall);
    EXPECT_EQ(Set("CHANNELS", "257"), kTooBig);
    EXPECT_THROW(device->AcquireChannels(257), AudioOutputException);

    EXPECT_EQ(device->ChannelCount(), 4u);
    EXPECT_EQ(device->Channel(0), first);
    EXPECT_EQ(device->Channel(3)->ChannelParameters().at("NAME")->Value(), "'Channel 3'");
    EXPECT_EQ(device->Channel(4), nullptr);

    // The request for 8 starts from four channels, makes the fifth and fails at the limit. The
    // fifth stays, while the parameter keeps 1, the last value it accepted.
    device->channelLimit = 5;
    EXPECT_EQ(Set("CHANNELS", "8"), "No more channels");
    EXPECT_EQ(device->ChannelCount(), 5u);
    EXPECT_EQ(Parameter("CHANNELS").Value(), "1");
}

TEST_F(AudioOutputDeviceTest, CycleClearsItsFramesAndSumsTheConnectedEngines) {
    ScriptedEngine one([&](unsigned samples) { Add(device->Channel(1), 1, samples); });
    ScriptedEngine ten([&](unsigned samples) { Add(device->Channel(1), 10, samples); });
    device->Connect(&one);
    // An engine connected twice still renders once per cycle: channel 1 gets 1 + 10 = 11, not 12.
    device->Connect(&one);
    device->Connect(&ten);
    const auto recording = device->Record(300);
    EXPECT_EQ(recording[0], std::vector<float>(300, 0));
    EXPECT_EQ(recording[1], std::vector<float>(300, 11));

    device->Disconnect(&ten);
    device->Disconnect(&ten);
    // Both calls clear just the frames they cover. Frame 2 keeps 11 from the recording, Render(2)
    // leaves 1 in frames 0 and 1, and RenderSilence(1) then clears frame 0.
    device->Render(2);
    device->RenderSilence(1);
    const float* samples = device->Channel(1)->Buffer();
    EXPECT_THAT(std::vector(samples, samples + 3), ElementsAre(0, 1, 11));
}

TEST_F(AudioOutputDeviceTest, CycleReportsAFailingEngineWhereverItStands) {
    FakeEngine engines[2];
    for (auto& engine : engines) device->Connect(&engine);
    EXPECT_EQ(device->Render(), 0);
    for (auto& engine : engines) {
        engine.renderResult = 7;
        EXPECT_EQ(device->Render(), 7);
        // Restored so that only the second engine fails in the next pass, with a successful one
        // before it.
        engine.renderResult = 0;
    }
}

TEST_F(AudioOutputDeviceTest, LastEffectOfEachChainIsMixedIntoTheChannelsThatExist) {
    Fan first(1), wide(4), narrow(1);
    device->AddMasterEffectChain();
    EffectChain* series = device->AddMasterEffectChain();
    series->AppendEffect(&first);
    series->AppendEffect(&wide);
    device->AddMasterEffectChain()->AppendEffect(&narrow);
    // Feeds 1 into the series and 100 into the single effect. The series makes 2, then 4 on output
    // 0 and 6 on output 1; the single effect makes 200, so channel 0 holds 204. The 2 in between
    // is not mixed in.
    ScriptedEngine sender([&](unsigned samples) {
        Add(first.InputChannel(0), 1, samples);
        Add(narrow.InputChannel(0), 100, samples);
    });
    device->Connect(&sender);

    // The second cycle shows that the chains were cleared.
    device->Render();
    device->Render();
    EXPECT_THAT(device->Samples(0), Each(1 * 2 * 2 + 100 * 2));
    EXPECT_THAT(device->Samples(1), Each(1 * 2 * 3));

    // The higher index goes first, because removing chain 0 moves the later ones down; the series
    // ends up at index 0.
    device->RemoveMasterEffectChain(2);
    device->RemoveMasterEffectChain(0);
    device->Render();
    EXPECT_THAT(device->Samples(0), Each(1 * 2 * 2));
    EXPECT_EQ(device->MasterEffectChainCount(), 1u);
    EXPECT_EQ(device->MasterEffectChain(0), series);
    EXPECT_EQ(device->MasterEffectChain(1), nullptr);
    EXPECT_EQ(ErrorOf([&] { device->RemoveMasterEffectChain(1); }),
              "Could not remove master effect chain 1, index out of bounds");
}

// The sanitizers do the checking here.
TEST_F(AudioOutputDeviceTest, ChannelsEnginesAndChainsChangeWhileItRenders) {
    // Runs inside a cycle and walks the chains until an index gives null. The yield between
    // fetching a chain and using it gives other threads time to remove it, so a chain must stay
    // alive while a cycle holds it.
    const auto touchEverything = [&](unsigned samples) {
        Add(device->Channel(device->ChannelCount() - 1), 1, samples);
        for (unsigned i = 0; EffectChain* chain = device->MasterEffectChain(i); ++i) {
            std::this_thread::yield();
            EXPECT_EQ(chain->EffectCount(), 0);
        }
    };
    ScriptedEngine resident(touchEverything);
    device->Connect(&resident);

    // The guest is destroyed on return, so Disconnect() must not come back while a cycle still
    // uses it. The wait makes sure that it was rendered at least once.
    const auto comeAndGo = [&](unsigned channels) {
        const auto guest = std::make_unique<ScriptedEngine>(touchEverything);
        device->Connect(guest.get());
        device->AcquireChannels(channels);
        EXPECT_TRUE(WaitUntil([&] { return guest->cycles > 0; }));
        device->Disconnect(guest.get());
    };
    // Declared after the resident engine, so this thread is stopped and joined before that engine
    // is destroyed.
    const std::jthread audio([&](std::stop_token stop) {
        while (!stop.stop_requested()) device->Render();
    });
    for (unsigned round = 1; round <= 3; ++round) {
        // The two threads ask for 7 and 8 channels, then 15 and 16, then 23 and 24, in either
        // order, which leaves 24. This one is joined at the end of each round.
        const std::jthread other(comeAndGo, round * 8 - 1);
        device->AddMasterEffectChain();
        comeAndGo(round * 8);
        device->RemoveMasterEffectChain(0);
    }
    EXPECT_EQ(device->ChannelCount(), 24u);
}

}  // namespace
}  // namespace Varnox::test
