// The wave pool table of a DLS::File, and the links that go through it.

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/File.h"

namespace DLS {
namespace {

constexpr uint64_t kWideCueSize = 8;

// The largest offset let through is 0x7FFFFFFF.
void RequireWideCueInRange(uint64_t offset) {
    constexpr uint64_t kLimit = uint64_t{1} << 31;
    if (offset >= kLimit) throw Exception("Files larger than 2 GB not yet supported");
}

// Joins file number and offset into one key: 1 and 0x10 give 0x100000010, so equal offsets in
// different files stay apart.
uint64_t WholeCue(uint32_t high, uint32_t low) {
    return uint64_t{high} << 32 | low;
}

}  // namespace

void File::ReadWavePoolTable() {
    RIFF::Chunk* ptbl = OpenChunk(RiffFile, kChunkPtbl);
    if (!ptbl) return;

    WavePoolHeaderSize = ReadHeaderSize(ptbl, kWavePoolFixedSize);
    const uint32_t claimed = ptbl->ReadUint32();
    ptbl->SetPos(WavePoolHeaderSize);
    // Nothing but the size of the chunk tells the two kinds of table apart.
    WavePool64Bit = claimed > 0 && ptbl->RemainingBytes() == claimed * kWideCueSize;
    // CueSize depends on the kind just found. With 16 bytes behind the header, a claim of 2 means
    // two wide cues, a claim of 4 means four narrow ones, and a claim of 5 is cut to four.
    WavePoolCount = std::min(claimed, ptbl->RemainingBytes() / CueSize());

    WavePoolTable.resize(WavePoolCount);
    // The high words of a narrow table stay zero, so later code can treat both kinds alike.
    WavePoolTableHi.resize(WavePoolCount);
    for (uint32_t i = 0; i < WavePoolCount; ++i) {
        if (WavePool64Bit) WavePoolTableHi[i] = ptbl->ReadUint32();
        WavePoolTable[i] = ptbl->ReadUint32();
        if (WavePool64Bit) RequireWideCueInRange(WavePoolTable[i]);
    }
}

void File::ResolveCues() {
    // A vector of full length marks the work as done; an empty table needs none.
    if (sampleOfCue.size() == WavePoolCount) return;
    std::unordered_map<uint64_t, Sample*> sampleAt;
    for (Sample* sample : GetSamples()) {
        // Of two samples with the same key, emplace keeps the first.
        sampleAt.emplace(WholeCue(sample->FileNo, sample->WavePoolOffset), sample);
    }
    sampleOfCue.assign(WavePoolCount, nullptr);
    for (uint32_t i = 0; i < WavePoolCount; ++i) {
        const auto found = sampleAt.find(WholeCue(WavePoolTableHi[i], WavePoolTable[i]));
        if (found != sampleAt.end()) sampleOfCue[i] = found->second;
    }
}

Sample* File::GetSampleOfCue(uint32_t index) {
    if (index >= WavePoolCount) return nullptr;
    ResolveCues();
    return sampleOfCue[index];
}

uint32_t File::GetNewCueOfSample(const Sample* sample) {
    if (!sample) return kNoSample;
    const auto lookUp = [&] {
        const auto found = newCueOfSample.find(sample);
        return found == newCueOfSample.end() ? kNoSample : found->second;
    };
    // An entry that has gone stale through a change of the list shows by not leading back.
    if (Samples.At(lookUp()) != sample) {
        // After the first of three samples is deleted, the entries 1 and 2 of the others are
        // stale, and the whole map is rebuilt with 0 and 1. A sample of another file is not in it
        // and gives kNoSample.
        newCueOfSample.clear();
        for (uint32_t i = 0; i < Samples.size(); ++i) newCueOfSample[Samples.At(i)] = i;
    }
    return lookUp();
}

bool File::SaveKeepsCueIndices() {
    // With more cues, an index that now leads nowhere could come to lead somewhere.
    if (Samples.size() > WavePoolCount) return false;
    for (uint32_t i = 0; i < WavePoolCount; ++i) {
        // Once the first of three waves is deleted, cue 0 leads nowhere while another sample
        // stands first, so the indices have to change.
        if (GetSampleOfCue(i) != Samples.At(i)) return false;
    }
    return true;
}

// Loads the instruments and regions of the whole file, and must run before the table is replaced.
void File::ResolveAllLinks() {
    for (Instrument* instrument : GetInstruments()) {
        for (Region* region : instrument->GetRegions()) region->ResolveLinks();
    }
}

uint64_t File::WavePoolTableSize(size_t cues) const {
    return WavePoolHeaderSize + uint64_t{CueSize()} * cues;
}

/// Makes room for the cues, which are known only after the save.
void File::PrepareWavePoolTableChunk() {
    // Three narrow cues behind an 8-byte header take 20 bytes. The zeros hold the place until
    // __UpdateWavePoolTableChunk overwrites them.
    const uint64_t size = WavePoolTableSize(Samples.size());
    ChunkWriter::Exactly(RiffFile, kChunkPtbl, size)
        .Put32(WavePoolHeaderSize)
        .Put32(Samples.size())
        .Seek(WavePoolHeaderSize)
        .PutZeros(size - WavePoolHeaderSize);
}

void File::RequireReadableCues() {
    if (!WavePool64Bit || Samples.empty()) return;
    // Samples stand in pool order, so the last one has the highest cue. That cue is the sum of the
    // new spans of the chunks ahead of it, whether or not they are waves.
    const RIFF::List* lastWave = Samples.At(Samples.size() - 1)->WaveList;
    uint64_t lastCue = 0;
    for (RIFF::Chunk* chunk : lastWave->GetParent()->GetSubChunks()) {
        if (chunk == lastWave) break;
        lastCue += chunk->GetNewSpan();
    }
    RequireWideCueInRange(lastCue);
}

void File::__UpdateWavePoolTable() {
    // The table in memory takes over the new layout too, so that a second save compares its
    // samples with the cues of this one.
    WavePoolTable.clear();
    sampleOfCue.clear();
    for (Sample* sample : Samples) {
        const RIFF::List* wave = sample->WaveList;
        sample->WavePoolOffset =
            wave->GetStartPos() - RIFF::kListHeaderSize - wave->GetParent()->GetStartPos();
        WavePoolTable.push_back(sample->WavePoolOffset);
        sampleOfCue.push_back(sample);
    }
    WavePoolCount = WavePoolTable.size();
    // No RIFF file is long enough for an offset to need the high word.
    WavePoolTableHi.assign(WavePoolCount, 0);
}

void File::__UpdateWavePoolTableChunk() {
    __UpdateWavePoolTable();
    RIFF::Chunk* ptbl = RiffFile->GetSubChunk(kChunkPtbl);
    // The room made by PrepareWavePoolTableChunk has to suffice, since the layout is already on
    // disk.
    if (!ptbl || ptbl->GetSize() < WavePoolTableSize(WavePoolCount)) {
        throw Exception("Fatal error, 'ptbl' chunk too small");
    }
    if (WavePoolCount == 0) return;

    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < WavePoolCount; ++i) {
        // The high word goes first, in the order in which ReadWavePoolTable takes them.
        if (WavePool64Bit) words.push_back(WavePoolTableHi[i]);
        words.push_back(WavePoolTable[i]);
    }
    const uint32_t cursor = ptbl->GetPos();
    ptbl->SetPos(WavePoolHeaderSize);
    ptbl->WriteUint32(words.data(), words.size());
    ptbl->SetPos(cursor);
}

}  // namespace DLS
