/*
 * Turns a parameter's dependencies into one text for display, or no value without any.
 */
#include "drivers/DeviceParameter.h"

#include "common/CommaList.h"

namespace Varnox {

optional<String> DeviceCreationParameter::Depends() const {
    const auto dependencies = DependsAsParameters();
    if (dependencies.empty()) return {};
    return NameList(dependencies);
}

}  // namespace Varnox
