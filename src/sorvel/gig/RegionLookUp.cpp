/*
 * Finds the cell for a set of controller values or zone numbers, and prepares the velocity tables
 * that the look-up by value reads. An index is put together slot by slot, each zone shifted past
 * the bits of the slots before it, and an index without a cell leads to cell 0.
 * UpdateVelocityTable stores a table in the cell that has velocity zone 0 for a combination of the
 * other zones. It has to run again after a change to the cells, the dimensions or the velocity
 * limits, or look-ups would use old splits.
 */
#include <algorithm>
#include <span>

#include "sorvel/gig/Region.h"

namespace gig {
namespace {

constexpr uint32_t kMaxValue = 127;

// Counts 0 zones as one, so that the subtraction cannot wrap around.
uint32_t LastZone(const dimension_def_t& def) {
    return std::max<uint32_t>(def.zones, 1) - 1;
}

uint32_t LowBits(uint32_t value, uint32_t bits) {
    return value & ((1u << bits) - 1);
}

// The zone size is rounded down, so the top values can fall past the last zone: with three zones
// of 42, 127 gives 3 and is held at 2.
uint32_t ZoneOfEqualSplit(const dimension_def_t& def, uint32_t value) {
    const float zone = static_cast<float>(value) / std::max(def.zone_size, 1.0f);
    return std::min(static_cast<uint32_t>(zone), LastZone(def));
}

}  // namespace

// With kMaxDimensions it gives the bits in use altogether, since empty slots have none.
uint32_t Region::BitsBelow(uint32_t slot) const {
    uint32_t bits = 0;
    for (uint32_t i = 0; i < slot; ++i) bits += DimensionDefinitions[i].bits;
    return bits;
}

DimensionRegion* Region::CellAt(uint32_t index) const {
    return index < DimensionRegions.size() ? DimensionRegions[index].get() : nullptr;
}

// Null only when there is no cell 0, as before the region is loaded.
DimensionRegion* Region::CellOrFirst(uint32_t index) const {
    DimensionRegion* cell = CellAt(index);
    return cell ? cell : CellAt(0);
}

uint32_t Region::ZoneOf(uint32_t slot, uint32_t shift, uint32_t value) const {
    const dimension_def_t& def = DimensionDefinitions[slot];
    if (def.split_type == split_type_bit) return LowBits(value, def.bits);

    value = std::min(value, kMaxValue);
    // Cell 0 decides for the whole slot: a limit of 0 there means that none are given.
    if (CellAt(0)->DimensionUpperLimits[slot] == 0) return ZoneOfEqualSplit(def, value);
    for (uint32_t zone = 0; zone < LastZone(def); ++zone) {
        // Looks at the cells that are in zone 0 of the other slots, so their limits hold for all
        // combinations. With limits 31, 63 and 95, the value 64 gives zone 2. The last zone takes
        // what is left, whatever its own limit.
        const DimensionRegion* cell = CellAt(zone << shift);
        if (cell && cell->DimensionUpperLimits[slot] >= value) return zone;
    }
    return LastZone(def);
}

DimensionRegion* Region::GetDimensionRegionByValue(const uint32_t* values) const {
    // Velocity comes last, because each combination of the other zones has its own splits.
    std::optional<uint32_t> velocitySlot;
    uint32_t velocityShift = 0;
    uint32_t index = 0;
    for (uint32_t slot = 0, shift = 0; slot < Dimensions; ++slot) {
        if (DimensionDefinitions[slot].dimension == dimension_velocity) {
            velocitySlot = slot;
            velocityShift = shift;
        } else {
            index |= ZoneOf(slot, shift, values[slot]) << shift;
        }
        shift += DimensionDefinitions[slot].bits;
    }

    // The velocity bits are still 0 in the index, so this is the cell that carries the table for
    // the other zones.
    const DimensionRegion* softest = CellAt(index);
    if (velocitySlot && softest) {
        const uint32_t velocity = std::min(values[*velocitySlot], kMaxValue);
        const uint32_t zone = softest->VelocityTable
                                  ? (*softest->VelocityTable)[velocity]
                                  : ZoneOfEqualSplit(DimensionDefinitions[*velocitySlot], velocity);
        index |= zone << velocityShift;
    }
    return CellOrFirst(index);
}

DimensionRegion* Region::GetDimensionRegionByBit(const uint8_t* zones) const {
    uint32_t index = 0;
    for (uint32_t slot = 0, shift = 0; slot < kMaxDimensions; ++slot) {
        // The zones are joined unmasked, so each must fit the bits of its slot, and entries past
        // the slots in use must be 0.
        index |= uint32_t{zones[slot]} << shift;
        shift += DimensionDefinitions[slot].bits;
    }
    return CellOrFirst(index);
}

void Region::UpdateVelocityTable() {
    const auto inUse = std::span(DimensionDefinitions).first(Dimensions);
    const uint32_t velocitySlot =
        std::ranges::find(inUse, dimension_velocity, &dimension_def_t::dimension) - inUse.begin();

    for (uint32_t index = 0; DimensionRegion* cell = CellAt(index); ++index) {
        // Cleared in each cell, because one that headed velocity zones before may no longer do so.
        cell->VelocityTable.reset();
        if (velocitySlot < Dimensions && HeadsVelocityZones(index, velocitySlot)) {
            FillVelocityTable(index, velocitySlot);
        }
    }
}

/// Whether the cell is in velocity zone 0 and in an existing zone of every other dimension.
bool Region::HeadsVelocityZones(uint32_t index, uint32_t velocitySlot) const {
    for (uint32_t slot = 0; slot < Dimensions; ++slot) {
        const dimension_def_t& def = DimensionDefinitions[slot];
        // With one velocity bit below a dimension of three zones in two bits, index 4 passes as
        // zone 2, while index 6 would be zone 3 and fails.
        if (LowBits(index, def.bits) > (slot == velocitySlot ? 0 : LastZone(def))) return false;
        index >>= def.bits;
    }
    // Bits left over belong to a cell beyond the reach of the dimensions.
    return index == 0;
}

void Region::FillVelocityTable(uint32_t index, uint32_t velocitySlot) {
    DimensionRegion& softest = *CellAt(index);
    const bool hasDimensionLimits = softest.DimensionUpperLimits[velocitySlot] != 0;
    // Leaves the cell without a table, which makes the look-up split the velocities equally.
    if (!hasDimensionLimits && softest.VelocityUpperLimit == 0) return;

    const uint32_t shift = BitsBelow(velocitySlot);
    const uint32_t lastZone = LastZone(DimensionDefinitions[velocitySlot]);
    auto& table = softest.VelocityTable.emplace();
    // Covers the velocities above the last limit that the loop handles.
    table.fill(lastZone);

    uint32_t velocity = 0;
    for (uint32_t zone = 0; zone < lastZone; ++zone) {
        const DimensionRegion* cell = CellAt(index | zone << shift);
        if (!cell) continue;
        // `velocity` runs on from zone to zone, so limits 40 and 80 of three zones give 0 to 40,
        // 41 to 80 and 81 to 127. A zone whose limit is not above the earlier ones gets no
        // velocity. The cap at 127 keeps the index inside the table.
        const uint32_t limit = hasDimensionLimits ? cell->DimensionUpperLimits[velocitySlot]
                                                  : cell->VelocityUpperLimit;
        while (velocity <= std::min(limit, kMaxValue)) table[velocity++] = zone;
    }
}

}  // namespace gig
