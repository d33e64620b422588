#pragma once

#include <limits>
#include <optional>

namespace Varnox {

/// The lowest key from 0 upward that is not in the ordered map `taken`; none if all are.
template <class Map, class Id = typename Map::key_type>
std::optional<Id> LowestFreeId(const Map& taken) {
    for (Id id = 0;; ++id) {
        if (!taken.contains(id)) return id;
        if (id == std::numeric_limits<Id>::max()) return std::nullopt;
    }
}

/// One above the highest key of `taken`, so that a client does not mistake a new object for one
/// that was just removed. Gaps are filled only when the numbers have run out.
template <class Map, class Id = typename Map::key_type>
std::optional<Id> NextId(const Map& taken) {
    if (taken.empty()) return Id{0};
    const Id highest = taken.rbegin()->first;
    if (highest < std::numeric_limits<Id>::max()) return highest + 1;
    return LowestFreeId(taken);
}

}  // namespace Varnox
