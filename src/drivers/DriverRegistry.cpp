/*
 * Keeps each driver together with its parameter factory in one map behind one mutex. FindEntry()
 * takes no lock and returns a reference into the map, so its callers lock first and finish with
 * the reference before they unlock. Find() hands out shared ownership instead, so a driver stays
 * usable after its removal.
 */
#include "drivers/DriverRegistry.h"

#include <cctype>

#include "common/Exception.h"

namespace Varnox {
namespace {

// The text must not be empty, since front() needs a character.
String Capitalized(String text) {
    text.front() = static_cast<char>(std::toupper(text.front()));
    return text;
}

}  // namespace

void DriverRegistry::Add(const String& name, std::shared_ptr<const Driver> driver) {
    const std::lock_guard lock(mutex);
    entries[name] = {std::move(driver), {}};
}

void DriverRegistry::Remove(const String& name) {
    const std::lock_guard lock(mutex);
    entries.erase(name);
}

void DriverRegistry::EditParameters(const String& name, void (*edit)(DeviceParameterFactory*)) {
    const std::lock_guard lock(mutex);
    if (const auto found = entries.find(name); found != entries.end()) {
        // Runs under the lock, which is not recursive: `edit` must not call back into this
        // registry.
        edit(&found->second.parameters);
    }
}

std::vector<String> DriverRegistry::Names() const {
    const std::lock_guard lock(mutex);
    std::vector<String> names;
    for (const auto& [name, entry] : entries) names.push_back(name);
    return names;
}

std::shared_ptr<const DriverRegistry::Driver> DriverRegistry::Find(const String& name) const {
    const std::lock_guard lock(mutex);
    return FindEntry(name).driver;
}

DriverParameters DriverRegistry::CreateParameters(const String& name,
                                                  const ParameterTexts& given) const {
    const std::lock_guard lock(mutex);
    const DeviceParameterFactory& factory = FindEntry(name).parameters;
    // Unknown names are refused only here; a driver with at least one parameter ignores them.
    if (factory.IsEmpty() && !given.empty()) {
        throw Exception("Driver '" + name + "' does not have any parameters.");
    }
    return factory.CreateAllParams(given);
}

std::unique_ptr<DeviceCreationParameter> DriverRegistry::CreateParameter(
    const String& name, const String& parameter) const {
    const std::lock_guard lock(mutex);
    const DeviceParameterFactory& factory = FindEntry(name).parameters;
    // The factory's own message would not name the driver. FindEntry() stays outside the try, so
    // an unknown driver keeps its own message.
    try {
        return factory.Create(parameter, ParameterTexts{});
    } catch (const Exception&) {
        throw Exception(Capitalized(kind) + " driver '" + name + "' does not have a parameter '" +
                        parameter + "'.");
    }
}

const DriverRegistry::Entry& DriverRegistry::FindEntry(const String& name) const {
    const auto found = entries.find(name);
    if (found == entries.end()) throw Exception("There is no " + kind + " driver '" + name + "'.");
    return found->second;
}

}  // namespace Varnox
