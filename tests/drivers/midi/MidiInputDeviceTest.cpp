/*
 * Checks how a MIDI input device changes its number of ports and its listening state, and which
 * errors the factory reports. The fixture is itself a listener: setting PORTS makes the device
 * call back into it, and it journals what it hears for the test to compare. Set() turns an
 * exception into its text, so an empty string means that the value was accepted.
 */
#include <gtest/gtest.h>

#include "support/ErrorOf.h"
#include "support/FakeMidiDevice.h"
#include "support/Journal.h"

namespace Varnox::test {
namespace {

using Lines = Journal::Lines;

class MidiInputDeviceTest : public testing::Test, MidiPortCountListener {
protected:
    // The device already has its first port by now, so the journal starts with the first change a
    // test makes.
    MidiInputDeviceTest() { device->AddMidiPortCountListener(this); }

    String Set(const String& name, const String& text) {
        return ErrorOf([&] { device->DeviceParameters().at(name)->SetValue(text); });
    }
    void ExpectPorts(unsigned count) {
        EXPECT_EQ(device->PortCount(), count);
        EXPECT_EQ(device->DeviceParameters().at("PORTS")->Value(), std::to_string(count));
    }

    FakeMidiDriver driver;
    std::unique_ptr<FakeMidiDevice> device = driver.Create();
    Journal heard;

private:
    void MidiPortCountChanged(int count) override { heard.Add("count", count); }
    void MidiPortToBeRemoved(MidiInputPort* port) override { Hear("removing", port); }
    void MidiPortAdded(MidiInputPort* port) override { Hear("added", port); }

    void Hear(const char* what, MidiInputPort* port) {
        // This runs inside the callback, so it pins down the timing: a port can already be looked
        // up when its arrival is announced, and still be looked up when its removal is.
        EXPECT_EQ(device->GetPort(port->GetPortNumber()), port);
        heard.Add(what, port->PortParameters().at("NAME")->Value());
    }
};

TEST_F(MidiInputDeviceTest, PortsComeAndGoAtTheTopAndListenersHearOfIt) {
    Set("PORTS", "1");
    EXPECT_EQ(heard.Take(), Lines{});
    Set("PORTS", "3");
    EXPECT_EQ(heard.Take(), (Lines{"added 'Port 1'", "added 'Port 2'", "count 3"}));
    Set("PORTS", "1");
    EXPECT_EQ(heard.Take(), (Lines{"removing 'Port 2'", "removing 'Port 1'", "count 1"}));
    EXPECT_EQ(ErrorOf<MidiInputException>([&] { device->GetPort(1); }), "There is no port 1");
}

TEST_F(MidiInputDeviceTest, PortInUseIsNotRemoved) {
    Set("PORTS", "4");
    // Each pair is a sampler channel and its port. Going from 4 to 2 would remove ports 3 and 2,
    // and port 2 is used by channels 5 and 7, of which the first is named. Going to 3 removes just
    // port 3, which nobody uses.
    device->SetPortsInUseQuery([] {
        return std::vector<MidiInputDevice::PortUse>{{0, 1}, {5, 2}, {7, 2}};
    });
    EXPECT_EQ(Set("PORTS", "2"), "Sampler channel 5 is still connected to MIDI port 2");
    ExpectPorts(4);
    EXPECT_EQ(Set("PORTS", "3"), "");
    ExpectPorts(3);
}

TEST_F(MidiInputDeviceTest, PortThatCannotBeMadeLeavesTheOldPorts) {
    // Port 1 can still be made, but port 2 cannot. The new port 1 is then taken away again, and
    // since the count ends where it began, no "count" line is heard.
    device->portLimit = 2;
    EXPECT_EQ(Set("PORTS", "3"), "No more ports");
    ExpectPorts(1);
    EXPECT_EQ(heard.Take(), (Lines{"added 'Port 1'", "removing 'Port 1'"}));
}

TEST_F(MidiInputDeviceTest, PortCountIsBoundedAtCreationAndLater) {
    for (const auto& entry : ParameterTexts{{"0", "too small"}, {"101", "too big"}}) {
        const String error = "Invalid device parameter value: " + entry.second;
        EXPECT_EQ(ErrorOf([&] { driver.Create({{"PORTS", entry.first}}); }), error);
        EXPECT_EQ(Set("PORTS", entry.first), error);
    }
    EXPECT_EQ(driver.Create({{"PORTS", "100"}})->PortCount(), 100u);
}

TEST_F(MidiInputDeviceTest, ActiveSwitchesListening) {
    Set("ACTIVE", "false");
    EXPECT_FALSE(device->listening);
    Set("ACTIVE", "true");
    EXPECT_TRUE(device->listening);
}

TEST_F(MidiInputDeviceTest, UnattachedParametersOnlyStore) {
    for (const auto& [name, text] : ParameterTexts{{"ACTIVE", "false"}, {"PORTS", "4"}}) {
        // This parameter belongs to no device, so setting it has no ports to make and nothing to
        // switch.
        const auto parameter = MidiInputDeviceFactory::GetDriverParameter("FAKE", name);
        parameter->SetValue(text);
        EXPECT_EQ(parameter->Value(), text);
    }
}

TEST_F(MidiInputDeviceTest, FactoryErrorsNameMidiDrivers) {
    // Driver names are matched by case: "FAKE" exists, "fake" does not.
    EXPECT_EQ(ErrorOf([] { MidiInputDeviceFactory::Create("fake", {}, nullptr); }),
              "There is no midi input driver 'fake'.");
    EXPECT_EQ(ErrorOf([] { MidiInputDeviceFactory::GetDriverParameter("FAKE", "X"); }),
              "Midi input driver 'FAKE' does not have a parameter 'X'.");
}

}  // namespace
}  // namespace Varnox::test
