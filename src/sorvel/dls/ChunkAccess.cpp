/*
 * Reads strings from chunk bodies, and writes strings and little-endian fields into them. A writer
 * first brings its chunk to the wanted size, then loads the memory copy and keeps a span over it,
 * so the chunk must not be resized while the writer is in use. Each store goes through one
 * bounds-checked step that hands out the place and moves the position.
 */
#include "sorvel/dls/ChunkAccess.h"

#include <algorithm>

namespace DLS {
namespace {

RIFF::Chunk* GetOrAddSubChunk(RIFF::List* list, uint32_t id, uint32_t size) {
    RIFF::Chunk* chunk = list->GetSubChunk(id);
    return chunk ? chunk : list->AddSubChunk(id, size);
}

}  // namespace

RIFF::Chunk* OpenChunk(RIFF::List* list, uint32_t id) {
    RIFF::Chunk* chunk = list->GetSubChunk(id);
    if (chunk) chunk->SetPos(0);
    return chunk;
}

uint32_t ReadHeaderSize(RIFF::Chunk* chunk, uint32_t fixedSize) {
    const uint32_t size = chunk->ReadUint32();
    // With a fixed size of 8 and a chunk of 20 bytes, 4 and 24 both give 8, while 12 is kept. The
    // cursor ends behind the word, where the callers read their count.
    return size < fixedSize || size > chunk->GetSize() ? fixedSize : size;
}

std::span<uint8_t> LoadBody(RIFF::Chunk* chunk) {
    auto* data = static_cast<uint8_t*>(chunk->LoadChunkData());
    if (!data) throw Exception("Could not read chunk data: " + RIFF::__resolveChunkPath(chunk));
    return {data, chunk->GetNewSize()};
}

ChunkWriter::ChunkWriter(RIFF::Chunk* chunk, uint32_t size) : chunk(chunk) {
    if (chunk->GetNewSize() < size) chunk->Resize(static_cast<int>(size));
    body = LoadBody(chunk);
}

ChunkWriter::ChunkWriter(RIFF::List* list, uint32_t id, uint32_t size)
    : ChunkWriter(GetOrAddSubChunk(list, id, size), size) {}

ChunkWriter ChunkWriter::Exactly(RIFF::Chunk* chunk, uint32_t size) {
    chunk->Resize(static_cast<int>(size));
    return {chunk, size};
}

ChunkWriter ChunkWriter::Exactly(RIFF::List* list, uint32_t id, uint32_t size) {
    return Exactly(GetOrAddSubChunk(list, id, size), size);
}

uint8_t* ChunkWriter::Advance(size_t count) {
    // The position never passes the end of the body, so this difference cannot wrap, as position +
    // count could.
    if (count > body.size() - position) {
        throw Exception("End of chunk reached while trying to write data");
    }
    return body.data() + std::exchange(position, position + count);
}

ChunkWriter& ChunkWriter::Seek(size_t offset) {
    // Starting from 0 lets Advance check the offset against the whole body; an offset equal to its
    // size is allowed.
    position = 0;
    Advance(offset);
    return *this;
}

ChunkWriter& ChunkWriter::Put8(uint8_t value) {
    *Advance(sizeof value) = value;
    return *this;
}

ChunkWriter& ChunkWriter::Put16(uint16_t value) {
    store16(Advance(sizeof value), value);
    return *this;
}

ChunkWriter& ChunkWriter::Put32(uint32_t value) {
    store32(Advance(sizeof value), value);
    return *this;
}

ChunkWriter& ChunkWriter::PutBytes(std::span<const uint8_t> bytes) {
    std::ranges::copy(bytes, Advance(bytes.size()));
    return *this;
}

ChunkWriter& ChunkWriter::PutZeros(size_t count) {
    std::fill_n(Advance(count), count, 0);
    return *this;
}

void LoadString(RIFF::Chunk* chunk, String& s) {
    if (!chunk) return;
    // A copy that was there before may hold changes that are not saved yet.
    const bool hadCopy = chunk->HasChunkData();
    const auto body = LoadBody(chunk);
    // The text is copied out before the release below, which ends the life of a copy made just for
    // this call.
    s.assign(body.begin(), std::ranges::find(body, 0));
    if (!hadCopy) chunk->ReleaseChunkData();
}

RIFF::Chunk* SaveString(uint32_t id, RIFF::Chunk* chunk, RIFF::List* list, const String& s,
                        const String& sDefault, bool useFixedLength, int fixedLength) {
    // The default serves for a new chunk alone; an existing one takes an empty text as it is.
    const String& text = chunk || !s.empty() ? s : sDefault;
    if (!chunk && text.empty() && !useFixedLength) return nullptr;

    const size_t size = useFixedLength ? fixedLength : text.size() + 1;
    if (!chunk) chunk = list->AddSubChunk(id, size);
    // With a fixed length of 4, "abcdef" is stored as "abcd" and "ab" gets two zeros behind it.
    // Without one, "ab" takes 3 bytes.
    const size_t length = std::min({text.find('\0'), text.size(), size});
    ChunkWriter::Exactly(chunk, size)
        .PutBytes({reinterpret_cast<const uint8_t*>(text.data()), length})
        .PutZeros(size - length);
    return chunk;
}

}  // namespace DLS
