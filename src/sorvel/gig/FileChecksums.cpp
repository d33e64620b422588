#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"

// "3crc" has two words for each sample, in pool order. Each sample carries its own entry, so that
// it stays with the sample when others come and go.

namespace gig {
namespace {

constexpr uint32_t kEntrySize = 8;

}  // namespace

void File::ReadChecksums() {
    RIFF::Chunk* chunk = DLS::OpenChunk(RiffFile, kChunk3crc);
    for (Sample* sample : Samples.As<Sample>()) {
        if (!chunk || chunk->RemainingBytes() < kEntrySize) return;
        sample->checksum.present = chunk->ReadUint32();
        sample->checksum.crc = chunk->ReadUint32();
    }
}

void File::SetSampleChecksum(Sample* sample, uint32_t crc) {
    if (!RiffFile->GetSubChunk(kChunk3crc)) return;
    if (!Samples.Contains(sample)) throw Exception("Could not update crc, could not find sample");
    StoreChecksum(*sample, {.present = 1, .crc = crc});
}

void File::StoreChecksum(Sample& sample, Sample::Checksum checksum) {
    sample.checksum = checksum;

    // Where the file has no entry for the sample yet, the next save makes one.
    RIFF::Chunk* chunk = RiffFile->GetSubChunk(kChunk3crc);
    if (!chunk || !sample.indexOnDisk) return;
    chunk->SetPos(uint64_t{*sample.indexOnDisk} * kEntrySize);
    if (chunk->RemainingBytes() < kEntrySize) return;
    uint32_t words[] = {checksum.present, checksum.crc};
    chunk->WriteUint32(words, std::size(words));
}

void File::UpdateChecksumChunk(bool isNewFile) {
    const bool isMissing = !RiffFile->GetSubChunk(kChunk3crc);
    if (isMissing && !isNewFile) return;

    // No chunk may be empty.
    const size_t entries = std::max<size_t>(Samples.size(), 1);
    auto chunk = DLS::ChunkWriter::Exactly(RiffFile, kChunk3crc, entries * kEntrySize);
    if (Samples.empty()) chunk.PutZeros(kEntrySize);
    for (const Sample* sample : AllSamples()) {
        chunk.Put32(sample->checksum.present).Put32(sample->checksum.crc);
    }
    if (isMissing && IsVersion3()) {
        RiffFile->MoveSubChunk(chunk.GetChunk(), RiffFile->GetSubChunk(kChunkEinf));
    }
}

}  // namespace gig
