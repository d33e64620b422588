#include "drivers/midi/MidiInputDevicePlugin.h"

namespace Varnox {

MidiInputDevicePlugin::MidiInputDevicePlugin(DriverParameters parameters, Sampler* sampler)
    : MidiInputDevice(std::move(parameters), sampler) {
    // Any other count is refused here as it is when PORTS is set later.
    AcquirePorts(Parameter<ParameterPorts>().ValueAsInt());
    port = GetPort(0);
}

std::unique_ptr<MidiInputPort> MidiInputDevicePlugin::CreateMidiPort() {
    if (!Ports.empty()) throw MidiInputException("A Plugin MIDI input device has exactly one port");
    return std::make_unique<MidiInputPortPlugin>(this);
}

}  // namespace Varnox
