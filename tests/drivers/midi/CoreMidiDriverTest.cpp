/*
 * Drives the CoreMIDI input driver against a simulated MIDI service. A test creates a device
 * through the factory, sends packets to the virtual destination the device has published, and
 * reads from a fake engine channel what came out of the port. The simulator can also make a chosen
 * call fail, list clients and destinations, and send notifications. Destination numbers run
 * through the whole process, so expected names are worked out from a probe device. After each test
 * body the fixture checks that no simulator object is left, so devices must be gone by then.
 */
#include <CoreMIDI/CoreMIDI.h>
#include <Simulator/Control.h>
#include <gmock/gmock.h>

#include <string>
#include <string_view>
#include <thread>

#include "Sampler.h"
#include "drivers/midi/MidiInputDeviceFactory.h"
#include "support/ErrorOf.h"
#include "support/FakeEngine.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using Lines = Journal::Lines;
using testing::ElementsAre;

class CoreMidiDriverTest : public testing::Test {
protected:
    ~CoreMidiDriverTest() override { EXPECT_EQ(simulator::LiveObjects(), 0); }

    std::unique_ptr<MidiInputDevice> Create(const ParameterTexts& given = {}) {
        return MidiInputDeviceFactory::Create("COREMIDI", given, &sampler);
    }

    static void SetPorts(MidiInputDevice& device, const char* count) {
        device.DeviceParameters().at("PORTS")->SetValue(count);
    }

    // The process numbers its destinations, so a test counts from where the numbers stand.

    static std::string Destination(int number) {
        return std::string(kPrefix) + std::to_string(number);
    }

    /// The number of the next destination.
    int NextNumber() {
        // The probe takes a number itself and is destroyed on return, so the next device gets the
        // one after it: if the probe publishes "Varnox_in_7", the result is 8. Call this while no
        // other device is alive, because the first destination in the list is taken to be the
        // probe's.
        const auto probe = Create();
        const std::string name = simulator::MidiDestinations().at(0);
        EXPECT_TRUE(name.starts_with(kPrefix)) << name;
        return std::stoi(name.substr(kPrefix.size())) + 1;
    }

    static constexpr std::string_view kPrefix = "Varnox_in_";

    Sampler sampler;
    FakeEngineChannel channel;
};

