#pragma once

#include "sorvel/dls/Articulation.h"
#include "sorvel/dls/Resource.h"
#include "sorvel/dls/Sampler.h"

namespace DLS {

class File;
class Instrument;
class Sample;

struct dls_range_t {
    uint16_t Low;
    uint16_t High;
};

/// The wave pool table index of a link to no sample.
inline constexpr uint32_t kNoSample = 0xFFFFFFFF;

/// Plays one sample over a range of keys and velocities.
class Region : public Resource, public Articulator, public Sampler {
public:
    Region(Instrument* instrument, RIFF::List* regionList);

    /// Looked up on first use, which loads the file's samples. None for a link that leads nowhere.
    Sample* GetSample();
    void SetSample(Sample* sample);

    /// Keeps the instrument's regions ordered by their low key.
    virtual void SetKeyRange(uint16_t low, uint16_t high);

    /// Leaves the region's strings and id as they are in the file.
    void UpdateChunks() override;

    dls_range_t KeyRange{0, 127};
    dls_range_t VelocityRange{0, 127};
    uint16_t KeyGroup = 0;  ///< 0 is none.
    uint16_t Layer = 0;
    bool SelfNonExclusive = false;
    bool PhaseMaster = false;
    uint16_t PhaseGroup = 0;
    bool MultiChannel = false;
    uint32_t Channel = 0;

protected:
    /// Turns every cue index that the region holds into a pointer, before the cues are renumbered.
    virtual void ResolveLinks() { GetSample(); }
    /// Drops every link to a sample that is about to be deleted. The links have been resolved.
    virtual void Unlink(const Sample* sample);

    RIFF::List* RegionList;
    uint32_t WavePoolTableIndex = 0;
    Sample* SampleRef = nullptr;
    uint16_t RegionOptions;  ///< As last read or written, like WaveLinkOptions.
    uint16_t WaveLinkOptions = 0;

private:
    friend class File;
    friend class Instrument;

    Instrument& OwningInstrument() const;
    File& OwningFile() const;
    void ReadHeader();
    void ReadWaveLink();
    void WriteHeader();
    void WriteWaveLink();
};

}  // namespace DLS
