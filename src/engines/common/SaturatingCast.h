#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace Varnox {

/// Truncates like a cast, but is defined for every value: those out of range give the nearest end
/// of it, and NaN gives 0. Times and frequencies from an instrument file can be absurdly large.
template <std::integral Integer>
Integer SaturatingCast(double value) {
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(Limits::max())) return Limits::max();
    if (value <= static_cast<double>(Limits::min())) return Limits::min();
    return static_cast<Integer>(value);
}

}  // namespace Varnox
