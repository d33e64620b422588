/*
 * Reads and writes an instrument's header and keeps its regions. The constructor reads the header
 * alone; LoadRegions makes the region objects on demand. Adding, deleting and moving change both
 * the RIFF tree and the object list, which must stay in the same order, because the next load
 * takes its order from the tree.
 */
#include "sorvel/dls/Instrument.h"

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/File.h"

namespace DLS {
namespace {

// The bank word.
constexpr uint32_t kDrumFlag = 1u << 31;
constexpr int kCoarseShift = 8;
constexpr uint32_t kMidiValueMask = 0x7F;

// Joins two 7-bit halves without a gap: coarse 1 and fine 2 give 1 << 7 | 2 = 130. The bank word
// in the file keeps the halves a byte apart, so the same bank is 0x102 there.
uint16_t MidiBank(uint8_t coarse, uint8_t fine) {
    return coarse << 7 | fine;
}

}  // namespace

Instrument::Instrument(File* file, RIFF::List* instrumentList)
    : Resource(file, instrumentList), Articulator(instrumentList), InstrumentList(instrumentList) {
    RIFF::Chunk* insh = OpenChunk(instrumentList, kChunkInsh);
    if (!insh) return;

    RegionCount = insh->ReadUint32();
    uint32_t bank = 0;
    insh->Read(&bank, 1, sizeof bank);
    insh->Read(&Program, 1, sizeof Program);
    // A bank word of 0x80000102 gives a drum instrument with coarse 1 and fine 2. The mask keeps
    // the drum flag and other bits out of both halves.
    IsDrum = bank & kDrumFlag;
    BankCoarse = bank >> kCoarseShift & kMidiValueMask;
    BankFine = bank & kMidiValueMask;
    Bank = MidiBank(BankCoarse, BankFine);
}

Region* Instrument::GetFirstRegion() {
    LoadRegions();
    return RegionsCursor.First();
}

const RIFF::OwnedList<Region>& Instrument::GetRegions() {
    LoadRegions();
    return Regions;
}

void Instrument::LoadRegions() {
    if (!Regions.BeginLoading()) return;
    // The constructor takes a File as the parent, which is what makes this cast valid.
    static_cast<File*>(GetParent())->GuardLoading([this] {
        RIFF::List* lrgn = InstrumentList->GetSubList(kListLrgn);
        if (!lrgn) return;
        // One such list decides for the whole instrument. AddRegionList uses the same type later,
        // so that a new region is not of a type that the next load would skip.
        if (lrgn->GetSubList(kListRgn2)) regionListType = kListRgn2;
        for (RIFF::List* list : lrgn->GetSubLists(regionListType)) {
            Regions.Append(std::make_unique<Region>(this, list));
        }
    });
}

Region* Instrument::AddRegion() {
    auto region = std::make_unique<Region>(this, AddRegionList());
    Region* added = region.get();
    AppendNewRegion(std::move(region));
    return added;
}

RIFF::List* Instrument::AddRegionList() {
    // Must come before the new list is added: a later load would find that list in the tree and
    // make a second region for it.
    LoadRegions();
    return InstrumentList->GetOrAddSubList(kListLrgn)->AddSubList(regionListType);
}

void Instrument::AppendNewRegion(std::unique_ptr<Region> region) {
    // Without a wave link, the region has been read as a link to the first cue.
    region->SetSample(nullptr);
    Regions.Append(std::move(region));
    RegionCount = Regions.size();
}

void Instrument::DeleteRegion(Region* region) {
    if (!Regions.Contains(region)) return;
    // Fetched first, since `region` must not be used once the owning list has let go of it.
    RIFF::List* list = region->RegionList;
    Regions.Remove(region);
    RegionCount = Regions.size();
    list->GetParent()->DeleteSubChunk(list);
}

void Instrument::MoveRegion(Region* region, Region* before) {
    if (!Regions.Contains(region)) return;
    RIFF::List* list = region->RegionList;
    list->GetParent()->MoveSubChunk(list, before ? before->RegionList : nullptr);
    Regions.Move(region, before);
}

void Instrument::UpdateChunks() {
    Resource::UpdateChunks();
    Articulator::UpdateChunks();

    // Before the regions are loaded, Regions cannot tell how many there are, so the count from the
    // header is written back.
    if (Regions.IsLoaded()) RegionCount = Regions.size();
    Bank = MidiBank(BankCoarse, BankFine);
    const uint32_t bank = (BankCoarse & kMidiValueMask) << kCoarseShift |
                          (BankFine & kMidiValueMask) | (IsDrum ? kDrumFlag : 0);
    ChunkWriter(InstrumentList, kChunkInsh, kInstrumentHeaderSize)
        .Put32(RegionCount)
        .Put32(bank)
        .Put32(Program);

    // Does not trigger loading: regions that nobody has asked for keep their chunks as they are.
    for (Region* region : Regions) region->UpdateChunks();
}

}  // namespace DLS
