#pragma once

#include <mutex>
#include <vector>

#include "drivers/DeviceParameterFactory.h"

namespace Varnox {

/// The drivers of one kind, audio or MIDI, with their parameters: the part of a DeviceFactory that
/// does not depend on the device type. Any thread. An unknown driver name throws Exception.
class DriverRegistry {
public:
    /// What is known of one driver class. DeviceFactory adds how to construct it.
    class Driver {
    public:
        virtual ~Driver() = default;
        virtual String Description() const = 0;
        virtual String Version() const = 0;
    };

    /// `kind` names the drivers in messages, as in "audio output".
    explicit DriverRegistry(String kind) : kind(std::move(kind)) {}

    /// Replaces an earlier driver of that name. The driver starts without parameters.
    void Add(const String& name, std::shared_ptr<const Driver> driver);
    void Remove(const String& name);
    /// Does nothing when there is no such driver.
    void EditParameters(const String& name, void (*edit)(DeviceParameterFactory*));

    std::vector<String> Names() const;
    std::shared_ptr<const Driver> Find(const String& name) const;

    DriverParameters CreateParameters(const String& name, const ParameterTexts& given) const;
    std::unique_ptr<DeviceCreationParameter> CreateParameter(const String& name,
                                                             const String& parameter) const;

private:
    struct Entry {
        std::shared_ptr<const Driver> driver;
        DeviceParameterFactory parameters;
    };

    const Entry& FindEntry(const String& name) const;

    const String kind;
    /// Drivers leave when the process exits, while the control server may still be running.
    mutable std::mutex mutex;
    std::map<String, Entry> entries;
};

}  // namespace Varnox
