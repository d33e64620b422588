#pragma once

#include "common/global.h"

/// Processor features that the sampler could switch on. It switches on none: the floating-point
/// mode of the render thread belongs to the host.
class Features {
public:
    static void detect() {}
    static bool enableDenormalsAreZeroMode() { return false; }
    static Varnox::String featuresAsString() { return "disabled at compile time"; }
};
