#pragma once

#include <algorithm>
#include <type_traits>
#include <vector>

#include "common/Exception.h"
#include "common/optional.h"

namespace Varnox {

/// The values that a parameter offers. What is left out does not limit.
template <class T>
struct ParameterLimits {
    optional<T> min{};
    optional<T> max{};
    std::vector<T> possibilities{};

    void CheckRange(T value) const {
        if (min && value < *min) throw Exception("Invalid device parameter value: too small");
        if (max && value > *max) throw Exception("Invalid device parameter value: too big");
    }

    bool IsPossible(T value) const {
        return possibilities.empty() ||
               std::ranges::find(possibilities, value) != possibilities.end();
    }
};

/// The limits of a list are those of its elements.
template <class T>
using LimitsOf =
    ParameterLimits<std::conditional_t<std::is_same_v<T, std::vector<String>>, String, T>>;

}  // namespace Varnox
