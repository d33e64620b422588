/*
 * Adds and deletes the dimensions of a region and rearranges its cells to match the new index
 * layout. Both edits load the region, check the request, and move the cells while
 * DimensionDefinitions still describes the old layout. The definitions and the dimension count
 * change after that, and the layer count and velocity tables are then derived anew. SplitCells and
 * MergeCells each build a new array of cells and hand it to ReplaceCells, which drops what was
 * left behind and brings the RIFF lists into index order.
 */
#include <algorithm>

#include "sorvel/gig/Exception.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"
#include "sorvel/gig/Region.h"

namespace gig {
namespace {

constexpr int kValueCount = 128;
constexpr uint8_t kTopLimit = kValueCount - 1;

/// The last two have no name and no source of values here.
constexpr dimension_t kBitDimensions[] = {
    dimension_samplechannel, dimension_layer,  dimension_releasetrigger, dimension_keyboard,
    dimension_roundrobin,    dimension_random, dimension_t{0x88},        dimension_t{0x89},
};

// The last entry falls off the end, so it must be unused. RequireRoomFor sees to that by refusing
// when the slots are full.
template <class Slots>
void InsertSlot(Slots& slots, uint32_t slot, typename Slots::value_type value) {
    std::shift_right(slots.begin() + slot, slots.end(), 1);
    slots[slot] = value;
}

// `inUse` still counts the slot that goes: with 3 in use, erasing slot 1 of a, b, c leaves a, c,
// blank.
template <class Slots>
void EraseSlot(Slots& slots, uint32_t slot, uint32_t inUse, typename Slots::value_type blank) {
    std::shift_left(slots.begin() + slot, slots.begin() + inUse, 1);
    slots[inUse - 1] = blank;
}

/// `index` with a zone of `bits` bits put in at bit `shift`.
uint32_t InsertZone(uint32_t index, uint32_t shift, uint32_t bits, uint32_t zone) {
    // The bits from `shift` upwards make room for the zone and those below stay. Index 5 (101)
    // with zone 3 in two bits at bit 1 becomes 16 | 6 | 1 = 23 (10111).
    const uint32_t below = index & ((1u << shift) - 1);
    return (index - below) << bits | zone << shift | below;
}

// Four zones end at 31, 63, 95 and 127, three at 41, 84 and 127. A zone past the last, which spare
// bits allow, would go beyond the range and is held at 127.
uint8_t EqualUpperLimit(int zone, int zones) {
    return std::clamp<int>((zone + 1) * kValueCount / zones - 1, 0, kTopLimit);
}

}  // namespace

// `zones` must not be 0. The zone size is rounded down to a whole number, so three zones get 42,
// and is at least 1 even for more than 128 zones.
dimension_def_t Region::Define(dimension_t dimension, uint8_t bits, uint8_t zones) {
    if (std::ranges::count(kBitDimensions, dimension)) return {dimension, bits, zones};
    const float zoneSize = std::max(kValueCount / zones, 1);
    return {dimension, bits, zones, split_type_normal, zoneSize};
}

void Region::CountLayers() {
    Layers = 1;
    for (const dimension_def_t& def : DimensionDefinitions) {
        if (def.dimension == dimension_layer) Layers = def.zones;
    }
}

void Region::AddDimension(const dimension_def_t* def) {
    LoadDimensionData();
    // Throws before any cell is changed, and rules out 0 zones, by which Define divides.
    RequireRoomFor(*def);

    const dimension_def_t added = Define(def->dimension, def->bits, def->zones);
    // The sample channel takes the lowest bits of the index and pushes the other slots up. Any
    // other dimension goes behind those in use.
    const uint32_t slot = added.dimension == dimension_samplechannel ? 0 : Dimensions;
    SplitCells(slot, added);
    InsertSlot(DimensionDefinitions, slot, added);
    ++Dimensions;
    CountLayers();
    UpdateVelocityTable();
}

void Region::RequireRoomFor(const dimension_def_t& def) const {
    const auto refuse = [](const String& reason) {
        throw Exception("Could not add new dimension, " + reason);
    };
    const uint32_t limit = SlotLimit();
    const uint32_t bitsInUse = BitsBelow(kMaxDimensions);
    const String maximum = "max. amount of " + std::to_string(limit);

    if (Dimensions >= limit) refuse(maximum + " dimensions already reached");
    // Refuses even a dimension without bits once the bits are used up.
    if (bitsInUse >= limit) refuse(maximum + " dimension bits already reached");
    if (bitsInUse + def.bits > limit) {
        refuse("new dimension would exceed " + maximum + " dimension bits");
    }
    if (std::ranges::count(DimensionDefinitions, def.dimension, &dimension_def_t::dimension)) {
        refuse("there is already a dimension of the same type");
    }
    // The check above has limited the bits, so the shift stays small. Two bits allow 1 to 4 zones.
    if (def.zones == 0 || def.zones > 1 << def.bits) refuse("invalid number of zones");
}

void Region::SplitCells(uint32_t slot, const dimension_def_t& def) {
    const auto copyOf = [this](const DimensionRegion& cell) {
        return std::make_unique<DimensionRegion>(AddCellList(), cell);
    };
    const uint32_t shift = BitsBelow(slot);
    const uint32_t oldCount = 1 << BitsBelow(kMaxDimensions);

    // A file can lack only its last cells: a gap would move all behind it at the next load. So the
    // missing ones become what played in their place.
    for (uint32_t old = 1; old < oldCount; ++old) {
        if (!DimensionRegions[old]) DimensionRegions[old] = copyOf(*DimensionRegions[0]);
    }

    Cells cells;
    for (uint32_t old = 0; old < oldCount; ++old) {
        DimensionRegion& original = *DimensionRegions[old];
        // Done before the copies are made, so that they take over limits that already have the new
        // slot.
        InsertSlot(original.DimensionUpperLimits, slot, kTopLimit);
        // Runs over all values of the bits, not just the zones in use, because the array must have
        // no gaps. Three zones in two bits turn each old cell into four.
        for (uint32_t zone = 0; zone < 1u << def.bits; ++zone) {
            // Zone 0 takes the old cell itself. Only its ownership moves, so `original` stays
            // valid for the copies that follow.
            auto cell = zone == 0 ? std::move(DimensionRegions[old]) : copyOf(original);
            SetUpperLimit(*cell, slot, def, EqualUpperLimit(zone, def.zones));
            cells[InsertZone(old, shift, def.bits, zone)] = std::move(cell);
        }
    }
    ReplaceCells(std::move(cells));
}

/// A cell gets only the limits that its save keeps, so that it plays alike once saved and loaded.
/// Version 2 keeps none but the velocity limit of its own; without it a dimension splits equally.
void Region::SetUpperLimit(DimensionRegion& cell, uint32_t slot, const dimension_def_t& def,
                           uint8_t limit) const {
    if (GetFile()->IsVersion3()) {
        cell.DimensionUpperLimits[slot] = limit;
        return;
    }
    cell.DimensionUpperLimits[slot] = 0;
    // Another dimension leaves this limit as it was copied, so the velocity splits made earlier
    // hold in each new cell.
    if (def.dimension == dimension_velocity) cell.VelocityUpperLimit = limit;
}

void Region::DeleteDimension(const dimension_def_t* def) {
    LoadDimensionData();
    uint32_t slot = 0;
    while (slot < Dimensions && def != &DimensionDefinitions[slot]) ++slot;
    // The address is compared, not the content, so a copy of a definition is refused.
    if (slot == Dimensions) throw Exception("Invalid dimension_def_t pointer");

    // Needs the old definitions and the old count, so it comes before both change.
    MergeCells(slot);
    EraseSlot(DimensionDefinitions, slot, Dimensions, {});
    --Dimensions;
    CountLayers();
    UpdateVelocityTable();
}

void Region::MergeCells(uint32_t slot) {
    const uint32_t shift = BitsBelow(slot);
    const uint32_t bits = DimensionDefinitions[slot].bits;
    const uint32_t newCount = 1 << (BitsBelow(kMaxDimensions) - bits);

    Cells cells;
    for (uint32_t index = 0; index < newCount; ++index) {
        // Reads the old cell that has zone 0 in the deleted slot. With one bit deleted at bit 1,
        // new index 3 (11) takes old index 5 (101).
        cells[index] = std::move(DimensionRegions[InsertZone(index, shift, bits, 0)]);
        // The old indices rise with the new ones and cells have no gaps, so nothing can follow the
        // first missing one.
        if (!cells[index]) break;
        EraseSlot(cells[index]->DimensionUpperLimits, slot, Dimensions, kTopLimit);
    }
    ReplaceCells(std::move(cells));
}

/// The cells still in place are dropped. The order of the lists is all that tells a cell's index.
void Region::ReplaceCells(Cells cells) {
    RIFF::List* cellLists = RegionList->GetSubList(kList3prg);
    // The callers have moved out the cells they keep, so those found here are the ones to drop.
    // Their lists must go while the cells that point to them still exist, which ends with the
    // assignment below.
    for (DimensionRegion* dropped : AllDimensionRegions()) {
        cellLists->DeleteSubChunk(dropped->SamplerList);
    }
    DimensionRegions = std::move(cells);

    const std::vector<DimensionRegion*> kept = AllDimensionRegions();
    // Moving each list to the end, in index order, leaves them all sorted by index, with the newly
    // added ones in their places.
    for (DimensionRegion* cell : kept) cellLists->MoveSubChunk(cell->SamplerList, nullptr);
    DimensionRegionCount = kept.size();
}

}  // namespace gig