TEST_F(CoreMidiDriverTest, TheFirstMessageOfEachPacketIsDispatched) {
    // Each inner list is one packet. The low half of a status byte is the channel, so 0x92 reaches
    // the channel connected to 2 below and 0x93 reaches nobody. A pitch bend is the second data
    // byte times 128 plus the first, minus 8192: 0x7F, 0x7F gives 16383 - 8192 = 8191.
    const std::pair<simulator::Packets, Lines> cases[] = {
        {{{0x92, 60, 100}, {0x82, 60, 64}, {0xB2, 7, 127}}, {"on 60 100", "off 60 64", "cc 7 127"}},
        {{{0xD2, 80}, {0xE2, 0x7F, 0x7F}, {0x92, 60, 0}}, {"cc 128 80", "bend 8191", "off 60 0"}},
        {{{0x92, 60, 1, 0x92, 61, 1}, {0x92, 62, 1, 63, 1}}, {"on 60 1", "on 62 1"}},
        {{{0x93, 60, 100}}, {}},
        // Whatever is skipped, the packet after it is found.
        {{{0xF0, 1, 2, 0xF7}, {0xF8}, {0xA2, 60, 16}, {60, 1, 1}, {0x92, 1, 1}}, {"on 1 1"}},
        {{{}, {0x92, 60}, std::vector<uint8_t>(300), {0x92, 2, 1}}, {"on 2 1"}},
        {{{0xB2, 0x80, 1}, {0xE2, 0x80, 0}, {0x92, 0x80, 1}}, {}},
        // Nothing is read beyond the end of the list.
        {{{0xE2, 1}}, {}},
        {{{0xD2}}, {}},
        {{{}}, {}},
        {{}, {}},
    };
    // Packets are expected to arrive although the device is created inactive.
    const auto device = Create({{"ACTIVE", "false"}});
    const std::string destination = simulator::MidiDestinations().at(0);
    device->GetPort(0)->Connect(&channel, midi_chan_t{2});
    for (const auto& [packets, expected] : cases) {
        // Not ASSERT: returning here would leave the port connected to a channel that outlives it.
        EXPECT_TRUE(simulator::SendMidi(destination, packets));
        EXPECT_EQ(channel.midi.Take(), expected) << testing::PrintToString(packets);
    }

    // The program number 0x80 is out of range and must leave no line, so the captured text holds
    // just the one for program 9. Bank select is both passed on as controllers 0 and 32 and
    // remembered by the channel.
    testing::internal::CaptureStdout();
    simulator::SendMidi(destination, {{0xB2, 0, 5}, {0xB2, 32, 3}, {0xC2, 0x80}, {0xC2, 9}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Received MIDI program change (prog=9,ch=2)\n");
    EXPECT_EQ(channel.midi.Take(), (Lines{"cc 0 5", "cc 32 3"}));
    EXPECT_EQ(channel.GetMidiBankMsb(), 5);
    EXPECT_EQ(channel.GetMidiBankLsb(), 3);
    device->GetPort(0)->Disconnect(&channel);
}

TEST_F(CoreMidiDriverTest, PortsCountFromZeroInEachDeviceButDestinationsInTheProcess) {
    // The first device takes n and n + 1, the second n + 2. Shrinking the first gives up n + 1,
    // and growing it again takes n + 3: a number is not used twice, while the new port is still
    // called 'Port 1' in its device.
    const int n = NextNumber();
    const auto first = Create({{"PORTS", "2"}});
    const auto second = Create();
    SetPorts(*first, "1");
    SetPorts(*first, "2");
    EXPECT_THAT(simulator::MidiClients(), ElementsAre("Varnox", "Varnox"));
    EXPECT_THAT(simulator::MidiDestinations(),
                ElementsAre(Destination(n), Destination(n + 2), Destination(n + 3)));

    const std::tuple<MidiInputPort*, const char*, std::string> ports[] = {
        {second->GetPort(0), "'Port 0'", Destination(n + 2)},
        {first->GetPort(1), "'Port 1'", Destination(n + 3)},
    };
    for (const auto& [port, name, destination] : ports) {
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->PortParameters().at("NAME")->Value(), name);
        port->PortParameters().at("NAME")->SetValue("Renamed");
        port->PortParameters().at("CORE_MIDI_BINDINGS")->SetValue("'Keys','Pads'");

        port->Connect(&channel, midi_chan_all);
        // This note goes to the first device's port 0, to which the channel is not connected in
        // either round. If ports were mixed up, "on 1 1" would show up before the expected line.
        // The second note also shows that renaming a port leaves its destination reachable under
        // the old name.
        simulator::SendMidi(Destination(n), {{0x90, 1, 1}});
        simulator::SendMidi(destination, {{0x90, 60, 1}});
        EXPECT_EQ(channel.midi.Take(), Lines{"on 60 1"}) << destination;
        port->Disconnect(&channel);
    }
}

TEST_F(CoreMidiDriverTest, AFailedCreationLeavesNothing) {
    const int n = NextNumber();
    const auto error = [&] {
        return ErrorOf<MidiInputException>([&] { Create({{"PORTS", "3"}}); });
    };
    simulator::FailOnce({"MIDIClientCreate"});
    EXPECT_EQ(error(), "Error opening CoreMidi client");
    // Two destinations are made before the third fails, so the device has to give back both of
    // them and its client.
    simulator::FailOnce({.call = "MIDIDestinationCreate", .after = 2});
    EXPECT_EQ(error(), "Error creating CoreMidi virtual destination");
    EXPECT_EQ(ErrorOf([&] {
                  Create({{"PORTS", "0"}});
              }),
              "Invalid device parameter value: too small");
    EXPECT_EQ(simulator::LiveObjects(), 0);

    const auto device = Create();
    // The two destinations that were made used up n and n + 1. The attempts that failed took no
    // number, so n + 2 is next.
    EXPECT_THAT(simulator::MidiDestinations(), ElementsAre(Destination(n + 2)));
}

TEST_F(CoreMidiDriverTest, OnlyASetupChangeIsReported) {
    const auto device = Create();
    testing::internal::CaptureStdout();
    simulator::NotifyMidiClients(kMIDIMsgSetupChanged);
    simulator::NotifyMidiClients(kMIDIMsgSetupChanged + 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kMIDIMsgSetupChanged\n");
}

TEST_F(CoreMidiDriverTest, ADeviceCanGoWhilePacketsArrive) {
    const simulator::Packets packets(2000, {0x90, 60, 1});
    for (int i = 0; i < 10; ++i) {
        auto device = Create();
        const String destination = simulator::MidiDestinations().at(0);
        std::atomic<bool> arrived = false;
        // The loop ends when the destination is gone and SendMidi returns false. The thread is
        // declared after the flag and the name it uses, so it is joined before they are destroyed.
        const std::jthread sender([&] {
            while (simulator::SendMidi(destination, packets)) {
                arrived = true;
                std::this_thread::yield();
            }
        });
        // Without this wait the device could be gone before the first packet, and nothing would
        // overlap. It is not an ASSERT, because the reset below has to run for the sender to stop.
        EXPECT_TRUE(WaitUntil([&] { return arrived.load(); }));
        device.reset();
    }
}

}  // namespace
}  // namespace Varnox::test
