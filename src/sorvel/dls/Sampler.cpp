/*
 * Reads and writes how a wave is played: its unity note, tuning, gain, options and loops. The
 * constructor parses the chunk if there is one and otherwise leaves the defaults; UpdateChunks
 * writes the members back. SamplerHeaderSize marks where the loop records begin in both
 * directions, and SamplerOptions carries along the bits that have no member of their own.
 */
#include "sorvel/dls/Sampler.h"

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/Ids.h"

namespace DLS {
namespace {

constexpr uint32_t kFixedHeaderSize = 20;
constexpr uint32_t kLoopRecordSize = 16;

constexpr uint32_t kNoTruncation = 1 << 0;
constexpr uint32_t kNoCompression = 1 << 1;

}  // namespace

// Without a chunk, NoSampleCompression still becomes true, since both bools are derived from these
// initial options.
Sampler::Sampler(RIFF::List* list)
    : SamplerList(list), SamplerHeaderSize(kFixedHeaderSize), SamplerOptions(kNoCompression) {
    if (RIFF::Chunk* wsmp = OpenChunk(list, kChunkWsmp)) {
        SamplerHeaderSize = ReadHeaderSize(wsmp, kFixedHeaderSize);
        UnityNote = static_cast<uint8_t>(wsmp->ReadUint16());
        FineTune = wsmp->ReadInt16();
        Gain = wsmp->ReadInt32();
        SamplerOptions = wsmp->ReadUint32();
        ReadLoops(wsmp, wsmp->ReadUint32());
    }
    NoSampleDepthTruncation = SamplerOptions & kNoTruncation;
    NoSampleCompression = SamplerOptions & kNoCompression;
}

void Sampler::ReadLoops(RIFF::Chunk* wsmp, uint32_t count) {
    // The header may be longer than the fields read so far, so the records are sought where it
    // ends.
    wsmp->SetPos(SamplerHeaderSize);
    // The count is only the chunk's claim, so the bytes left limit it too: with 40 bytes and a
    // count of 5, two records of 16 are read and the last 8 bytes are ignored.
    while (SampleLoops.size() < count && wsmp->RemainingBytes() >= kLoopRecordSize) {
        const sample_loop_t loop{.Size = wsmp->ReadUint32(),
                                 .LoopType = wsmp->ReadUint32(),
                                 .LoopStart = wsmp->ReadUint32(),
                                 .LoopLength = wsmp->ReadUint32()};
        SampleLoops.push_back(loop);
        // A record of 24 bytes needs a further step of 24 - 16 = 8. The test also keeps the
        // unsigned subtraction from wrapping for a Size below 16.
        if (loop.Size > kLoopRecordSize) {
            wsmp->SetPos(loop.Size - kLoopRecordSize, RIFF::seek_forward);
        }
    }
    SampleLoopCount = SampleLoops.size();
}

void Sampler::UpdateChunks() {
    SamplerOptions = WithFlag(SamplerOptions, kNoTruncation, NoSampleDepthTruncation);
    SamplerOptions = WithFlag(SamplerOptions, kNoCompression, NoSampleCompression);
    SampleLoopCount = SampleLoops.size();

    // Sized by the current loops, so that deleted ones leave no records behind: a header of 20
    // bytes and two loops make 20 + 2 * 16 = 52.
    auto out = ChunkWriter::Exactly(SamplerList, kChunkWsmp,
                                    SamplerHeaderSize + SampleLoopCount * kLoopRecordSize);
    out.Put32(SamplerHeaderSize).Put16(UnityNote).Put16(FineTune).Put32(Gain);
    // The Seek passes over the rest of a header longer than 20 bytes, so that the loops start
    // where the size word says.
    out.Put32(SamplerOptions).Put32(SampleLoopCount).Seek(SamplerHeaderSize);
    for (const sample_loop_t& loop : SampleLoops) {
        // Whatever followed the four words in the file is not kept, so neither is the size.
        out.Put32(kLoopRecordSize);
        out.Put32(loop.LoopType).Put32(loop.LoopStart).Put32(loop.LoopLength);
    }
}

void Sampler::AddSampleLoop(const sample_loop_t* loop) {
    // The caller's Size is ignored, since only the four words are stored. Growing the vector can
    // move it, which invalidates pointers to loops obtained earlier.
    SampleLoops.push_back({kLoopRecordSize, loop->LoopType, loop->LoopStart, loop->LoopLength});
    SampleLoopCount = SampleLoops.size();
}

void Sampler::DeleteSampleLoop(const sample_loop_t* loop) {
    const auto found =
        std::ranges::find_if(SampleLoops, [&](const sample_loop_t& own) { return &own == loop; });
    if (found == SampleLoops.end()) {
        throw Exception("Could not delete Sample Loop, because it does not exist");
    }
    // Later loops move down by one, so pointers to them must be fetched again.
    SampleLoops.erase(found);
    SampleLoopCount = SampleLoops.size();
}

}  // namespace DLS
