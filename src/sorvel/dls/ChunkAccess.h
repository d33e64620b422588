#pragma once

// What the readers and writers of chunk bodies share. Readers use the chunk's own typed reads,
// which are checked and buffered; writers use ChunkWriter.

#include <span>

#include "sorvel/dls/Exception.h"
#include "sorvel/riff/List.h"

namespace DLS {

/// The sub-chunk `id` with its cursor at the start, or none.
RIFF::Chunk* OpenChunk(RIFF::List* list, uint32_t id);

/// Reads the word by which a chunk tells where its records begin. A value that would put them
/// inside the `fixedSize` bytes of the header, or outside the chunk, gives `fixedSize`.
uint32_t ReadHeaderSize(RIFF::Chunk* chunk, uint32_t fixedSize);

/// The memory copy of a chunk, in its new size. Throws when the data cannot be read.
std::span<uint8_t> LoadBody(RIFF::Chunk* chunk);

inline void store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void store32(uint8_t* p, uint32_t v) {
    store16(p, static_cast<uint16_t>(v));
    store16(p + 2, static_cast<uint16_t>(v >> 16));
}

template <class Word>
constexpr Word WithFlag(Word word, unsigned flag, bool set) {
    return static_cast<Word>(set ? word | flag : word & ~flag);
}

/// Stores little-endian fields in a chunk's memory copy, one behind the other. Bytes that it
/// passes over keep their value, and a store outside the chunk throws.
class ChunkWriter {
public:
    /// Enlarges the chunk to `size` bytes if it is shorter. A longer one keeps its tail.
    ChunkWriter(RIFF::Chunk* chunk, uint32_t size);
    /// The same for the sub-chunk `id`, which is added when it is missing.
    ChunkWriter(RIFF::List* list, uint32_t id, uint32_t size);
    /// The same, but a longer chunk is cut to `size`.
    static ChunkWriter Exactly(RIFF::Chunk* chunk, uint32_t size);
    static ChunkWriter Exactly(RIFF::List* list, uint32_t id, uint32_t size);

    RIFF::Chunk* GetChunk() const { return chunk; }
    std::span<uint8_t> Body() const { return body; }

    ChunkWriter& Seek(size_t offset);
    ChunkWriter& Skip(size_t count) { return Seek(position + count); }
    ChunkWriter& Put8(uint8_t value);
    ChunkWriter& Put16(uint16_t value);
    ChunkWriter& Put32(uint32_t value);
    ChunkWriter& PutBytes(std::span<const uint8_t> bytes);
    ChunkWriter& PutZeros(size_t count);

private:
    uint8_t* Advance(size_t count);

    RIFF::Chunk* chunk;
    std::span<uint8_t> body;
    size_t position = 0;
};

/// Takes the text up to the first zero byte or the end of the chunk. Without a chunk, `s` stays.
void LoadString(RIFF::Chunk* chunk, String& s);

/// Stores `s` in `chunk`. Without a chunk, adds one to `list` for `s` or else `sDefault`, unless
/// there is no text and no fixed length. A text that fills its fixed length has no terminator.
/// Returns the chunk written, if any.
RIFF::Chunk* SaveString(uint32_t id, RIFF::Chunk* chunk, RIFF::List* list, const String& s,
                        const String& sDefault, bool useFixedLength, int fixedLength);

}  // namespace DLS
