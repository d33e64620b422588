/*
 * Loads a region's cells and dimensions from its RIFF lists, keeps the links between cells and
 * samples, and writes them back on a save. Loading completes once, either in the constructor or,
 * with auto-load off, at the first edit, link resolution or save. It creates a cell for each
 * "3ewl" list and then reads "3lnk" in order, each step going on where the last one stopped
 * reading. A save first settles the region's own link from cell 0, then lets the base class and
 * the cells write their chunks, and writes the link table last.
 */
#include "sorvel/gig/Region.h"

#include <algorithm>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"

// "3lnk" holds the number of cells, a record for each dimension slot, and the wave pool index of
// each possible cell.

namespace gig {
namespace {

constexpr uint32_t kSlotsInVersion2 = 5;
constexpr uint32_t kSlotsOffset = 4;

// Read from the file as raw bytes, so the order of the members and the size of eight bytes must
// stay as they are.
struct SlotRecord {
    uint8_t dimension;
    uint8_t bits;
    uint8_t lowestBit;  ///< Written for other software, like the mask.
    uint8_t mask;
    uint8_t zones;  ///< 0 is as many as the bits allow.
    uint8_t unused[3];
};

// The five slots of version 2 put the links at 4 + 5 * 8 = 44, the eight of version 3 at 68.
constexpr uint32_t SampleLinksOffset(uint32_t slots) {
    return kSlotsOffset + slots * sizeof(SlotRecord);
}

constexpr const char* kInvalidDimensions = "Invalid dimension definitions.";

}  // namespace

Region::Region(Instrument* parent, RIFF::List* regionList) : DLS::Region(parent, regionList) {
    if (GetFile()->GetAutoLoad()) LoadDimensionData();
}

File* Region::GetFile() const {
    return static_cast<Instrument*>(GetParent())->GetFile();
}

uint32_t Region::SlotLimit() const {
    return GetFile()->IsVersion3() ? kMaxDimensions : kSlotsInVersion2;
}

void Region::LoadDimensionData() {
    if (dimensionDataLoaded) return;
    GetFile()->GuardLoading([this] {
        const uint32_t cells = LoadDimensionRegions(RegionList);
        if (RIFF::Chunk* links = DLS::OpenChunk(RegionList, kChunk3lnk)) {
            // The stored count is capped to the cells that were created, so that loops up to it
            // meet no empty entry.
            DimensionRegionCount = std::min(links->ReadUint32(), cells);
            ReadDimensions(links);
            UpdateVelocityTable();
            ReadSampleLinks(links);
            GetSample();
        }
        // Without a "3prg" list the region still gets a first cell, because look-ups and edits use
        // cell 0 without a check.
        if (cells == 0)
            DimensionRegions[0] = std::make_unique<DimensionRegion>(this, AddCellList());
        DimensionRegionCount = std::max(DimensionRegionCount, 1u);
        linkFollowsFirstCell = DimensionRegions[0]->SampleRef != nullptr;
    });
    // Set last, so that after a load that throws out of here the next call tries again.
    dimensionDataLoaded = true;
}

// The position of a list becomes the index of its cell. A missing "3prg" is allowed and gives 0,
// but one without any cell list throws, as does one with more lists than the array can hold.
uint32_t Region::LoadDimensionRegions(RIFF::List* regionList) {
    RIFF::List* cellLists = regionList->GetSubList(kList3prg);
    if (!cellLists) return 0;
    const std::vector<RIFF::List*> lists = cellLists->GetSubLists(kList3ewl);
    if (lists.empty()) throw Exception("No dimension region found.");
    if (lists.size() > kMaxDimensionRegions) throw Exception(kInvalidDimensions);

    for (size_t i = 0; i < lists.size(); ++i) {
        DimensionRegions[i] = std::make_unique<DimensionRegion>(this, lists[i]);
    }
    return lists.size();
}

void Region::ReadDimensions(RIFF::Chunk* links) {
    Dimensions = 0;
    for (uint32_t slot = 0; slot < SlotLimit(); ++slot) {
        SlotRecord record;
        links->ReadSceptical(&record, sizeof record, 1);
        if (record.dimension == dimension_none) continue;
        // Must come before the shift below, which then sees at most 8 bits.
        if (BitsBelow(slot) + record.bits > kMaxDimensions) throw Exception(kInvalidDimensions);

        // Eight bits would allow 256 zones, which a byte cannot hold, so the count stops at 255.
        // With two bits, a stored 0 gives 4 zones and a stored 6 is cut to 4.
        const uint8_t mostZones = std::min(1 << record.bits, UINT8_MAX);
        const uint8_t zones = record.zones ? std::min(record.zones, mostZones) : mostZones;
        // Look-ups and edits count on the slots in use coming first. An empty slot has no bits,
        // so closing a gap leaves every cell where it is.
        for (DimensionRegion* cell : AllDimensionRegions()) {
            // Dimensions is never above `slot` here, so limits move down or stay, and none is
            // overwritten before it is read. If slot 1 is empty, the limits of slot 2 move to slot
            // 1.
            cell->DimensionUpperLimits[Dimensions] = cell->DimensionUpperLimits[slot];
        }
        DimensionDefinitions[Dimensions] =
            Define(dimension_t{record.dimension}, record.bits, zones);
        ++Dimensions;
    }
    CountLayers();
}

void Region::ReadSampleLinks(RIFF::Chunk* links) {
    // The table has 32 entries in version 2 and 256 in version 3. A cell past its end gets no link
    // here.
    const uint32_t count = std::min(DimensionRegionCount, 1u << SlotLimit());
    for (uint32_t i = 0; i < count; ++i) {
        DimensionRegions[i]->SampleRef = GetSampleFromWavePool(links->ReadUint32());
    }
}

RIFF::List* Region::AddCellList() {
    return RegionList->GetOrAddSubList(kList3prg)->AddSubList(kList3ewl);
}

std::vector<DimensionRegion*> Region::AllDimensionRegions() const {
    std::vector<DimensionRegion*> cells;
    for (const auto& cell : DimensionRegions) {
        if (cell) cells.push_back(cell.get());
    }
    return cells;
}

Sample* Region::GetSample() {
    return static_cast<Sample*>(DLS::Region::GetSample());
}

Sample* Region::GetSampleFromWavePool(uint32_t index, progress_t* progress) {
    File* file = GetFile();
    // Checked first, so that an index that leads nowhere does not load the samples.
    if (index >= file->WavePoolCount) return nullptr;
    file->LoadSamples(progress);
    return static_cast<Sample*>(file->GetSampleOfCue(index));
}

void Region::ResolveLinks() {
    LoadDimensionData();
    DLS::Region::ResolveLinks();
}

void Region::Unlink(const DLS::Sample* sample) {
    DLS::Region::Unlink(sample);
    for (const auto& cell : DimensionRegions) {
        // Cells fill the array from the front, so the first empty entry ends them. A region that
        // is not loaded yet stops at once.
        if (!cell) break;
        if (cell->SampleRef == sample) cell->SampleRef = nullptr;
    }
}

void Region::SetKeyRange(uint16_t low, uint16_t high) {
    DLS::Region::SetKeyRange(low, high);
    static_cast<Instrument*>(GetParent())->UpdateRegionKeyTable();
}

void Region::UpdateChunks() {
    LoadDimensionData();
    if (GetFile()->GetSamples().empty()) {
        throw Exception("Could not update gig::Region, there are no samples");
    }
    Sample* const first = DimensionRegions[0]->SampleRef;
    // If cell 0 had a sample at the last load or save and has lost it since, the region's link is
    // cleared too. If it had none then either, the region's own link stays.
    if (first || linkFollowsFirstCell) SetSample(first);
    linkFollowsFirstCell = first != nullptr;
    DLS::Region::UpdateChunks();
    for (DimensionRegion* cell : AllDimensionRegions()) cell->UpdateChunks();
    WriteLinks();
}

void Region::WriteLinks() {
    const uint32_t slots = SlotLimit();
    const uint32_t possibleCells = 1 << slots;
    const bool isNew = !RegionList->GetSubChunk(kChunk3lnk);
    DLS::ChunkWriter links(RegionList, kChunk3lnk,
                           SampleLinksOffset(slots) + possibleCells * sizeof(uint32_t));
    if (isNew) RegionList->MoveSubChunk(links.GetChunk(), RegionList->GetSubList(kList3prg));

    links.Put32(DimensionRegionCount);
    for (uint32_t slot = 0; slot < slots; ++slot) {
        const dimension_def_t& def = DimensionDefinitions[slot];
        const uint32_t lowestBit = def.dimension == dimension_none ? 0 : BitsBelow(slot);
        links.Put8(def.dimension).Put8(def.bits).Put8(lowestBit);
        // The mask marks the slot's bits within a cell's index: two bits starting at bit 1 give 3
        // << 1 = 6.
        links.Put8(((1 << def.bits) - 1) << lowestBit).Put8(def.zones);
        links.Skip(sizeof SlotRecord::unused);
    }
    // Runs over each possible index, not just the existing cells, so that the entries without a
    // cell are marked as having no sample.
    for (uint32_t i = 0; i < possibleCells; ++i) {
        const DimensionRegion* cell = CellAt(i);
        links.Put32(cell ? GetFile()->GetNewCueOfSample(cell->SampleRef) : DLS::kNoSample);
    }
}

}  // namespace gig
