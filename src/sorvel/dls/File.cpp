/*
 * Ties the objects of a DLS file to its RIFF tree. Construction reads the version, the instrument
 * count and the cue table; samples and instruments are made from their lists when first needed,
 * and additions and deletions change objects and tree together. A save refuses what it cannot
 * write, composes the loaded objects into the tree, lets the RIFF file lay itself out, and then
 * fills in the cues from the final positions. Region links go through the old cue table, so they
 * are resolved before a deletion or a save shifts the cues.
 */
#include "sorvel/dls/File.h"

#include <functional>

#include "sorvel/dls/ChunkAccess.h"

namespace DLS {
namespace {

RIFF::File* NotNull(RIFF::File* riffFile) {
    if (!riffFile) throw Exception("NULL pointer reference to RIFF::File object.");
    return riffFile;
}

}  // namespace

File::File() : File(std::make_unique<RIFF::File>(kListDls)) {}

// The base class gets the raw pointer before ownership moves into ownRiffFile, as bases are
// initialized ahead of members. The engaged, zeroed Version makes UpdateChunks write a version
// chunk.
File::File(std::unique_ptr<RIFF::File> newFile)
    : Resource(nullptr, newFile.get()),
      Version(dls_version_t{}),
      ownRiffFile(std::move(newFile)),
      RiffFile(ownRiffFile.get()) {}

File::File(RIFF::File* riffFile) : Resource(nullptr, NotNull(riffFile)), RiffFile(riffFile) {
    if (RIFF::Chunk* vers = OpenChunk(RiffFile, kChunkVers)) {
        uint16_t words[4] = {};
        vers->Read(words, std::size(words), sizeof(uint16_t));
        Version = {words[0], words[1], words[2], words[3]};
    }
    RIFF::Chunk* colh = OpenChunk(RiffFile, kChunkColh);
    if (!colh) throw Exception("Mandatory chunks in RIFF list chunk not found.");
    InstrumentCount = colh->ReadUint32();
    ReadWavePoolTable();
}

Sample* File::GetFirstSample() {
    LoadSamples();
    return SamplesCursor.First();
}

Instrument* File::GetFirstInstrument() {
    LoadInstruments();
    return InstrumentsCursor.First();
}

const RIFF::OwnedList<Sample>& File::GetSamples() {
    LoadSamples();
    return Samples;
}

const RIFF::OwnedList<Instrument>& File::GetInstruments() {
    LoadInstruments();
    return Instruments;
}

RIFF::List* File::FindWavePool() {
    RIFF::List* pool = RiffFile->GetSubList(kListWvpl);
    return pool ? pool : RiffFile->GetSubList(kListDwpl);
}

void File::LoadSamples() {
    if (!Samples.BeginLoading()) return;
    GuardLoading([this] {
        RIFF::List* pool = FindWavePool();
        if (!pool) return;
        for (RIFF::List* wave : pool->GetSubLists(kListWave)) {
            const uint64_t offset = wave->GetStartPos() - pool->GetStartPos();
            Samples.Append(std::make_unique<Sample>(this, wave, offset));
        }
    });
}

void File::LoadInstruments() {
    if (!Instruments.BeginLoading()) return;
    GuardLoading([this] {
        RIFF::List* lins = RiffFile->GetSubList(kListLins);
        if (!lins) return;
        for (RIFF::List* list : lins->GetSubLists(kListIns)) {
            Instruments.Append(std::make_unique<Instrument>(this, list));
        }
    });
}

RIFF::List* File::__ensureMandatoryChunksExist() {
    RiffFile->GetOrAddSubList(kListLins);
    // A new table has room for one cue, 12 bytes with the default header and narrow cues;
    // PrepareWavePoolTableChunk sets the real size at a save.
    if (!RiffFile->GetSubChunk(kChunkPtbl)) RiffFile->AddSubChunk(kChunkPtbl, WavePoolTableSize(1));
    RIFF::List* pool = FindWavePool();
    return pool ? pool : RiffFile->AddSubList(kListWvpl);
}

Sample* File::AddSample() {
    // Loading comes before the new list is added; a later load would find that list in the tree
    // and make a second object for it.
    LoadSamples();
    RIFF::List* wave = __ensureMandatoryChunksExist()->AddSubList(kListWave);
    return Samples.Append(std::make_unique<Sample>(this, wave, 0));
}

Instrument* File::AddInstrument() {
    LoadInstruments();
    __ensureMandatoryChunksExist();
    RIFF::List* list = RiffFile->GetSubList(kListLins)->AddSubList(kListIns);
    return Instruments.Append(std::make_unique<Instrument>(this, list));
}

void File::DeleteSample(Sample* sample) {
    if (!Samples.Contains(sample)) return;
    // The links are resolved while the cue table still matches the pool. This also loads the
    // regions that the loop below visits.
    ResolveAllLinks();
    for (Instrument* instrument : Instruments) {
        for (Region* region : instrument->Regions) region->Unlink(sample);
    }
    std::ranges::replace(sampleOfCue, sample, nullptr);

    // The list is noted first because Remove destroys the sample; it is deleted last because the
    // sample refers to it.
    RIFF::List* wave = sample->WaveList;
    Samples.Remove(sample);
    wave->GetParent()->DeleteSubChunk(wave);
}

void File::DeleteInstrument(Instrument* instrument) {
    if (!Instruments.Contains(instrument)) return;
    RIFF::List* list = instrument->InstrumentList;
    Instruments.Remove(instrument);
    list->GetParent()->DeleteSubChunk(list);
}

void File::UpdateChunks() {
    // The table is rebuilt from the samples. Regions that are not loaded keep their cue indices,
    // which is only right as long as every cue keeps its wave.
    LoadSamples();
    if (!SaveKeepsCueIndices()) ResolveAllLinks();

    Resource::UpdateChunks();
    if (Version) {
        ChunkWriter(RiffFile, kChunkVers, sizeof *Version)
            .Put16(Version->Minor)
            .Put16(Version->Major)
            .Put16(Version->Build)
            .Put16(Version->Release);
    }
    // Instruments that were not loaded are still in the tree, so the count read from the file
    // stands.
    if (Instruments.IsLoaded()) InstrumentCount = Instruments.size();
    ChunkWriter(RiffFile, kChunkColh, sizeof InstrumentCount).Put32(InstrumentCount);

    for (Instrument* instrument : Instruments) instrument->UpdateChunks();
    PrepareWavePoolTableChunk();
    for (Sample* sample : Samples) sample->UpdateChunks();
}

void File::Save() {
    PrepareSave();
    RiffFile->Save();
    FinishSave();
}

void File::Save(const String& path) {
    PrepareSave();
    RiffFile->Save(path);
    FinishSave();
}

// The order matters: loading needs a readable file, and the cue check needs the sizes that
// UpdateChunks sets. When that last check throws, the tree in memory has changed but the disk has
// not.
void File::PrepareSave() {
    if (loadingFailed) throw Exception("Cannot save a file that could not be loaded completely");
    // Bodies are composed little-endian, and would be read back big-endian.
    if (RiffFile->GetByteOrder() == RIFF::big_endian) {
        throw Exception("Saving big-endian DLS files is not supported");
    }
    // Composing a chunk starts from its bytes on disk.
    if (RiffFile->GetMode() == RIFF::stream_mode_closed && !RiffFile->GetFileName().empty()) {
        RiffFile->SetMode(RIFF::stream_mode_read);
    }
    // Extension files are opened along with the samples. The new cues would lose their numbers.
    LoadSamples();
    if (!ExtensionFiles.empty() || std::ranges::any_of(WavePoolTableHi, std::identity{})) {
        throw Exception("Saving files with extension files is not supported");
    }
    UpdateChunks();
    RequireReadableCues();
}

// The cues can be filled in now that the save has fixed where each wave lies. OnSaved is skipped
// if writing them throws.
void File::FinishSave() {
    __UpdateWavePoolTableChunk();
    OnSaved();
}

}  // namespace DLS
