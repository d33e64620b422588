/*
 * Builds the answers that describe devices and their parameters, and sets device parameters. Each
 * description is a result set of keys and values, filled by the small helpers at the top so that
 * runtime and creation parameters show their limits under the same keys.
 */
#include "network/commands/Devices.h"

namespace Varnox {

namespace {

// The parameters come out sorted by name, as the map keeps them.
template <class Parameter>
void AddValues(VXCPResultSet& answer, const std::map<String, Parameter*>& parameters) {
    for (const auto& [name, parameter] : parameters) answer.Add(name, parameter->Value());
}

// Without a value the key is left out altogether, so a client can tell a missing limit from an
// empty one.
void AddIfPresent(VXCPResultSet& answer, const String& key, const optional<String>& value) {
    if (value) answer.Add(key, *value);
}

// Serves both kinds of parameter. For a runtime parameter `given` is empty and the calls take no
// arguments; for a creation parameter it holds the dependencies.
template <class Parameter, class... Dependencies>
void AddLimits(VXCPResultSet& answer, const Parameter& parameter, const Dependencies&... given) {
    AddIfPresent(answer, "RANGE_MIN", parameter.RangeMin(given...));
    AddIfPresent(answer, "RANGE_MAX", parameter.RangeMax(given...));
    AddIfPresent(answer, "POSSIBILITIES", parameter.Possibilities(given...));
}

}  // namespace

VXCPResultSet DescribeDevice(const Device& device) {
    VXCPResultSet answer;
    answer.Add("DRIVER", device.Driver());
    AddValues(answer, device.DeviceParameters());
    return answer;
}

VXCPResultSet DescribeValues(const std::map<String, DeviceRuntimeParameter*>& parameters) {
    VXCPResultSet answer;
    AddValues(answer, parameters);
    return answer;
}

VXCPResultSet DescribeParameter(const DeviceRuntimeParameter& parameter) {
    VXCPResultSet answer;
    answer.Add("TYPE", parameter.Type());
    answer.Add("DESCRIPTION", parameter.Description());
    answer.Add("FIX", parameter.Fix());
    answer.Add("MULTIPLICITY", parameter.Multiplicity());
    AddLimits(answer, parameter);
    return answer;
}

VXCPResultSet DescribeParameter(const DeviceCreationParameter& parameter,
                                const ParameterTexts& dependencies) {
    VXCPResultSet answer;
    answer.Add("TYPE", parameter.Type());
    answer.Add("DESCRIPTION", parameter.Description());
    answer.Add("MANDATORY", parameter.Mandatory());
    answer.Add("FIX", parameter.Fix());
    answer.Add("MULTIPLICITY", parameter.Multiplicity());
    AddIfPresent(answer, "DEPENDS", parameter.Depends());
    AddIfPresent(answer, "DEFAULT", parameter.Default(dependencies));
    AddLimits(answer, parameter, dependencies);
    return answer;
}

void SetDeviceParameter(Device& device, const String& title, const String& name,
                        const String& value) {
    // With the title "Audio output device 2" and the name "X" this reads "Audio output device 2
    // does not have a device parameter 'X'".
    const String missing = title + " does not have a device parameter '" + name + "'";
    FindOrThrow(device.DeviceParameters(), name, missing).SetValue(value);
}

}  // namespace Varnox
