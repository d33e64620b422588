// The whole sampler between simulated MIDI and audio hardware, set up as a front-end does it.

#include <Simulator/Control.h>
#include <gmock/gmock.h>

#include <optional>
#include <thread>

#include "hostplugins/PluginGlobal.h"
#include "support/ControlClient.h"
#include "support/GigBuilder.h"
#include "support/TempDirectory.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using testing::Each;
using testing::StartsWith;

constexpr uint32_t kOneSecond = 44100;

class HardwareDriversTest : public testing::Test {
protected:
    // The order matters: the connection closes first, then the sampler lets go of its devices, and
    // only then is the simulated hardware reset for the next test.
    ~HardwareDriversTest() override {
        client.reset();
        global.reset();
        simulator::Reset();
    }

    void Start() {
        // The sampler has to exist first, since the client connects to its server.
        global.emplace();
        client.emplace(8888);
    }

    // A failed command is reported with its text and the rest still run. Matching only the start
    // also accepts answers that carry a number, such as "OK[0]".
    void Do(std::initializer_list<std::string> commands) {
        for (const auto& command : commands)
            EXPECT_THAT(client->Ask(command), StartsWith("OK")) << command;
    }

    // The zeros in the commands are the numbers of the first device of each kind and the first
    // channel, so this works once on a fresh sampler. The engine has to be on the channel before
    // the instrument is loaded.
    void Wire(const Wave& wave) {
        Do({"CREATE AUDIO_OUTPUT_DEVICE COREAUDIO", "CREATE MIDI_INPUT_DEVICE COREMIDI",
            "ADD CHANNEL", "LOAD ENGINE gig 0", "SET CHANNEL AUDIO_OUTPUT_DEVICE 0 0",
            "SET CHANNEL MIDI_INPUT 0 0 0 ALL",
            "LOAD INSTRUMENT '" + WriteGig(directory.Path("a.gig"), wave) + "' 0 0"});
    }

    /// The one MIDI device's one port. Its number counts on from the ports that earlier tests made.
    static std::string Keyboard() { return simulator::MidiDestinations().at(0); }

    /// Holds a note of a long sample, on the hardware's own clock, until the disk feeds it.
    void StreamANote() {
        Wire({.frames = 200'000, .loop = {100, 199'000}});
        simulator::SendMidi(Keyboard(), {{0x90, 60, 127}});
        EXPECT_TRUE(WaitUntil([&] { return client->Ask("GET CHANNEL STREAM_COUNT 0") == "1"; }));
    }

    TempDirectory directory;
    std::optional<PluginGlobal> global;
    std::optional<ControlClient> client;
};

TEST_F(HardwareDriversTest, BothDriversAreListedWithTheirParameters) {
    Start();
    EXPECT_EQ(client->Ask("LIST AVAILABLE_AUDIO_OUTPUT_DRIVERS"), "COREAUDIO,Plugin");
    EXPECT_EQ(client->Ask("LIST AVAILABLE_MIDI_INPUT_DRIVERS"), "COREMIDI,Plugin");
    EXPECT_EQ(client->Ask("GET AUDIO_OUTPUT_DRIVER INFO COREAUDIO"),
              "DESCRIPTION: Apple CoreAudio\nVERSION: 1.1\n"
              "PARAMETERS: ACTIVE,BUFFERS,BUFFERSIZE,CHANNELS,DEVICE,SAMPLERATE");
    EXPECT_EQ(client->Ask("GET MIDI_INPUT_DRIVER INFO COREMIDI"),
              "DESCRIPTION: Apple CoreMidi\nVERSION: 1.11\nPARAMETERS: ACTIVE,PORTS");

    auto rate = client->Fields(
        "GET AUDIO_OUTPUT_DRIVER_PARAMETER INFO COREAUDIO SAMPLERATE DEVICE='1 Line Out'");
    EXPECT_EQ(rate["DEPENDS"], "DEVICE");
    EXPECT_EQ(rate["POSSIBILITIES"], "44100,48000");

    // Only the rate is given, so the other values in the answer below are the defaults.
    Do({"CREATE AUDIO_OUTPUT_DEVICE COREAUDIO SAMPLERATE=48000"});
    EXPECT_EQ(client->Ask("GET AUDIO_OUTPUT_DEVICE INFO 0"),
              "DRIVER: COREAUDIO\nACTIVE: true\nBUFFERS: 3\nBUFFERSIZE: 128\nCHANNELS: 2\n"
              "DEVICE: '1 Line Out'\nSAMPLERATE: 48000");
}

TEST_F(HardwareDriversTest, APacketComesOutAsInterleavedSamples) {
    // The clock is held before any device exists, so audio runs only when the test advances it and
    // each returned block is predictable.
    simulator::HoldClock();
    Start();
    // Left and right differ in sign and size, so swapped or mixed channels would show.
    Wire({.signal = Values({16384, -8192}, 2), .channels = 2, .loop = {100, 500}});
    // 1024 frames of two channels make 2048 samples.
    EXPECT_THAT(simulator::AdvanceClock(1024), testing::AllOf(testing::SizeIs(2048), Each(0)));

    ASSERT_TRUE(simulator::SendMidi(Keyboard(), {{0x90, 60, 127}}));
    simulator::AdvanceClock(kOneSecond);
    // A held note of half full scale settles at 0.175142, which is 5739.05 steps.
    std::vector<int16_t> expected;
    // The right side is half the left with the other sign, about -2869.5 steps, and comes out as
    // -2869, so the conversion cuts off toward zero.
    for (int frame = 0; frame < 128; ++frame) expected.insert(expected.end(), {5739, -2869});
    EXPECT_EQ(simulator::AdvanceClock(128), expected);

    simulator::SendMidi(Keyboard(), {{0x80, 60, 0}});
    // Two seconds give the release time to fade to exact zeros.
    simulator::AdvanceClock(2 * kOneSecond);
    EXPECT_THAT(simulator::AdvanceClock(128), testing::AllOf(testing::SizeIs(256), Each(0)));
}

TEST_F(HardwareDriversTest, AResetGivesEverythingBackWhileMidiAndAudioFlow) {
    Start();
    StreamANote();
    {
        // The loop takes no stop token and ends only when SendMidi fails. The join at the end of
        // the block therefore returns only once the reset has removed the destination.
        const std::jthread keyboard([destination = Keyboard()] {
            while (simulator::SendMidi(destination, {{0xB0, 1, 64}}))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        Do({"RESET"});
    }
    // The count is taken after the keyboard thread has ended, so nothing it does can disturb the
    // result.
    EXPECT_EQ(simulator::LiveObjects(), 0);

    Do({"CREATE MIDI_INPUT_DEVICE COREMIDI"});
    EXPECT_EQ(client->Fields("GET MIDI_INPUT_PORT INFO 0 0")["NAME"], "'Port 0'");
}

TEST_F(HardwareDriversTest, TheProcessCanEndWhileTheyPlay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto leave = [this] {
        Start();
        StreamANote();
        // The process leaves without running the fixture's destructor, so the devices are still
        // playing as it ends. The exit code carries any failed check to the parent.
        std::exit(HasFailure());
    };
    EXPECT_EXIT(leave(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Varnox::test
