/*
 * Drives the COREAUDIO output driver against simulated audio queues and checks the device it
 * chooses, the 16-bit samples it plays and how it gets over failures and hardware changes. Open()
 * connects an engine whose samples carry the number of their cycle, so the output shows the order
 * in which buffers went through the queue. Cases that compare samples hold the clock before
 * opening and then advance it by whole buffers. A newly created device plays its buffers of
 * silence before the engine is heard. Pauses and restarts take effect with a delay, so the cases
 * wait for the queue to follow.
 */
#include <cmath>
#include <thread>

#include "CoreAudioFixture.h"
#include "drivers/audio/AudioOutputDeviceFactory.h"
#include "support/ErrorOf.h"
#include "support/FakeEngine.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using Factory = AudioOutputDeviceFactory;
using testing::ElementsAre;
using testing::IsEmpty;

// Must agree with the BUFFERSIZE that Open() passes and with the driver's default for BUFFERS, as
// the cases count in whole buffers.
constexpr unsigned kFrames = 32;
constexpr unsigned kBuffers = 3;

/// Adds `signal(cycle, channel, frame)` to each channel of its device.
class SignalEngine : public FakeEngine {
public:
    int RenderAudio(unsigned frames) override {
        const int cycle = cycles++;
        for (unsigned channel = 0; channel < target->ChannelCount(); ++channel) {
            for (unsigned frame = 0; frame < frames; ++frame)
                target->Channel(channel)->Buffer()[frame] += signal(cycle, channel, frame);
        }
        return 0;
    }

    AudioOutputDevice* target = nullptr;
    // Scaled so that cycle 0 plays as sample value 1, cycle 1 as 2 and so on; 0 is left to mean a
    // buffer that no cycle has filled.
    std::function<float(int, unsigned, unsigned)> signal = [](int cycle, unsigned, unsigned) {
        return static_cast<float>(cycle + 1) / 32768;
    };
};

class CoreAudioDriverTest : public CoreAudioFixture {
protected:
    void Open(ParameterTexts given = {}) {
        // Only fills in a size when the caller gave none, since emplace leaves an existing entry
        // alone.
        given.emplace("BUFFERSIZE", "32");
        device = Factory::Create("COREAUDIO", given);
        // Set before connecting, because the engine may be asked to render as soon as the device
        // knows it and reads its target then.
        engine.target = device.get();
        device->Connect(&engine);
        opened = simulator::Queues().at(0).serial;
    }

    static String CreationError(const ParameterTexts& given) {
        return ErrorOf([&] { Factory::Create("COREAUDIO", given); });
    }

    /// The default, the range and the possibilities.
    static String Offer(const String& name, const ParameterTexts& given = {}) {
        const auto parameter = Factory::GetDriverParameter("COREAUDIO", name);
        const auto text = [](const optional<String>& value) { return value ? *value : ""; };
        return text(parameter->Default(given)) + " " + text(parameter->RangeMin(given)) + ".." +
               text(parameter->RangeMax(given)) + " " + text(parameter->Possibilities(given));
    }

    static std::vector<int16_t> Play(unsigned buffers) {
        return simulator::AdvanceClock(buffers * kFrames);
    }

    /// With the engine's own signal, the number of the cycle that filled each buffer.
    static std::vector<int> PlayCycles(unsigned buffers) {
        const std::vector<int16_t> samples = Play(buffers);
        std::vector<int> cycles;
        // A stereo buffer is 2 * 32 = 64 interleaved samples, and the first one stands for the
        // whole buffer.
        for (size_t i = 0; i < samples.size(); i += 2 * kFrames) cycles.push_back(samples[i]);
        return cycles;
    }

    /// Queues are numbered through the process; `restarts` counts from the one that Open() made.
    bool WaitForQueue(int restarts, bool playing) const {
        return WaitUntil([&] {
            const auto queues = simulator::Queues();
            return queues.size() == 1 && queues[0].serial == opened + restarts &&
                   queues[0].playing == playing;
        });
    }

    // Stands before the device so that the device, which is connected to it, is destroyed first.
    SignalEngine engine;
    int opened = 0;
    std::unique_ptr<AudioOutputDevice> device;
};

