#pragma once

#include "drivers/PluginDriver.h"
#include "drivers/midi/MidiInputDevice.h"

namespace Varnox {

/// The MIDI input of a plug-in instance: the one port that the host's MIDI calls dispatch into.
/// PORTS can be nothing but 1, at creation as later.
class MidiInputDevicePlugin : public MidiInputDevice, public PluginDriver {
public:
    class MidiInputPortPlugin : public MidiInputPort {
    public:
        explicit MidiInputPortPlugin(MidiInputDevicePlugin* device) : MidiInputPort(device, 0) {}
    };

    MidiInputDevicePlugin(DriverParameters parameters, Sampler* sampler);
    ~MidiInputDevicePlugin() override { LeaveOwner(); }

    /// Any thread. The port lasts as long as the device: PORTS goes neither below 1 nor above.
    MidiInputPort* Port() const { return port; }

    void Listen() override {}
    void StopListen() override {}
    String Driver() const override { return Name(); }

protected:
    std::unique_ptr<MidiInputPort> CreateMidiPort() override;

private:
    MidiInputPort* port = nullptr;
};

}  // namespace Varnox
