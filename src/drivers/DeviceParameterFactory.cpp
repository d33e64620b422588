/*
 * Builds parameters by finding their class by name and working out a value where none was given.
 * Create() and DependencyValues() call each other until they reach a given value or a parameter
 * without dependencies, so a cycle would recurse without end.
 */
#include "drivers/DeviceParameterFactory.h"

#include "common/Exception.h"

namespace Varnox {

std::unique_ptr<DeviceCreationParameter> DeviceParameterFactory::Create(const String& name,
                                                                        const String& text) const {
    return Find(name).Create(text);
}

std::unique_ptr<DeviceCreationParameter> DeviceParameterFactory::Create(
    const String& name, const ParameterTexts& given) const {
    const InnerFactory& factory = Find(name);
    if (given.contains(name)) return factory.Create(given.at(name));

    // Only an instance can tell its dependencies and default, so one is made first. Its
    // constructor knew nothing of `given`, which is why the default is asked for again here.
    auto parameter = factory.Create();
    const optional<String> text = parameter->Default(DependencyValues(*parameter, given));
    if (text) return factory.Create(*text);
    return parameter;
}

DriverParameters DeviceParameterFactory::CreateAllParams(const ParameterTexts& given) const {
    DriverParameters parameters;
    for (const auto& [name, factory] : InnerFactories) parameters[name] = Create(name, given);
    return parameters;
}

const DeviceParameterFactory::InnerFactory& DeviceParameterFactory::Find(const String& name) const {
    const auto found = InnerFactories.find(name);
    if (found == InnerFactories.end()) throw Exception("No such parameter: '" + name + "'.");
    return *found->second;
}

ParameterTexts DeviceParameterFactory::DependencyValues(const DeviceCreationParameter& parameter,
                                                        const ParameterTexts& given) const {
    ParameterTexts values;
    for (const auto& [name, prototype] : parameter.DependsAsParameters()) {
        // A dependency that is not given is resolved with its own dependencies first.
        values[name] = given.contains(name) ? given.at(name) : Create(name, given)->Value();
    }
    return values;
}

}  // namespace Varnox
