#pragma once

#include <vector>

#include "sorvel/dls/File.h"
#include "sorvel/gig/Group.h"
#include "sorvel/gig/Instrument.h"
#include "sorvel/gig/Progress.h"
#include "sorvel/gig/Sample.h"

namespace gig {

/// A Gigasampler file. Its groups, samples and instruments are loaded on first use. Part of its
/// wave pool may lie in extension files beside it: piano.gx01, piano.gx02 for piano.gig.
class File : public DLS::File {
public:
    static constexpr DLS::dls_version_t VERSION_2 = {0, 2, 0xE154, 0x0130};
    static constexpr DLS::dls_version_t VERSION_3 = {0, 3, 0xA37B, 0x0131};

    /// An empty version 3 file, to be written by Save(path).
    File();
    /// `riffFile` is borrowed and must outlive this object.
    explicit File(RIFF::File* riffFile);

    /// Every other file follows the rules of version 2.
    bool IsVersion3() const { return Version && Version->Major == VERSION_3.Major; }

    /// With auto-load off, instruments load without the samples and without their regions'
    /// dimensions: quick, and enough for names and key ranges.
    void SetAutoLoad(bool on) { AutoLoad = on; }
    bool GetAutoLoad() const { return AutoLoad; }

    // The All... calls are for range-based loops that neither add nor delete. They load what they
    // need and leave the cursors alone.

    Sample* GetFirstSample(progress_t* progress = nullptr);
    Sample* GetNextSample() { return static_cast<Sample*>(SamplesCursor.Next()); }
    auto AllSamples() { return GetSamples().As<Sample>(); }
    /// The sample needs a Resize before the file can be saved.
    Sample* AddSample();
    /// Unlinks the regions and cells that play the sample, for which it loads them all.
    void DeleteSample(Sample* sample);
    /// Straight into the file, if that has checksums at all. They are never verified.
    void SetSampleChecksum(Sample* sample, uint32_t crc);

    Instrument* GetFirstInstrument();
    Instrument* GetNextInstrument() { return static_cast<Instrument*>(InstrumentsCursor.Next()); }
    /// None past the end. Reports progress when it has to load.
    Instrument* GetInstrument(uint32_t index, progress_t* progress = nullptr);
    auto AllInstruments() { return GetInstruments().As<Instrument>(); }
    Instrument* AddInstrument();
    void DeleteInstrument(Instrument* instrument);

    Group* GetFirstGroup();
    Group* GetNextGroup() { return GroupsCursor.Next(); }
    /// None past the end. Moves the group cursor there.
    Group* GetGroup(uint32_t index);
    /// Never empty.
    const RIFF::OwnedList<Group>& AllGroups();
    Group* AddGroup();
    /// With its samples.
    void DeleteGroup(Group* group);
    /// Its samples move to the first other group.
    void DeleteGroupOnly(Group* group);

    void LoadSamples() override { LoadSamples(nullptr); }
    void LoadInstruments() override { LoadInstruments(nullptr); }
    virtual void LoadSamples(progress_t* progress);
    virtual void LoadInstruments(progress_t* progress);
    virtual void LoadGroups();

    /// Loads everything first, whatever auto-load says.
    void UpdateChunks() override;

protected:
    RIFF::List* FindWavePool() override;
    void OnSaved() override;

private:
    friend class Group;
    friend class Region;
    friend class Sample;

    struct PoolWave;

    std::vector<PoolWave> FindWaves();
    RIFF::File* OpenExtensionFile(uint32_t fileNo);
    void LoadEverything();

    std::vector<RIFF::Chunk*> FindGroupNameChunks();
    void AssignGroupNameChunks();
    void UpdateGroupChunks();
    void RequireDeletable(const Group* group);
    void RemoveGroup(Group* group);

    void ReadChecksums();
    void StoreChecksum(Sample& sample, Sample::Checksum checksum);
    void UpdateChecksumChunk(bool isNewFile);
    void UpdateStatisticsChunk(bool isNewFile);

    RIFF::OwnedList<Group> Groups;
    RIFF::OwnedList<Group>::Cursor GroupsCursor{Groups};
    bool AutoLoad = true;
};

String libraryName();
String libraryVersion();

}  // namespace gig
