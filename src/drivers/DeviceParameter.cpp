#include "drivers/DeviceParameter.h"

#include "drivers/ParameterText.h"

namespace Varnox {

optional<String> DeviceCreationParameter::Depends() const {
    std::vector<String> names;
    for (const auto& [name, prototype] : DependsAsParameters()) names.push_back(name);
    if (names.empty()) return {};
    return JoinWithCommas(names);
}

}  // namespace Varnox
