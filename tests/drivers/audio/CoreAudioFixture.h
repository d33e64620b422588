#pragma once

#include <Simulator/Control.h>
#include <gmock/gmock.h>

#include "drivers/audio/CAAudioDeviceListModel.h"

namespace Varnox::test {

/// A machine with two output devices: "Line Out", and "Rack", which is the default. The device list
/// has not looked at it yet, as long as each test has a process of its own.
class CoreAudioFixture : public testing::Test {
protected:
    CoreAudioFixture() { simulator::SetAudioDevices({lineOut, rack}, rack.id); }
    ~CoreAudioFixture() override { EXPECT_EQ(simulator::LiveObjects(), 0); }

    static CAAudioDeviceListModel& List() { return *CAAudioDeviceListModel::GetModel(); }

    static void Replug(std::vector<simulator::AudioDevice> devices, AudioDeviceID defaultOutput) {
        simulator::SetAudioDevices(std::move(devices), defaultOutput);
        simulator::SignalDeviceListChanged();
    }

    const simulator::AudioDevice lineOut{};
    const simulator::AudioDevice rack{.id = 7,
                                      .name = "Rack",
                                      .uid = "rack-1",
                                      .outputStreams = {2, 4},
                                      .sampleRate = 96000.9,
                                      .sampleRates = {{96000, 96000}, {8000.5, 48000}}};
};

}  // namespace Varnox::test
