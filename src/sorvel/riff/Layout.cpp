#include "sorvel/riff/Layout.h"

namespace RIFF {

Layout::Layout(List& top) {
    fileSize = PlaceList(top, 0);
    if (fileSize > std::numeric_limits<uint32_t>::max()) {
        throw Exception("File too large for the RIFF format");
    }
    for (const Place& place : places) {
        if (place.chunk->HasChunkData()) place.chunk->LoadChunkData();
    }
}

uint64_t Layout::PlaceList(List& list, uint64_t headerPos) {
    const uint64_t start = headerPos + kListHeaderSize;
    uint64_t end = start;
    for (Chunk* chunk : list.GetSubChunks()) {
        List* subList = chunk->AsList();
        end = subList ? PlaceList(*subList, end) : PlaceChunk(*chunk, end);
    }
    // A list is written from its sub-chunks, so a copy of its raw bytes would go stale.
    list.ReleaseChunkData();
    places.push_back({&list, start, end - start});
    return end;
}

uint64_t Layout::PlaceChunk(Chunk& chunk, uint64_t headerPos) {
    const uint64_t start = headerPos + kChunkHeaderSize;
    if (const uint32_t kept = chunk.BytesKeptOnDisk()) {
        sourceBegin = std::min(sourceBegin, chunk.StartPos);
        sourceEnd = std::max(sourceEnd, chunk.StartPos + kept);
        if (start > chunk.StartPos) shift = std::max(shift, start - chunk.StartPos);
    }
    places.push_back({&chunk, start, chunk.NewSize});
    return headerPos + chunk.GetNewSpan();
}

void Layout::Apply() const {
    for (const auto& [chunk, start, size] : places) {
        chunk->StartPos = start;
        chunk->CurrentSize = chunk->NewSize = size;
        chunk->Pos = 0;
        // What was cut off must not come back when the chunk grows again.
        chunk->ChunkDataSize = std::min(chunk->ChunkDataSize, chunk->NewSize);
    }
}

}  // namespace RIFF
