#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include "engines/gig/Midi.h"

namespace Varnox::gig {

/// Which key last sounded in each key group; the group's next note cuts that key off.
///
/// A key lies in one region and so in one group. Keeping the group by key, instead of the key by
/// group, gives a table of fixed size that fits every instrument, also while it is being edited.
class KeyGroupOwners {
public:
    static constexpr int kNoGroup = 0;

    std::optional<int> OwnerOf(int group) const {
        if (group == kNoGroup) return std::nullopt;
        const auto owner = std::ranges::find(groupOfKey, group);
        if (owner == groupOfKey.end()) return std::nullopt;
        return static_cast<int>(owner - groupOfKey.begin());
    }

    void Claim(int group, int key) {
        if (group == kNoGroup) return;
        std::ranges::replace(groupOfKey, group, kNoGroup);
        groupOfKey[key] = group;
    }

    void Release(int key) { groupOfKey[key] = kNoGroup; }
    void Clear() { groupOfKey.fill(kNoGroup); }

private:
    std::array<int, kMidiKeyCount> groupOfKey{};
};

}  // namespace Varnox::gig
