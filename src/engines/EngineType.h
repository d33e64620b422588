#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "common/global.h"
#include "engines/Engine.h"
#include "engines/EngineChannel.h"

namespace Varnox {

/// What the two factories know of one kind of engine. Any thread may use the registry.
struct EngineType {
    String name;   ///< As listed to clients. Names are accepted in any letter case.
    String alias;  ///< A second name that is accepted but not listed.
    std::unique_ptr<Engine> (*createEngine)();
    std::unique_ptr<EngineChannel> (*createChannel)();

    /// Makes a type known to the factories for the rest of the process, in place of any earlier
    /// one of that name: `EngineType::Register<gig::Engine, gig::EngineChannel>("GIG",
    /// "GigEngine")`.
    template <class EngineClass, class ChannelClass>
    static void Register(String name, String alias) {
        Register({std::move(name), std::move(alias), &Make<Engine, EngineClass>,
                  &Make<EngineChannel, ChannelClass>});
    }
    static void Register(const EngineType& type);

    /// Throws "Unknown engine type".
    static EngineType Find(const String& name);
    /// In alphabetical order.
    static std::vector<String> Names();

    static bool SameName(const String& a, const String& b);

private:
    template <class Base, class Derived>
    static std::unique_ptr<Base> Make() {
        return std::make_unique<Derived>();
    }
};

}  // namespace Varnox
