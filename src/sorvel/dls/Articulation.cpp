/*
 * Translates articulation chunks between their bytes and editable connections. Loading picks the
 * level 2 or the level 1 list and makes an object for each matching chunk, which unpacks its
 * 12-byte blocks. Saving packs the fields again and resizes the chunk to the connections that the
 * vector then holds. The header size read at construction is kept, because it places the blocks
 * both ways.
 */
#include "sorvel/dls/Articulation.h"

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/Ids.h"

namespace DLS {
namespace {

constexpr uint32_t kFixedHeaderSize = 8;
constexpr uint32_t kBlockSize = 12;

// The lowest bit of each field of the transform word.
constexpr int kDestinationTransformBit = 0;
constexpr int kControlTransformBit = 4;
constexpr int kControlBipolarBit = 8;
constexpr int kControlInvertBit = 9;
constexpr int kSourceTransformBit = 10;
constexpr int kSourceBipolarBit = 14;
constexpr int kSourceInvertBit = 15;
constexpr int kTransformMask = 0xF;

}  // namespace

// Unpacks the transform word field by field. For example, 0x4411 gives 1 for each of the three
// transforms, sets SourceBipolar and leaves the other flags clear.
void Connection::Init(const conn_block_t* block) {
    Source = block->source;
    Control = block->control;
    Destination = block->destination;
    Scale = block->scale;

    const uint16_t word = block->transform;
    DestinationTransform = word >> kDestinationTransformBit & kTransformMask;
    ControlTransform = word >> kControlTransformBit & kTransformMask;
    ControlBipolar = word >> kControlBipolarBit & 1;
    ControlInvert = word >> kControlInvertBit & 1;
    SourceTransform = word >> kSourceTransformBit & kTransformMask;
    SourceBipolar = word >> kSourceBipolarBit & 1;
    SourceInvert = word >> kSourceInvertBit & 1;
}

Connection::conn_block_t Connection::ToConnBlock() const {
    // The mask keeps a transform above 15 out of its neighbour's bits: 0x12 is stored as 2.
    const uint16_t word = (DestinationTransform & kTransformMask) << kDestinationTransformBit |
                          (ControlTransform & kTransformMask) << kControlTransformBit |
                          ControlBipolar << kControlBipolarBit |
                          ControlInvert << kControlInvertBit |
                          (SourceTransform & kTransformMask) << kSourceTransformBit |
                          SourceBipolar << kSourceBipolarBit | SourceInvert << kSourceInvertBit;
    return {Source, Control, Destination, word, Scale};
}

Articulation::Articulation(RIFF::Chunk* chunk) : ArticulationChunk(chunk) {
    if (chunk->GetChunkID() != kChunkArt1 && chunk->GetChunkID() != kChunkArt2) {
        throw Exception("Not an articulation chunk: " + RIFF::__resolveChunkPath(chunk));
    }
    chunk->SetPos(0);
    HeaderSize = ReadHeaderSize(chunk, kFixedHeaderSize);
    const uint32_t claimed = chunk->ReadUint32();
    chunk->SetPos(HeaderSize);
    // The claimed count is cut to the whole blocks that are there, which also bounds the
    // allocation. With 30 bytes behind the header and a claim of 5, two connections are read.
    ConnectionCount = std::min(claimed, chunk->RemainingBytes() / kBlockSize);

    Connections.resize(ConnectionCount);
    for (Connection& connection : Connections) {
        // A braced list is evaluated from left to right, so the reads follow the order of the
        // block.
        const Connection::conn_block_t block{.source = chunk->ReadUint16(),
                                             .control = chunk->ReadUint16(),
                                             .destination = chunk->ReadUint16(),
                                             .transform = chunk->ReadUint16(),
                                             .scale = chunk->ReadInt32()};
        connection.Init(&block);
    }
}

void Articulation::UpdateChunks() {
    ConnectionCount = Connections.size();
    // Two connections behind an 8-byte header make 32 bytes. A longer header keeps its extra
    // bytes, since the writer seeks past them.
    auto out = ChunkWriter::Exactly(ArticulationChunk, HeaderSize + ConnectionCount * kBlockSize);
    out.Put32(HeaderSize).Put32(ConnectionCount).Seek(HeaderSize);
    for (const Connection& connection : Connections) {
        const auto [source, control, destination, transform, scale] = connection.ToConnBlock();
        out.Put16(source).Put16(control).Put16(destination).Put16(transform).Put32(scale);
    }
}

Articulation* Articulator::GetFirstArticulation() {
    LoadArticulations();
    return ArticulationCursor.First();
}

void Articulator::LoadArticulations() {
    if (!Articulations.BeginLoading()) return;
    // A level 2 list wins as soon as it exists, even if it holds no art2 chunk.
    RIFF::List* level2 = ArticulatorList->GetSubList(kListLar2);
    RIFF::List* list = level2 ? level2 : ArticulatorList->GetSubList(kListLart);
    if (!list) return;
    for (RIFF::Chunk* chunk : list->GetSubChunks(level2 ? kChunkArt2 : kChunkArt1)) {
        Articulations.Append(std::make_unique<Articulation>(chunk));
    }
}

// Does not load: articulations that were not asked for have no object here, and their chunks stay
// as they are.
void Articulator::UpdateChunks() {
    for (Articulation* articulation : Articulations) articulation->UpdateChunks();
}

}  // namespace DLS
