#pragma once

#include <unordered_map>

#include "sorvel/dls/Instrument.h"
#include "sorvel/dls/Sample.h"
#include "sorvel/riff/File.h"

namespace DLS {

struct dls_version_t {
    uint16_t Minor;
    uint16_t Major;
    uint16_t Build;
    uint16_t Release;
};

/// A collection of instruments and the pool of waves that they play. Both are loaded on first use.
///
/// A region names its wave by an index into the wave pool table, whose entries, the cues, are
/// offsets into the pool. A save writes one cue for each sample, in pool order.
class File : public Resource {
public:
    /// An empty file, to be written by Save(path).
    File();
    /// `riffFile` is borrowed and must outlive this object.
    explicit File(RIFF::File* riffFile);

    Sample* GetFirstSample();
    Sample* GetNextSample() { return SamplesCursor.Next(); }
    Instrument* GetFirstInstrument();
    Instrument* GetNextInstrument() { return InstrumentsCursor.Next(); }
    /// For walks that leave the cursors alone.
    const RIFF::OwnedList<Sample>& GetSamples();
    const RIFF::OwnedList<Instrument>& GetInstruments();

    /// Each does nothing the second time. Every call that needs the objects makes these.
    virtual void LoadSamples();
    virtual void LoadInstruments();

    /// The sample that a cue index read from the file leads to, or none. Constant time.
    Sample* GetSampleOfCue(uint32_t index);
    /// The cue index that the next save gives a sample, or kNoSample. Constant time.
    uint32_t GetNewCueOfSample(const Sample* sample);

    /// The sample needs a Resize before the file can be saved.
    Sample* AddSample();
    Instrument* AddInstrument();
    /// Unlinks the regions that play the sample, for which it loads them all. Ignores a sample of
    /// another file, and DeleteInstrument likewise.
    void DeleteSample(Sample* sample);
    void DeleteInstrument(Instrument* instrument);

    void UpdateChunks() override;
    /// Both refuse, before the disk changes, a file that could not be written faithfully: one that
    /// failed to load, is big-endian, has extension files or has outgrown its cues.
    virtual void Save();
    virtual void Save(const String& path);

    /// Runs `load`, which makes objects from the tree. If it throws, some objects are missing, and
    /// the file refuses to be saved from then on.
    template <class Load>
    void GuardLoading(Load load) {
        try {
            load();
        } catch (...) {
            loadingFailed = true;
            throw;
        }
    }

    std::optional<dls_version_t> Version;
    uint32_t InstrumentCount = 0;  ///< What the file claims: never use it as a bound.

private:
    std::unique_ptr<RIFF::File> ownRiffFile;  // Declared first, to outlive the objects on it.

protected:
    /// The list of waves, or none.
    virtual RIFF::List* FindWavePool();
    /// Called when a save has succeeded.
    virtual void OnSaved() {}

    /// Adds the list of instruments, the wave pool table and the pool where they are missing.
    /// Returns the pool.
    RIFF::List* __ensureMandatoryChunksExist();

    RIFF::File* RiffFile;
    std::vector<std::unique_ptr<RIFF::File>> ExtensionFiles;
    RIFF::OwnedList<Sample> Samples;
    RIFF::OwnedList<Sample>::Cursor SamplesCursor{Samples};
    RIFF::OwnedList<Instrument> Instruments;
    RIFF::OwnedList<Instrument>::Cursor InstrumentsCursor{Instruments};

    // The table as it stands in the file; both vectors have WavePoolCount entries.
    uint32_t WavePoolHeaderSize = kWavePoolFixedSize;
    uint32_t WavePoolCount = 0;
    std::vector<uint32_t> WavePoolTable;
    std::vector<uint32_t> WavePoolTableHi;
    bool WavePool64Bit = false;

private:
    static constexpr uint32_t kWavePoolFixedSize = 8;

    explicit File(std::unique_ptr<RIFF::File> newFile);

    void ReadWavePoolTable();
    void ResolveCues();
    bool SaveKeepsCueIndices();
    void ResolveAllLinks();
    uint32_t CueSize() const { return WavePool64Bit ? 8 : 4; }
    uint64_t WavePoolTableSize(size_t cues) const;
    void PrepareWavePoolTableChunk();
    void RequireReadableCues();
    void __UpdateWavePoolTable();
    void __UpdateWavePoolTableChunk();
    void PrepareSave();
    void FinishSave();

    std::vector<Sample*> sampleOfCue;  ///< Empty until first needed.
    std::unordered_map<const Sample*, uint32_t> newCueOfSample;
    bool loadingFailed = false;
};

}  // namespace DLS
