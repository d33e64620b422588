#pragma once

#include <map>
#include <memory>

#include "common/global.h"
#include "common/optional.h"

namespace Varnox {

class Device;

/// Parameter values by name, as a client typed them.
using ParameterTexts = std::map<String, String>;

/// Parameters by name, owned by the holder of the map.
template <class Parameter>
using OwnedParameters = std::map<String, std::unique_ptr<Parameter>>;

/// A view of `owned` that is valid as long as its owner lives.
template <class Parameter>
std::map<String, Parameter*> BorrowParameters(const OwnedParameters<Parameter>& owned) {
    std::map<String, Parameter*> borrowed;
    for (const auto& [name, parameter] : owned) borrowed.emplace(name, parameter.get());
    return borrowed;
}

/// A setting of a device, an audio channel or a MIDI port, shown and set as text. Parameters take
/// no lock: they are for control threads, one at a time. To write one, derive from a class of
/// RuntimeParameters.h.
class DeviceRuntimeParameter {
public:
    virtual ~DeviceRuntimeParameter() = default;

    virtual String Type() const = 0;
    virtual String Description() const = 0;
    /// Whether the parameter is read-only.
    virtual bool Fix() const { return false; }
    /// Whether the value is a list.
    virtual bool Multiplicity() const = 0;

    virtual optional<String> RangeMin() const = 0;
    virtual optional<String> RangeMax() const = 0;
    virtual optional<String> Possibilities() const = 0;

    virtual String Value() const = 0;
    /// Throws Exception, and keeps the old value, when the new one is refused.
    virtual void SetValue(const String& text) = 0;
};

/// A parameter that can be given when a device is created. Its default and its limits may follow
/// from the values `given` for other parameters of the driver. To write one, derive from a class of
/// CreationParameters.h.
class DeviceCreationParameter : public DeviceRuntimeParameter {
public:
    /// For front-ends only: creation does not enforce it.
    virtual bool Mandatory() const { return false; }

    /// A prototype of each parameter that this one depends on. They must not form a cycle.
    virtual std::map<String, DeviceCreationParameter*> DependsAsParameters() const { return {}; }
    optional<String> Depends() const;

    virtual optional<String> Default(const ParameterTexts& given) const = 0;
    virtual optional<String> RangeMin(const ParameterTexts& given) const = 0;
    virtual optional<String> RangeMax(const ParameterTexts& given) const = 0;
    virtual optional<String> Possibilities(const ParameterTexts& given) const = 0;

    optional<String> Default() const { return Default({}); }
    optional<String> RangeMin() const final { return RangeMin({}); }
    optional<String> RangeMax() const final { return RangeMax({}); }
    optional<String> Possibilities() const final { return Possibilities({}); }

    /// Throws Exception when the value lies outside the range; constructors take any value.
    virtual void CheckValueInRange(const ParameterTexts& given) const = 0;

    /// From now on a new value acts on `device`. Until then it is only stored.
    void Attach(Device* device) { pDevice = device; }

protected:
    /// Null until attached.
    template <class DeviceType>
    DeviceType* AttachedDevice() const {
        return static_cast<DeviceType*>(pDevice);
    }

private:
    Device* pDevice = nullptr;
};

/// Every parameter of a driver, as its devices are built from them.
using DriverParameters = OwnedParameters<DeviceCreationParameter>;

}  // namespace Varnox