TEST_F(CoreAudioDriverTest, ParametersOfferWhatTheGivenHardwareDoes) {
    EXPECT_EQ(Offer("DEVICE"), "'2 Rack' .. '1 Line Out','2 Rack'");
    EXPECT_EQ(Offer("BUFFERS"), "3 2..16 ");
    EXPECT_EQ(Offer("BUFFERSIZE"), "128 32..4096 ");
    EXPECT_EQ(Offer("SAMPLERATE", {{"DEVICE", "'2 Any name'"}}), "96000 .. 96000,8000,48000");
    EXPECT_EQ(Offer("CHANNELS", {{"DEVICE", "2"}}), "6 1.. 1,2,3,4,5,6");
    // If the text leads to no device, the parameters fall back to 44100 and 2 and offer no
    // possibilities.
    for (const ParameterTexts& unresolved :
         {ParameterTexts{}, {{"DEVICE", ""}}, {{"DEVICE", "3"}}, {{"DEVICE", "Rack"}}}) {
        EXPECT_EQ(Offer("SAMPLERATE", unresolved), "44100 .. ");
        EXPECT_EQ(Offer("CHANNELS", unresolved), "2 1.. ");
    }
}

TEST_F(CoreAudioDriverTest, LeftToItsDefaultsItPlaysStereoOnTheDefaultOutputAtItsRate) {
    device = Factory::Create("COREAUDIO", {});
    EXPECT_EQ(device->SampleRate(), 96000u);
    EXPECT_EQ(device->MaxSamplesPerCycle(), 128u);

    const simulator::QueueInfo queue = simulator::Queues().at(0);
    EXPECT_TRUE(queue.playing);
    EXPECT_EQ(queue.deviceUid, "rack-1");
    EXPECT_EQ(queue.volume, 1);
    // 128 frames of 2 channels with 2 bytes each make 512 bytes, once for each of the three
    // default buffers.
    EXPECT_THAT(queue.bufferBytes, ElementsAre(512, 512, 512));
    EXPECT_THAT(queue.format, testing::FieldsAre(96000, kAudioFormatLinearPCM, 12, 4, 1, 4, 2, 16));
}

TEST_F(CoreAudioDriverTest, OnlyTheNumberInDeviceCounts) {
    // The leading number is a position counted from 1 and the name after it is ignored, so '1
    // Rack' opens Line Out. A text without a number takes the first device, not the default
    // output.
    const std::pair<const char*, const char*> cases[] = {
        {"1 Rack", "line-out"}, {"2", "rack-1"}, {"Rack", "line-out"}};
    for (const auto& [text, uid] : cases) {
        const auto chosen = Factory::Create("COREAUDIO", {{"DEVICE", text}});
        EXPECT_EQ(simulator::Queues().at(0).deviceUid, uid) << text;
    }
    // The last value is the smallest int, from which nothing can be subtracted to get an index
    // counted from 0 without overflow.
    for (const char* text : {"", "0", "3 Rack", "-2147483648"})
        EXPECT_EQ(CreationError({{"DEVICE", text}}), "Device index out of bounds") << text;
}

TEST_F(CoreAudioDriverTest, RefusesSizesOutOfRange) {
    for (const auto& [name, value] : ParameterTexts{
             {"BUFFERS", "1"}, {"BUFFERSIZE", "31"}, {"CHANNELS", "0"}, {"SAMPLERATE", "0"}})
        EXPECT_EQ(CreationError({{name, value}}), "Invalid device parameter value: too small");
    for (const auto& [name, value] :
         ParameterTexts{{"BUFFERS", "17"}, {"BUFFERSIZE", "4097"}, {"CHANNELS", "257"}})
        EXPECT_EQ(CreationError({{name, value}}), "Invalid device parameter value: too big");
}

TEST_F(CoreAudioDriverTest, RefusesUntilThereIsHardware) {
    Replug({}, 0);
    EXPECT_EQ(CreationError({}), "AudioOutputDeviceCoreAudio: Can't find any output device");
    // With device and rate given, no default has to be looked up, so creation gets further and
    // fails with a different message.
    EXPECT_EQ(CreationError({{"DEVICE", "1"}, {"SAMPLERATE", "44100"}}),
              "No audio output device found");
    Replug({lineOut}, 99);
    EXPECT_EQ(CreationError({}), "Unknown audio device ID: 99");
    Replug({lineOut}, lineOut.id);
    EXPECT_EQ(CreationError({}), "");
}

