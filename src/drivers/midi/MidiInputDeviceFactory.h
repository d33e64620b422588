#pragma once

#include "drivers/DeviceFactory.h"
#include "drivers/midi/MidiInputDevice.h"

namespace Varnox {

/// The MIDI input drivers of the process. Create() also takes the sampler that the device will
/// serve, and a driver is constructed as `T(DriverParameters, Sampler*)`.
class MidiInputDeviceFactory
    : public DeviceFactory<MidiInputDeviceFactory, MidiInputDevice, Sampler*> {
    friend DeviceFactory;

    static DriverRegistry& Registry();
};

}  // namespace Varnox
