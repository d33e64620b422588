/*
 * Reads an instrument's parameters, MIDI rules and regions when it is constructed, and writes the
 * parameters back on a save. RegionKeyTable is derived from the regions and serves the lookup by
 * key, so loading, adding and deleting regions each end by rebuilding it. Code that changes a
 * region's KeyRange by other means has to call UpdateRegionKeyTable itself.
 */
#include "sorvel/gig/Instrument.h"

#include <algorithm>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"

namespace gig {
namespace {

constexpr DLS::Info::string_length_t kFixedStringLengths[] = {
    {kChunkInam, 64}, {kChunkIsft, 12}, {0, 0}};

// Of "3ewg".
constexpr uint32_t kSizeVersion2 = 12;
constexpr uint32_t kSizeVersion3 = 16416;
constexpr uint32_t kRuleKindOffset = 32;

using RuleKind = std::array<uint8_t, 2>;
// Two bytes that must both match; for any other pair ReadMidiRules adds no rule.
constexpr RuleKind kControllerTrigger = {4, 16};

}  // namespace

Instrument::Instrument(File* file, RIFF::List* insList, progress_t* progress)
    : DLS::Instrument(file, insList) {
    InfoStrings->SetFixedStringLengths(kFixedStringLengths);
    RIFF::List* articulations = insList->GetSubList(DLS::kListLart);
    if (RIFF::Chunk* chunk = articulations ? DLS::OpenChunk(articulations, kChunk3ewg) : nullptr) {
        ReadParameters(chunk);
        ReadMidiRules(chunk);
    }
    LoadRegions(progress);
}

File* Instrument::GetFile() const {
    return static_cast<File*>(GetParent());
}

void Instrument::ReadParameters(RIFF::Chunk* chunk) {
    EffectSend = chunk->ReadUint16();
    Attenuation = chunk->ReadInt32();
    FineTune = chunk->ReadInt16();
    PitchbendRange = chunk->ReadUint16();
    // One byte holds two fields: 49 is key 24 in the upper seven bits and the release mode
    // switched on in bit 0.
    const uint8_t lowKeyAndMode = chunk->ReadUint8();
    PianoReleaseMode = lowKeyAndMode & 1;
    DimensionKeyRange.low = lowKeyAndMode >> 1;
    DimensionKeyRange.high = chunk->ReadUint8();
}

void Instrument::ReadMidiRules(RIFF::Chunk* chunk) {
    // Starts as zeros, which match no rule, for chunks that end before the rules.
    RuleKind kind{};
    chunk->SetPos(kRuleKindOffset);
    chunk->Read(kind.data(), kind.size(), 1);
    if (kind == kControllerTrigger)
        MidiRules.push_back(std::make_unique<MidiRuleCtrlTrigger>(chunk));
}

void Instrument::LoadRegions(progress_t* progress) {
    if (!Regions.BeginLoading()) return;
    if (RIFF::List* regionLists = InstrumentList->GetSubList(DLS::kListLrgn)) {
        const std::vector<RIFF::List*> lists = regionLists->GetSubLists(DLS::kListRgn);
        for (RIFF::List* list : lists) {
            // With four regions this reports 0, 0.25, 0.5 and 0.75; the call after the loop
            // reports 1.
            __notify_progress(progress, static_cast<float>(Regions.size()) / lists.size());
            Regions.Append(std::make_unique<Region>(this, list));
        }
    }
    RegionCount = Regions.size();
    UpdateRegionKeyTable();
    __notify_progress(progress, 1.0f);
}

Region* Instrument::AddRegion() {
    auto owned = std::make_unique<Region>(this, AddRegionList());
    // Taken before the move below, which leaves `owned` empty.
    Region* region = owned.get();
    region->LoadDimensionData();
    AppendNewRegion(std::move(owned));
    UpdateRegionKeyTable();
    return region;
}

void Instrument::DeleteRegion(Region* region) {
    DLS::Instrument::DeleteRegion(region);
    // The table still points to the deleted region until it is rebuilt.
    UpdateRegionKeyTable();
}

void Instrument::UpdateRegionKeyTable() {
    RegionKeyTable.fill(nullptr);
    for (Region* region : AllRegions()) {
        // KeyRange.High is inclusive, so a region from 60 to 62 fills three entries. The limit
        // keeps a high key above 127 inside the table. Later regions overwrite earlier ones.
        const size_t end = std::min<size_t>(region->KeyRange.High + 1, RegionKeyTable.size());
        for (size_t key = region->KeyRange.Low; key < end; ++key) RegionKeyTable[key] = region;
    }
}

void Instrument::UpdateChunks() {
    DLS::Instrument::UpdateChunks();

    RIFF::List* articulations = InstrumentList->GetOrAddSubList(DLS::kListLart);
    // Decided before the writer creates the chunk. Only a chunk that is new in a version 3 file
    // gets the large size. The fields below take up the first 12 bytes, so the rules in an
    // existing chunk are not touched.
    const bool getsRuleSpace = GetFile()->IsVersion3() && !articulations->GetSubChunk(kChunk3ewg);
    DLS::ChunkWriter(articulations, kChunk3ewg, getsRuleSpace ? kSizeVersion3 : kSizeVersion2)
        .Put16(EffectSend)
        .Put32(Attenuation)
        .Put16(FineTune)
        .Put16(PitchbendRange)
        .Put8(DimensionKeyRange.low << 1 | PianoReleaseMode)
        .Put8(DimensionKeyRange.high);
}

}  // namespace gig
