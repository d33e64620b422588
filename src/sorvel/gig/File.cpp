/*
 * Loads the samples and instruments of a gig file on demand, adds and deletes them, and prepares
 * the chunks for saving. Samples are gathered from the main file's wave pool and then from the
 * extension files, and numbered in that order. Groups are loaded before samples, and samples
 * before the regions' links are resolved. UpdateChunks forces all of this to happen before it
 * writes, and OnSaved renumbers the samples afterwards.
 */
#include "sorvel/gig/File.h"

#include <algorithm>
#include <string_view>

#include "sorvel/gig/Ids.h"

namespace gig {
namespace {

using RIFF::FourCC;

constexpr uint32_t kArchivalLocationLength = 256;

constexpr DLS::Info::string_length_t _FileFixedStringLengths[] = {
    {FourCC("IARL"), kArchivalLocationLength},
    {FourCC("IART"), 128},
    {FourCC("ICMS"), 128},
    {FourCC("ICMT"), 1024},
    {FourCC("ICOP"), 128},
    {FourCC("ICRD"), 128},
    {FourCC("IENG"), 128},
    {FourCC("IGNR"), 128},
    {FourCC("IKEY"), 128},
    {FourCC("IMED"), 128},
    {FourCC("INAM"), 128},
    {FourCC("IPRD"), 128},
    {FourCC("ISBJ"), 128},
    {FourCC("ISFT"), 128},
    {FourCC("ISRC"), 128},
    {FourCC("ISRF"), 128},
    {FourCC("ITCH"), 128},
    {0, 0},
};

// Turns piano.gig into piano.gx01 for file 1 and piano.gx12 for file 12. The suffix is matched in
// lower case only; any other name is kept whole and extended.
String ExtensionFileName(String name, uint32_t fileNo) {
    constexpr std::string_view kSuffix = ".gig";
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) {
        name.resize(name.size() - kSuffix.size());
    }
    return name + (fileNo < 10 ? ".gx0" : ".gx") + std::to_string(fileNo);
}

}  // namespace

// A wave list and where it was found. The offset counts from the pool of its own file, so it
// identifies a wave only together with `fileNo`.
struct File::PoolWave {
    RIFF::List* list;
    uint32_t offsetInPool;
    uint32_t fileNo;
};

File::File() {
    Version = VERSION_3;
    InfoStrings->SetFixedStringLengths(_FileFixedStringLengths);
    InfoStrings->ArchivalLocation = String(kArchivalLocationLength, ' ');
    // Added now, so that they come first in the file.
    RiffFile->AddSubChunk(DLS::kChunkVers, sizeof(DLS::dls_version_t));
    RiffFile->AddSubChunk(DLS::kChunkColh, sizeof InstrumentCount);
    RiffFile->AddSubChunk(DLS::kChunkDlid, DLS::kDlsIdSize);
    GenerateDLSID();
}

File::File(RIFF::File* riffFile) : DLS::File(riffFile) {
    InfoStrings->SetFixedStringLengths(_FileFixedStringLengths);
}

RIFF::List* File::FindWavePool() {
    return RiffFile->GetSubList(DLS::kListWvpl);
}

// ExtensionFiles owns the opened file, which keeps the returned pointer and the lists found
// through it valid.
RIFF::File* File::OpenExtensionFile(uint32_t fileNo) {
    const String name = ExtensionFileName(RiffFile->GetFileName(), fileNo);
    return ExtensionFiles.emplace_back(std::make_unique<RIFF::File>(name)).get();
}

std::vector<File::PoolWave> File::FindWaves() {
    // The table's high words are read as file numbers, and the largest tells how many extension
    // files to open. An empty table has no maximum and means the main file alone.
    const uint32_t lastFile = WavePoolTableHi.empty() ? 0 : std::ranges::max(WavePoolTableHi);
    std::vector<PoolWave> waves;
    for (uint32_t fileNo = 0; fileNo <= lastFile; ++fileNo) {
        RIFF::File* file = fileNo == 0 ? RiffFile : OpenExtensionFile(fileNo);
        RIFF::List* pool = file->GetSubList(DLS::kListWvpl);
        // The first file without a pool ends the search, even if later ones are expected.
        if (!pool) break;
        for (RIFF::List* list : pool->GetSubLists(DLS::kListWave)) {
            const uint32_t offset = list->GetStartPos() - pool->GetStartPos();
            waves.push_back({list, offset, fileNo});
        }
    }
    return waves;
}

void File::LoadSamples(progress_t* progress) {
    if (!Samples.BeginLoading()) return;
    GuardLoading([&] {
        // Comes first, so that the groups exist by the time the samples are constructed.
        LoadGroups();
        const std::vector<PoolWave> waves = FindWaves();
        for (const PoolWave& wave : waves) {
            // Taken before the append, so it is both the sample's number and the count of those
            // done: with four waves, progress goes 0, 0.25, 0.5, 0.75. The division is never by
            // zero, as the loop needs a wave to run.
            const size_t index = Samples.size();
            __notify_progress(progress, static_cast<float>(index) / waves.size());
            auto sample = std::make_unique<Sample>(this, wave.list, wave.offsetInPool, wave.fileNo);
            sample->indexOnDisk = index;
            Samples.Append(std::move(sample));
        }
        // Waits until every sample is in the list and has its `indexOnDisk`.
        ReadChecksums();
    });
    __notify_progress(progress, 1.0f);
}

