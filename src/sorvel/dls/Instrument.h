#pragma once

#include "sorvel/dls/Ids.h"
#include "sorvel/dls/Region.h"

namespace DLS {

class File;

inline constexpr uint32_t kInstrumentHeaderSize = 12;

class Instrument : public Resource, public Articulator {
public:
    Instrument(File* file, RIFF::List* instrumentList);

    Region* GetFirstRegion();
    Region* GetNextRegion() { return RegionsCursor.Next(); }
    /// For walks that leave the cursor alone.
    const RIFF::OwnedList<Region>& GetRegions();
    /// Does nothing the second time. Every call that needs the regions makes this one.
    virtual void LoadRegions();

    /// Covers all keys and velocities, and has no sample.
    Region* AddRegion();
    /// Ignores a region of another instrument, and so does MoveRegion.
    void DeleteRegion(Region* region);
    /// Moves to the end when `before` is none.
    void MoveRegion(Region* region, Region* before);

    void UpdateChunks() override;

    bool IsDrum = false;
    uint16_t Bank = 0;  ///< Derived from the next two, which are the ones that a save writes.
    uint8_t BankCoarse = 0;
    uint8_t BankFine = 0;
    uint32_t Program = 0;
    uint32_t RegionCount = 0;  ///< What the file claims: never use it as a bound.

protected:
    /// The two halves of AddRegion, between which a derived class makes a region of its own kind.
    RIFF::List* AddRegionList();
    void AppendNewRegion(std::unique_ptr<Region> region);

    RIFF::List* InstrumentList;
    RIFF::OwnedList<Region> Regions;
    RIFF::OwnedList<Region>::Cursor RegionsCursor{Regions};

private:
    friend class File;

    uint32_t regionListType = kListRgn;
};

}  // namespace DLS
