#pragma once

#include "drivers/DeviceFactory.h"
#include "drivers/audio/AudioOutputDevice.h"

namespace Varnox {

/// The audio output drivers of the process. A driver is constructed as `T(DriverParameters)`.
class AudioOutputDeviceFactory : public DeviceFactory<AudioOutputDeviceFactory, AudioOutputDevice> {
    friend DeviceFactory;

    static DriverRegistry& Registry();
    static void CheckParameters(const DriverParameters& parameters);
};

}  // namespace Varnox
