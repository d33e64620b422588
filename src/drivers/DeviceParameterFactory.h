#pragma once

#include "drivers/DeviceParameter.h"

namespace Varnox {

/// Makes the creation parameters of one driver by name. It takes no lock.
class DeviceParameterFactory {
public:
    /// `T` has a static Name(), a constructor from text and one that takes the default. It replaces
    /// an earlier class of that name.
    template <class T>
    static void Register(DeviceParameterFactory* pParameterFactory) {
        pParameterFactory->InnerFactories[T::Name()] = std::make_unique<InnerFactoryTemplate<T>>();
    }

    template <class T>
    static void Unregister(DeviceParameterFactory* pParameterFactory) {
        pParameterFactory->InnerFactories.erase(T::Name());
    }

    bool IsEmpty() const { return InnerFactories.empty(); }

    /// Throws Exception for an unknown name or a malformed text.
    std::unique_ptr<DeviceCreationParameter> Create(const String& name, const String& text) const;

    /// Takes the value from `given`, or else the default that follows from `given` and from the
    /// defaults of the other parameters.
    std::unique_ptr<DeviceCreationParameter> Create(const String& name,
                                                    const ParameterTexts& given) const;

    /// Every registered parameter, each made as above. Unknown names in `given` are ignored.
    DriverParameters CreateAllParams(const ParameterTexts& given = {}) const;

private:
    class InnerFactory {
    public:
        virtual ~InnerFactory() = default;
        virtual std::unique_ptr<DeviceCreationParameter> Create() const = 0;
        virtual std::unique_ptr<DeviceCreationParameter> Create(const String& text) const = 0;
    };

    template <class T>
    class InnerFactoryTemplate final : public InnerFactory {
        std::unique_ptr<DeviceCreationParameter> Create() const override {
            return std::make_unique<T>();
        }
        std::unique_ptr<DeviceCreationParameter> Create(const String& text) const override {
            return std::make_unique<T>(text);
        }
    };

    const InnerFactory& Find(const String& name) const;
    ParameterTexts DependencyValues(const DeviceCreationParameter& parameter,
                                    const ParameterTexts& given) const;

    std::map<String, std::unique_ptr<InnerFactory>> InnerFactories;
};

}  // namespace Varnox
