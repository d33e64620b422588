#pragma once

#include <array>

#include "drivers/midi/MidiInputDeviceFactory.h"

namespace Varnox::test {

/// A MIDI device without a source: a test plays through Send() or a port's Dispatch calls.
class FakeMidiDevice : public MidiInputDevice {
public:
    static String Name() { return "FAKE"; }
    static String Description() { return "Fake MIDI input"; }
    static String Version() { return "1.0"; }

    FakeMidiDevice(DriverParameters parameters, Sampler* sampler);

    /// The device behind a pointer that a sampler or the factory has handed out.
    static FakeMidiDevice& Of(MidiInputDevice* device) {
        return dynamic_cast<FakeMidiDevice&>(*device);
    }

    /// A channel message for that frame of the next cycle, listening or not.
    void Send(std::array<uint8_t, 3> message, int frame = 0, unsigned port = 0) {
        GetPort(port)->DispatchRaw(message.data(), frame);
    }

    void Listen() override { listening = true; }
    void StopListen() override { listening = false; }
    String Driver() const override { return Name(); }

    bool listening;
    /// The driver refuses to have more ports than this.
    unsigned portLimit = ~0u;

protected:
    std::unique_ptr<MidiInputPort> CreateMidiPort() override;
};

/// While it lives, the MIDI driver "FAKE" is registered, with ACTIVE and PORTS (1).
class FakeMidiDriver
    : MidiInputDeviceFactory::DriverRegistrator<FakeMidiDevice, MidiInputDevice::ParameterActive,
                                                MidiInputDevice::ParameterPorts> {
public:
    FakeMidiDriver();

    /// A device that belongs to no sampler, but acts on bank selects and program changes as if it
    /// did.
    std::unique_ptr<FakeMidiDevice> Create(const ParameterTexts& given = {});
};

}  // namespace Varnox::test
