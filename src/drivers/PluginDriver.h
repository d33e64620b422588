#pragma once

#include <functional>
#include <utility>

#include "common/global.h"

namespace Varnox {

/// What the two drivers named "Plugin" share. A plug-in instance feeds such a device from the
/// host's threads, but the sampler owns it, and a front-end can have it destroyed at any time.
class PluginDriver {
public:
    static String Name() { return "Plugin"; }
    static String Description() { return Name(); }
    static String Version() { return "1.1"; }

    /// `release` is called before any part of the device is destroyed, under the control lock. It
    /// returns once the host's threads have left the device for good.
    void SetOwner(std::function<void()> release) { releaseFromOwner = std::move(release); }

protected:
    ~PluginDriver() = default;

    /// The first thing that a device's destructor does.
    void LeaveOwner() const {
        if (releaseFromOwner) releaseFromOwner();
    }

private:
    std::function<void()> releaseFromOwner;
};

}  // namespace Varnox