TEST_F(CoreAudioDriverTest, AQueueThatCannotStartFailsTheCreationAndLeavesNothing) {
    // The failures follow the steps of starting a queue, so each one leaves more to undo. The
    // allocation fails only after earlier ones went through, and the buffers already made must be
    // released too.
    const std::pair<simulator::Failure, const char*> cases[] = {
        {{"AudioQueueNewOutput"}, "AudioQueueNewOutput: Error -1"},
        {{"AudioQueueSetProperty"}, "Failed to set audio device: -1"},
        {{.call = "AudioQueueAllocateBuffer", .after = 2}, "AudioQueueAllocateBuffer: Error -1"},
        {{"AudioQueuePrime"}, "AudioQueuePrime: Error -1"},
        {{"AudioQueueStart"}, "AudioQueueStart: Error -1"},
    };
    for (const auto& [failure, message] : cases) {
        simulator::FailOnce(failure);
        EXPECT_EQ(CreationError({}), message);
        EXPECT_EQ(simulator::LiveObjects(), 0) << message;
    }
}

TEST_F(CoreAudioDriverTest, LesserFailuresArePrintedAndThePlayingGoesOn) {
    simulator::HoldClock();
    for (const char* call : {"AudioQueueAddPropertyListener", "AudioQueueSetParameter",
                             "AudioQueueEnqueueBuffer", "AudioQueuePause"})
        simulator::FailOnce({call, -5});

    testing::internal::CaptureStderr();
    Open({{"ACTIVE", "false"}});
    // One of the three silent buffers is lost to the failed enqueue, so two zeros come before
    // cycles 1 and 2. Sound is heard despite ACTIVE being false because the pause failed as well.
    EXPECT_THAT(PlayCycles(4), ElementsAre(0, 0, 1, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to register device change listener: -5\n"
              "AudioQueueSetParameter: Error -5\n"
              "AudioQueueEnqueueBuffer: Error -5\n"
              "AudioQueuePause: Error -5\n");
}

TEST_F(CoreAudioDriverTest, SamplesAreClippedTruncatedAndInterleaved) {
    // Samples are scaled by 32768, clipped and cut towards zero: 0.00009 gives 2.95 and plays as
    // 2, and 1 would give 32768 and is held at 32767. NaN ends at the lower limit.
    const std::pair<float, int16_t> cases[] = {
        {1.5f, 32767},  {1, 32767},      {0.5f, 16384}, {0.00009f, 2},     {-0.00009f, -2},
        {-0.00001f, 0}, {-1.0f, -32768}, {-2, -32768},  {INFINITY, 32767}, {NAN, -32768},
    };
    // Channel 1 carries the cases between constant neighbours, 0 on channel 0 and 2 / 8 = 0.25, or
    // 8192, on channel 2, so a wrong interleaving shows.
    engine.signal = [&](int, unsigned channel, unsigned frame) {
        return channel == 1 ? cases[frame % std::size(cases)].first : channel / 8.0f;
    };
    simulator::HoldClock();
    Open({{"CHANNELS", "3"}});
    Play(kBuffers);

    std::vector<int16_t> expected;
    for (unsigned frame = 0; frame < kFrames; ++frame)
        expected.insert(expected.end(), {0, cases[frame % std::size(cases)].second, 8192});
    EXPECT_EQ(Play(1), expected);
}

TEST_F(CoreAudioDriverTest, ChannelsAddedLaterAreMixedIntoTheQueuesOwn) {
    // Each channel has a bit of its own, so a sum names its sources. The queue stays stereo:
    // channels 0, 2 and 4 go left as 21, and 1 and 3 go right as 10.
    engine.signal = [](int, unsigned channel, unsigned) { return (1 << channel) / 32768.0f; };
    simulator::HoldClock();
    Open();
    device->DeviceParameters().at("CHANNELS")->SetValue("5");
    Play(kBuffers);

    const std::vector<int16_t> samples = Play(1);
    ASSERT_EQ(samples.size(), 2 * kFrames);
    EXPECT_EQ(samples[0], 1 + 4 + 16);
    EXPECT_EQ(samples[1], 2 + 8);
}

TEST_F(CoreAudioDriverTest, RendersOnItsOwnButNeverAheadOfTheClock) {
    const auto start = std::chrono::steady_clock::now();
    Open({{"SAMPLERATE", "32000"}});
    ASSERT_TRUE(WaitUntil([&] { return engine.cycles >= 50; }));
    // 50 cycles of 32 frames last 50 ms at 32000 Hz, and one is allowed for. As this is only a
    // lower bound, a slow machine can't break it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(49));
}

TEST_F(CoreAudioDriverTest, APauseLosesNoBuffer) {
    simulator::HoldClock();
    Open({{"ACTIVE", "false"}});
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_THAT(PlayCycles(1), IsEmpty());

    device->Play();
    ASSERT_TRUE(WaitForQueue(0, true));
    // The three silent buffers waited through the pause and play first. After the second pause the
    // count goes on at 3, so no buffer was dropped or played twice.
    EXPECT_THAT(PlayCycles(5), ElementsAre(0, 0, 0, 1, 2));

    device->Stop();
    EXPECT_FALSE(device->IsPlaying());
    // IsPlaying() already says false, but the queue follows later; advancing the clock before that
    // would still play buffers.
    ASSERT_TRUE(WaitForQueue(0, false));
    EXPECT_THAT(PlayCycles(5), IsEmpty());

    device->Play();
    ASSERT_TRUE(WaitForQueue(0, true));
    EXPECT_THAT(PlayCycles(4), ElementsAre(3, 4, 5, 6));
}

TEST_F(CoreAudioDriverTest, AfterAChangeOfItsHardwareBuffersFlowThroughANewQueue) {
    simulator::HoldClock();
    Open();
    testing::internal::CaptureStdout();
    // The device plays on the rack, so a change of Line Out must not restart it. Only the second
    // signal does, which leaves one pair of messages and a serial one higher.
    simulator::SignalDeviceChanged(lineOut.id);
    simulator::SignalDeviceChanged(rack.id);
    EXPECT_TRUE(WaitForQueue(1, true));
    EXPECT_THAT(PlayCycles(5), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Restarting audio queue...\nAudio queue restarted\n");
}

TEST_F(CoreAudioDriverTest, AFailedRestartIsTriedAgainAtTheNextChangeAndHonoursAPause) {
    simulator::HoldClock();
    Open();
    testing::internal::CaptureStderr();
    simulator::FailOnce({"AudioQueueNewOutput", -3});
    simulator::SignalDeviceChanged(rack.id);
    EXPECT_TRUE(WaitUntil([] { return simulator::Queues().empty(); }));

    device->Stop();
    // Makes Line Out the default, so the end of the case can show that a restart stays on the
    // device chosen at creation.
    Replug({rack, lineOut}, lineOut.id);
    // Until the failure has been taken, a further change merges with the first.
    EXPECT_TRUE(WaitUntil([&] {
        if (engine.cycles == 0) simulator::SignalDeviceChanged(rack.id);
        return engine.cycles > 0;
    }));
    // The new queue has been filled by the engine but must not play, as Stop() was called while
    // there was no queue.
    EXPECT_THAT(PlayCycles(1), IsEmpty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "AudioQueueNewOutput: Error -3\n");

    device->Play();
    // Each try advances the clock by a buffer, and output appears once the queue has followed
    // Play().
    EXPECT_TRUE(WaitUntil([] { return !PlayCycles(1).empty(); }));
    EXPECT_EQ(simulator::Queues().at(0).deviceUid, "rack-1");
}

TEST_F(CoreAudioDriverTest, DevicesComeAndGoWhileTheirHardwareKeepsChanging) {
    testing::internal::CaptureStdout();
    {
        // The inner scope joins this thread before the capture ends. How many restart messages it
        // causes depends on timing, so they are swallowed and not compared.
        const std::jthread hardware([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) simulator::SignalDeviceChanged(rack.id);
        });
        for (int i = 0; i < 6; ++i) EXPECT_EQ(CreationError({{"ACTIVE", i % 2 ? "1" : "0"}}), "");
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace Varnox::test
