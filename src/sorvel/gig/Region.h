#pragma once

#include <array>
#include <memory>
#include <vector>

#include "sorvel/dls/Region.h"
#include "sorvel/gig/DimensionRegion.h"
#include "sorvel/gig/Progress.h"

namespace gig {

class File;
class Instrument;

/// A range of keys whose sound is split further by up to eight dimensions. Every combination of
/// their zones is a cell, a DimensionRegion, whose index holds each zone in that dimension's bits.
///
/// A region that was loaded with auto-load off has no dimensions and no cells until it is edited
/// or saved. Any other has cell 0.
class Region : public DLS::Region {
public:
    Region(Instrument* parent, RIFF::List* regionList);

    /// Audio thread. `values` has one entry for each dimension. Gives cell 0 in place of a cell
    /// that the file lacks.
    DimensionRegion* GetDimensionRegionByValue(const uint32_t* values) const;
    /// The same for eight zone numbers.
    DimensionRegion* GetDimensionRegionByBit(const uint8_t* zones) const;
    /// The cells that exist, in index order. Allocates.
    std::vector<DimensionRegion*> AllDimensionRegions() const;

    /// Takes `dimension`, `bits` and `zones`. Each new cell is a copy of the one it is split from.
    void AddDimension(const dimension_def_t* def);
    /// `def` must point into DimensionDefinitions. The cells of its zone 0 stay.
    void DeleteDimension(const dimension_def_t* def);
    /// To be called after the upper limits of velocity zones have been changed.
    void UpdateVelocityTable();

    /// The region's own link, which a save takes from cell 0.
    Sample* GetSample();
    /// None for an index that leads nowhere. Loads the samples on first use.
    Sample* GetSampleFromWavePool(uint32_t index, progress_t* progress = nullptr);
    File* GetFile() const;

    void SetKeyRange(uint16_t low, uint16_t high) override;
    void UpdateChunks() override;

    uint32_t Dimensions = 0;
    /// From the lowest bits of the index upwards.
    std::array<dimension_def_t, kMaxDimensions> DimensionDefinitions{};
    uint32_t DimensionRegionCount = 0;
    /// Filled from the front without gaps, but not always as far as the dimensions reach.
    std::array<std::unique_ptr<DimensionRegion>, kMaxDimensionRegions> DimensionRegions;
    uint32_t Layers = 1;  ///< The zones of the layer dimension.

protected:
    void ResolveLinks() override;
    void Unlink(const DLS::Sample* sample) override;

private:
    friend class File;
    friend class Instrument;

    using Cells = decltype(DimensionRegions);

    /// The dimensions that the file's version allows, and also the bits.
    uint32_t SlotLimit() const;
    /// The position of a slot's lowest bit in a cell's index.
    uint32_t BitsBelow(uint32_t slot) const;
    static dimension_def_t Define(dimension_t dimension, uint8_t bits, uint8_t zones);

    void LoadDimensionData();
    uint32_t LoadDimensionRegions(RIFF::List* regionList);
    void ReadDimensions(RIFF::Chunk* links);
    void ReadSampleLinks(RIFF::Chunk* links);
    void WriteLinks();
    RIFF::List* AddCellList();

    DimensionRegion* CellAt(uint32_t index) const;
    DimensionRegion* CellOrFirst(uint32_t index) const;
    uint32_t ZoneOf(uint32_t slot, uint32_t shift, uint32_t value) const;
    bool HeadsVelocityZones(uint32_t index, uint32_t velocitySlot) const;
    void FillVelocityTable(uint32_t index, uint32_t velocitySlot);

    void RequireRoomFor(const dimension_def_t& def) const;
    void SplitCells(uint32_t slot, const dimension_def_t& def);
    void SetUpperLimit(DimensionRegion& cell, uint32_t slot, const dimension_def_t& def,
                       uint8_t limit) const;
    void MergeCells(uint32_t slot);
    void ReplaceCells(Cells cells);
    void CountLayers();

    bool dimensionDataLoaded = false;
    /// Not while cell 0 has no sample, as in a plain DLS region: a save would lose the only link.
    bool linkFollowsFirstCell = false;
};

}  // namespace gig
