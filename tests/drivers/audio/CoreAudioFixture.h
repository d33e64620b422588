#pragma once

#include <Simulator/Control.h>
#include <gmock/gmock.h>

#include "drivers/audio/CAAudioDeviceListModel.h"

namespace Varnox::test {

/// A machine with two output devices: "Line Out", and "Rack", which is the default.
///
/// The device list lasts as long as the process, and only the devices of its first scan report
/// their changes. So a test begins with the list made on these two, or scanned again if an earlier
/// test made it; `listMade` false leaves a list that does not exist yet to the test.
class CoreAudioFixture : public testing::Test {
protected:
    explicit CoreAudioFixture(bool listMade = true) {
        simulator::SetAudioDevices({lineOut, rack}, rack.id);
        if (listMade) List();
        simulator::SignalDeviceListChanged();
    }
    ~CoreAudioFixture() override {
        EXPECT_EQ(simulator::LiveObjects(), 0);
        simulator::Reset();
    }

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
