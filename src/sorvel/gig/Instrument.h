#pragma once

#include <array>
#include <memory>
#include <vector>

#include "sorvel/dls/Instrument.h"
#include "sorvel/gig/MidiRule.h"
#include "sorvel/gig/Region.h"

namespace gig {

class File;

struct range_t {
    uint8_t low = 0;
    uint8_t high = 0;
};

/// Regions on a keyboard. They are all made with the instrument.
class Instrument : public DLS::Instrument {
public:
    Instrument(File* file, RIFF::List* insList, progress_t* progress = nullptr);

    /// Audio thread. Where regions overlap, the last one; none for a key without any.
    Region* GetRegion(uint32_t key) const {
        return key < RegionKeyTable.size() ? RegionKeyTable[key] : nullptr;
    }

    /// Audio thread. None past the last rule.
    MidiRule* GetMidiRule(int i) const {
        return i >= 0 && i < std::ssize(MidiRules) ? MidiRules[i].get() : nullptr;
    }

    Region* GetFirstRegion() { return static_cast<Region*>(RegionsCursor.First()); }
    Region* GetNextRegion() { return static_cast<Region*>(RegionsCursor.Next()); }
    /// For range-based loops, on any thread, that neither add nor delete regions.
    auto AllRegions() const { return Regions.As<Region>(); }

    /// Covers all keys, and has one cell without a sample.
    Region* AddRegion();
    void DeleteRegion(Region* region);
    void UpdateRegionKeyTable();

    File* GetFile() const;
    void LoadRegions() override { LoadRegions(nullptr); }
    void UpdateChunks() override;

    int32_t Attenuation = 0;
    uint16_t EffectSend = 0;
    int16_t FineTune = 0;
    uint16_t PitchbendRange = 0;
    bool PianoReleaseMode = false;
    range_t DimensionKeyRange;  ///< The keys that switch the keyboard dimension.

private:
    void LoadRegions(progress_t* progress);
    void ReadParameters(RIFF::Chunk* chunk);
    void ReadMidiRules(RIFF::Chunk* chunk);

    std::array<Region*, 128> RegionKeyTable{};
    std::vector<std::unique_ptr<MidiRule>> MidiRules;
};

}  // namespace gig
