#pragma once

#include "common/CommaList.h"
#include "drivers/DriverRegistry.h"

namespace Varnox {

/// Makes devices by driver name; the audio and the MIDI factory are this template. Any thread. An
/// unknown driver or parameter name throws Exception.
///
/// `Factory` is the derived class, which supplies Registry() and may hide CheckParameters(). A
/// driver class has a static Name(), Description() and Version(), and is constructed from its
/// DriverParameters and `Arguments`.
template <class Factory, class DeviceType, class... Arguments>
class DeviceFactory {
public:
    /// Driver `T` is available as long as this object lives.
    template <class T>
    class InnerFactoryRegistrator {
    public:
        InnerFactoryRegistrator() {
            Factory::Registry().Add(T::Name(), std::make_shared<InnerFactoryTemplate<T>>());
        }
        ~InnerFactoryRegistrator() { Factory::Registry().Remove(T::Name()); }
        InnerFactoryRegistrator(const InnerFactoryRegistrator&) = delete;
    };

    /// Driver `D` has parameter `P` as long as this object lives. Make it after the driver's
    /// registrator.
    template <class D, class P>
    class ParameterRegistrator {
    public:
        ParameterRegistrator() {
            Factory::Registry().EditParameters(D::Name(), DeviceParameterFactory::Register<P>);
        }
        ~ParameterRegistrator() {
            Factory::Registry().EditParameters(D::Name(), DeviceParameterFactory::Unregister<P>);
        }
        ParameterRegistrator(const ParameterRegistrator&) = delete;
    };

    /// Driver `D` with all its parameters, in one object.
    template <class D, class... P>
    class DriverRegistrator : InnerFactoryRegistrator<D>, ParameterRegistrator<D, P>... {};

    /// Parameters that are not `given` take their defaults; unknown names are ignored. A value out
    /// of range is refused before the driver sees it.
    static std::unique_ptr<DeviceType> Create(const String& driver, const ParameterTexts& given,
                                              Arguments... arguments) {
        const auto factory =
            std::static_pointer_cast<const InnerFactory>(Factory::Registry().Find(driver));
        DriverParameters parameters = Factory::Registry().CreateParameters(driver, given);
        for (const auto& [name, parameter] : parameters) parameter->CheckValueInRange(given);
        Factory::CheckParameters(parameters);

        auto device = factory->Create(std::move(parameters), arguments...);
        for (const auto& [name, parameter] : device->DeviceParameters()) {
            parameter->Attach(device.get());
        }
        return device;
    }

    /// Withdraws a driver with its parameters, if there is one of that name.
    static void RemoveDriver(const String& driver) { Factory::Registry().Remove(driver); }

    /// In ascending byte order.
    static std::vector<String> AvailableDrivers() { return Factory::Registry().Names(); }
    static String AvailableDriversAsString() { return CommaList(AvailableDrivers()); }

    static String GetDriverDescription(const String& driver) {
        return Factory::Registry().Find(driver)->Description();
    }
    static String GetDriverVersion(const String& driver) {
        return Factory::Registry().Find(driver)->Version();
    }

    /// Fresh, unattached parameters that hold their defaults.
    static DriverParameters GetAvailableDriverParameters(const String& driver) {
        return Factory::Registry().CreateParameters(driver, {});
    }
    static std::unique_ptr<DeviceCreationParameter> GetDriverParameter(const String& driver,
                                                                       const String& parameter) {
        return Factory::Registry().CreateParameter(driver, parameter);
    }

protected:
    /// Throws Exception for values that no driver of this kind should be given.
    static void CheckParameters(const DriverParameters&) {}

private:
    class InnerFactory : public DriverRegistry::Driver {
    public:
        virtual std::unique_ptr<DeviceType> Create(DriverParameters, Arguments...) const = 0;
    };

    template <class T>
    class InnerFactoryTemplate final : public InnerFactory {
        String Description() const override { return T::Description(); }
        String Version() const override { return T::Version(); }
        std::unique_ptr<DeviceType> Create(DriverParameters parameters,
                                           Arguments... arguments) const override {
            return std::make_unique<T>(std::move(parameters), arguments...);
        }
    };
};

}  // namespace Varnox
