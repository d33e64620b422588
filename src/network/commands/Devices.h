#pragma once

// What the audio output and the MIDI input commands have in common.

#include <map>

#include "drivers/Device.h"
#include "network/commands/Values.h"

namespace Varnox {

/// The borrowed value under `key`. Throws `message` when there is none.
template <class Key, class Value>
Value& FindOrThrow(const std::map<Key, Value*>& map, const Key& key, const String& message) {
    const auto found = map.find(key);
    if (found == map.end()) throw Exception(message);
    return *found->second;
}

/// `kind` names the devices in the error message.
template <class DeviceType>
DeviceType& FindDevice(const std::map<unsigned, DeviceType*>& devices, unsigned index,
                       const String& kind) {
    return FindOrThrow(devices, index,
                       "There is no " + kind + " device with index " + ToString(index) + '.');
}

/// The lowest-numbered device of a driver, or null.
template <class DeviceType>
DeviceType* FindDeviceOfDriver(const std::map<unsigned, DeviceType*>& devices,
                               const String& driver) {
    for (const auto& [index, device] : devices) {
        if (device->Driver() == driver) return device;
    }
    return nullptr;
}

template <class Factory>
VXCPResultSet DescribeDriver(const String& driver) {
    VXCPResultSet answer;
    answer.Add("DESCRIPTION", Factory::GetDriverDescription(driver));
    answer.Add("VERSION", Factory::GetDriverVersion(driver));
    if (const auto parameters = Factory::GetAvailableDriverParameters(driver);
        !parameters.empty()) {
        answer.Add("PARAMETERS", NameList(parameters));
    }
    return answer;
}

VXCPResultSet DescribeDevice(const Device& device);

/// The values of an audio channel's or a MIDI port's parameters.
VXCPResultSet DescribeValues(const std::map<String, DeviceRuntimeParameter*>& parameters);

VXCPResultSet DescribeParameter(const DeviceRuntimeParameter& parameter);
VXCPResultSet DescribeParameter(const DeviceCreationParameter& parameter,
                                const ParameterTexts& dependencies);

/// `title` names the device in the error message.
void SetDeviceParameter(Device& device, const String& title, const String& name,
                        const String& value);

}  // namespace Varnox
