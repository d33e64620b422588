#include "drivers/midi/MidiInputDevicePlugin.h"

namespace Varnox {

MidiInputDevicePlugin::MidiInputDevicePlugin(DriverParameters parameters, Sampler* sampler)
    : MidiInputDevice(std::move(parameters), sampler) {
    AcquirePorts(1);
    port = GetPort(0);
}

std::unique_ptr<MidiInputPort> MidiInputDevicePlugin::CreateMidiPort() {
    if (port) throw MidiInputException("A Plugin MIDI input device has exactly one port");
    return std::make_unique<MidiInputPortPlugin>(this);
}

}  // namespace Varnox
