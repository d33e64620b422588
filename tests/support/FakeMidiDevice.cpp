/*
 * Gives tests a MIDI input device whose ports they feed by hand, created directly or through the
 * driver factory.
 */
#include "support/FakeMidiDevice.h"

namespace Varnox::test {

FakeMidiDevice::FakeMidiDevice(DriverParameters parameters, Sampler* sampler)
    : MidiInputDevice(std::move(parameters), sampler),
      listening(Parameter<ParameterActive>().ValueAsBool()) {
    // Calls CreateMidiPort() of this class, which is possible only here in the body, with
    // portLimit already set.
    AcquirePorts(Parameter<ParameterPorts>().ValueAsInt());
}

std::unique_ptr<MidiInputPort> FakeMidiDevice::CreateMidiPort() {
    if (PortCount() >= portLimit) throw MidiInputException("No more ports");
    // The current count serves as the new port's number, so ports are numbered from 0 without
    // gaps.
    return std::make_unique<MidiInputPort>(this, PortCount());
}

FakeMidiDriver::FakeMidiDriver() = default;

std::unique_ptr<FakeMidiDevice> FakeMidiDriver::Create(const ParameterTexts& given) {
    // A device only tests its sampler for null.
    auto* const anySampler = reinterpret_cast<Sampler*>(this);
    auto device = MidiInputDeviceFactory::Create(FakeMidiDevice::Name(), given, anySampler);
    return std::unique_ptr<FakeMidiDevice>(&FakeMidiDevice::Of(device.release()));
}

}  // namespace Varnox::test
