#pragma once

#include <utility>

#include "drivers/DeviceParameter.h"

namespace Varnox {

/// What audio output and MIDI input devices share: each owns the parameters it was made from.
class Device {
public:
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    /// The name under which the device's driver is registered.
    virtual String Driver() const = 0;

    /// Control threads. Setting one of them acts on the device.
    std::map<String, DeviceCreationParameter*> DeviceParameters() const {
        return BorrowParameters(Parameters);
    }

protected:
    explicit Device(DriverParameters parameters) : Parameters(std::move(parameters)) {}

    /// The parameter of a class that the driver has registered.
    template <class P>
    P& Parameter() const {
        return dynamic_cast<P&>(*Parameters.at(P::Name()));
    }

private:
    DriverParameters Parameters;
};

}  // namespace Varnox