Sample* File::GetFirstSample(progress_t* progress) {
    LoadSamples(progress);
    return static_cast<Sample*>(SamplesCursor.First());
}

Sample* File::AddSample() {
    // Loading first puts the new sample after the existing ones, and the pool is read before the
    // new list is in it.
    LoadSamples();
    RIFF::List* list = __ensureMandatoryChunksExist()->AddSubList(DLS::kListWave);
    auto sample = std::make_unique<Sample>(this, list, 0);
    // Only now: the constructor would try to read them.
    list->AddSubChunk(DLS::kChunkFmt, DLS::kFormatChunkSize);
    list->AddSubList(DLS::kListInfo);
    return Samples.Append(std::move(sample));
}

// Does not load anything for the check: while the list is still empty it throws.
void File::DeleteSample(Sample* sample) {
    if (Samples.empty()) throw Exception("Could not delete sample as there are no samples");
    if (!Samples.Contains(sample)) {
        throw Exception("Could not delete sample, could not find given sample");
    }
    DLS::File::DeleteSample(sample);
}

void File::LoadInstruments(progress_t* progress) {
    if (!Instruments.BeginLoading()) return;
    GuardLoading([&] {
        RIFF::List* instrumentLists = RiffFile->GetSubList(DLS::kListLins);
        // Leaves only the guarded block, so a file without instruments still reports full
        // progress.
        if (!instrumentLists) return;
        const std::vector<RIFF::List*> lists = instrumentLists->GetSubLists(DLS::kListIns);
        for (RIFF::List* list : lists) {
            progress_t share;
            __divide_progress(progress, &share, lists.size(), Instruments.size());
            __notify_progress(progress, static_cast<float>(Instruments.size()) / lists.size());
            Instruments.Append(std::make_unique<Instrument>(this, list, &share));
        }
    });
    __notify_progress(progress, 1.0f);
}

Instrument* File::GetFirstInstrument() {
    return static_cast<Instrument*>(DLS::File::GetFirstInstrument());
}

Instrument* File::GetInstrument(uint32_t index, progress_t* progress) {
    if (!Instruments.IsLoaded()) {
        // The samples count as the first third of the work.
        progress_t share;
        __divide_progress(progress, &share, 3, 0);
        __notify_progress(&share, 0.0f);
        if (AutoLoad) LoadSamples(&share);
        __notify_progress(&share, 1.0f);

        // Moves the share on to the rest of the caller's range. If that is 0 to 1, samples fill 0
        // to 1/3 and instruments 1/3 to 1; with auto-load off the first part is passed at once.
        share.range_min = share.range_max;
        if (progress) share.range_max = progress->range_max;
        __notify_progress(&share, 0.0f);
        LoadInstruments(&share);
    }
    return static_cast<Instrument*>(Instruments.At(index));
}

Instrument* File::AddInstrument() {
    LoadInstruments();
    __ensureMandatoryChunksExist();
    RIFF::List* list = RiffFile->GetSubList(DLS::kListLins)->AddSubList(DLS::kListIns);
    list->AddSubList(DLS::kListInfo);
    list->AddSubChunk(DLS::kChunkDlid, DLS::kDlsIdSize);

    auto instrument = std::make_unique<Instrument>(this, list);
    instrument->GenerateDLSID();
    instrument->InfoStrings->Software = "Zovirez Ivad";
    // Added after the constructor has run, as with the format chunk in AddSample, so that it does
    // not find an empty header.
    list->AddSubChunk(DLS::kChunkInsh, DLS::kInstrumentHeaderSize);
    return Instruments.Append(std::move(instrument));
}

void File::DeleteInstrument(Instrument* instrument) {
    if (!Instruments.IsLoaded()) {
        throw Exception("Could not delete instrument as there are no instruments");
    }
    if (!Instruments.Contains(instrument)) {
        throw Exception("Could not delete instrument, could not find given instrument");
    }
    DLS::File::DeleteInstrument(instrument);
}

void File::LoadEverything() {
    LoadGroups();
    LoadSamples();
    // By now all samples are loaded, so links can be resolved even in regions that were loaded
    // with auto-load off.
    for (Instrument* instrument : AllInstruments()) {
        for (Region* region : instrument->AllRegions()) region->ResolveLinks();
    }
}

void File::UpdateChunks() {
    LoadEverything();
    // Must be asked before the base's update, after which the list exists in a new file too.
    const bool isNewFile = !RiffFile->GetSubList(DLS::kListInfo);
    WavePool64Bit = IsVersion3();
    DLS::File::UpdateChunks();

    // Puts the info list ahead of the chunks that the constructor added, at the very front.
    if (isNewFile) {
        RiffFile->MoveSubChunk(RiffFile->GetSubList(DLS::kListInfo),
                               RiffFile->GetSubChunks().At(0));
    }
    UpdateGroupChunks();
    UpdateStatisticsChunk(isNewFile);
    UpdateChecksumChunk(isNewFile);
}

// The saved order is now the order on disk. If the second of three samples was deleted, the third
// goes from index 2 to 1.
void File::OnSaved() {
    uint32_t index = 0;
    for (Sample* sample : AllSamples()) {
        sample->indexOnDisk = index++;
        sample->OnSaved();
    }
}

String libraryName() {
    return RIFF::libraryName();
}

String libraryVersion() {
    return RIFF::libraryVersion();
}

}  // namespace gig
