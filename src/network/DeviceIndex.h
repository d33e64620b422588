#pragma once

#include <map>

namespace Varnox {

/// The number by which clients know a device: its key in one of the sampler's maps, or -1.
template <class DeviceType>
int DeviceIndex(const std::map<unsigned, DeviceType*>& devices, const DeviceType* wanted) {
    for (const auto& [index, device] : devices) {
        if (device == wanted) return static_cast<int>(index);
    }
    return -1;
}

}  // namespace Varnox
