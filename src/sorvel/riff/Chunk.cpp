/*
 * Handles one chunk: its header, its data and its part in a save. Reads and writes are clipped to
 * or checked against CurrentSize, then reach the file at StartPos plus an offset. Resize only
 * notes NewSize and logs the chunk with the file. During a save, WriteChunk takes the data from
 * ChunkData when they are loaded and otherwise from their old place on disk.
 */
#include "sorvel/riff/Chunk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "sorvel/riff/File.h"

namespace RIFF {
namespace {

constexpr uint32_t kIdSize = 4;

// Reverses any word length, so 3-byte words work too.
void swapBytes(void* word, size_t size) {
    auto* bytes = static_cast<uint8_t*>(word);
    std::reverse(bytes, bytes + size);
}

}  // namespace

Chunk::Chunk(File* file) : OwnerFile(file) {}

Chunk::Chunk(File* file, uint64_t fileOffset, List* parent) : ParentList(parent), OwnerFile(file) {
    ReadHeader(fileOffset);
}

Chunk::Chunk(File* file, List* parent, uint32_t id, uint32_t newSize)
    : ChunkID(id), NewSize(newSize), ParentList(parent), OwnerFile(file) {}

Chunk::~Chunk() {
    // The top chunk is the file itself, whose log is gone by now.
    if (ParentList) OwnerFile->UnlogResized(this);
}

uint32_t Chunk::ReadHeaderWord(uint64_t fileOffset) const {
    uint32_t word;
    // Headers are only looked for inside the file, so it has shrunk or the disk has failed. Taking
    // that for the end of the list would make the next save drop the rest.
    if (OwnerFile->ReadBuffered(fileOffset, &word, sizeof word) != sizeof word) {
        throw Exception("End of chunk data reached.");
    }
    return word;
}

uint32_t Chunk::ReadSizeField(uint64_t fileOffset) const {
    uint32_t size = ReadHeaderWord(fileOffset + kIdSize);
    // Only the size is a number that needs converting; the id keeps the order in which its bytes
    // lie in the file.
    ConvertByteOrder(&size, 1, sizeof size);
    return size;
}

void Chunk::ReadHeader(uint64_t fileOffset) {
    // The top chunk keeps kIdRiff even in a big-endian file; WriteHeader puts kIdRifx back.
    if (ParentList) ChunkID = ReadHeaderWord(fileOffset);
    StartPos = fileOffset + kChunkHeaderSize;
    const uint64_t limit =
        ParentList ? ParentList->StartPos + ParentList->CurrentSize : OwnerFile->GetFileSize();
    // A header that claims 1000 bytes where its list has 600 left gets 600.
    CurrentSize = NewSize = std::min<uint64_t>(ReadSizeField(fileOffset), limit - StartPos);
}

void Chunk::WriteHeader(uint64_t fileOffset, uint32_t sizeField) {
    ConvertByteOrder(&sizeField, 1, sizeof sizeField);
    const bool isRifxTop = !ParentList && !OwnerFile->NativeByteOrder;
    const std::array header{isRifxTop ? kIdRifx : ChunkID, sizeField};
    OwnerFile->WriteOrThrow(fileOffset, header.data(), sizeof header);
}

void Chunk::Resize(int newSize) {
    // The parameter is signed, so negative sizes are refused along with zero.
    if (newSize <= 0) throw EmptyChunkError(this);
    if (static_cast<uint32_t>(newSize) == NewSize) return;
    NewSize = newSize;
    OwnerFile->LogAsResized(this);
}

uint64_t Chunk::GetNewSpan() {
    // The sum is 64 bits wide, so a size near the 32-bit limit cannot wrap. Five data bytes span 8
    // + 5 + 1 = 14.
    return uint64_t{kChunkHeaderSize} + NewSize + NewSize % 2;
}

chunk_state_t Chunk::GetState() const {
    if (!OwnerFile->ReadHandle) return chunk_closed;
    return Pos < CurrentSize ? chunk_ready : chunk_end_reached;
}

uint32_t Chunk::SetPos(uint64_t where, stream_whence_t whence) {
    // A step of more than the size leaves the data in either direction, and so cannot wrap back in.
    where = std::min<uint64_t>(where, uint64_t{CurrentSize} + 1);
    uint64_t target = where;
    switch (whence) {
        case seek_begin: break;
        case seek_forward: target = Pos + where; break;
        case seek_backward: target = Pos - where; break;
        // With 10 bytes, `where` 0 gives 9, the last byte. A `where` of 10 wraps to a huge number,
        // which the clamp below turns into 10, the end.
        case seek_end: target = CurrentSize - where - 1; break;
    }
    Pos = std::min<uint64_t>(target, CurrentSize);
    return Pos;
}

size_t Chunk::WordsAvailable(uint64_t offset, size_t wordCount, size_t wordSize) const {
    if (offset >= CurrentSize || wordSize == 0) return 0;
    // Only whole words count: 10 bytes left hold two 4-byte words. Dividing, rather than
    // multiplying the count by the word size, keeps a huge `wordCount` from overflowing.
    return std::min<uint64_t>(wordCount, (CurrentSize - offset) / wordSize);
}

// Swapping twice restores a word, so reading and writing share this.
void Chunk::ConvertByteOrder(void* words, size_t wordCount, size_t wordSize) const {
    if (OwnerFile->NativeByteOrder) return;
    for (size_t i = 0; i < wordCount; ++i) {
        swapBytes(static_cast<uint8_t*>(words) + i * wordSize, wordSize);
    }
}

size_t Chunk::Read(void* buffer, size_t wordCount, size_t wordSize) {
    size_t words = WordsAvailable(Pos, wordCount, wordSize);
    if (words == 0) return 0;
    // A short read is rounded down to whole words, and the cursor stays in front of a word that
    // was cut off.
    words = OwnerFile->ReadBuffered(GetFilePos(), buffer, words * wordSize) / wordSize;
    ConvertByteOrder(buffer, words, wordSize);
    Pos += words * wordSize;
    return words;
}

size_t Chunk::ReadAt(uint64_t offset, void* buffer, size_t wordCount, size_t wordSize) const {
    size_t words = WordsAvailable(offset, wordCount, wordSize);
    if (words == 0) return 0;
    // Goes past the block cache, which changes with every miss and would be a data race between
    // threads.
    words = OwnerFile->ReadHandle.Read(StartPos + offset, buffer, words * wordSize) / wordSize;
    ConvertByteOrder(buffer, words, wordSize);
    return words;
}

size_t Chunk::ReadSceptical(void* buffer, size_t wordCount, size_t wordSize) {
    // When this throws, the cursor already stands behind the words that were read.
    if (Read(buffer, wordCount, wordSize) != wordCount) {
        throw Exception("End of chunk data reached.");
    }
    return wordCount;
}

size_t Chunk::Write(void* buffer, size_t wordCount, size_t wordSize) {
    if (OwnerFile->Mode != stream_mode_read_write) {
        throw Exception(
            "Cannot write data to chunk, file has to be opened in read+write mode first");
    }
    // Checked before anything changes, so a write that does not fit leaves the file, the buffer
    // and the cursor alone. The first test also refuses zero words at the end.
    if (Pos >= CurrentSize || WordsAvailable(Pos, wordCount, wordSize) < wordCount) {
        throw Exception("End of chunk reached while trying to write data");
    }
    const size_t size = wordCount * wordSize;
    ConvertByteOrder(buffer, wordCount, wordSize);
    // This empties the block cache too, so a later Read sees the new bytes.
    OwnerFile->WriteOrThrow(GetFilePos(), buffer, size);
    // The next save writes the copy. The caller may well have passed a part of it.
    if (ChunkData) std::memmove(&ChunkData[Pos], buffer, size);
    Pos += size;
    return wordCount;
}

std::unique_ptr<uint8_t[]> Chunk::AllocateZeros(uint32_t size) const {
    // The nothrow form returns null, which becomes the library's own Exception instead of
    // std::bad_alloc.
    std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[size]());
    if (!zeros) {
        throw Exception("Could not enlarge chunk data buffer to " + std::to_string(size) +
                        " bytes");
    }
    return zeros;
}

void* Chunk::LoadChunkData() {
    // The longer size covers both the present data and any growth. Going from 10 to 16 bytes gives
    // 16, the last 6 of them zero.
    const uint32_t size = std::max(CurrentSize, NewSize);
    if (ChunkData && ChunkDataSize >= size) return ChunkData.get();

    auto copy = AllocateZeros(size);
    if (ChunkData) {
        // The old copy may hold changes that are not on disk, so it is the source here.
        std::memcpy(copy.get(), ChunkData.get(), ChunkDataSize);
    } else if (OwnerFile->ReadBuffered(StartPos, copy.get(), CurrentSize) != CurrentSize) {
        // ChunkData stays unset, so a later call reads again.
        return nullptr;
    }
    ChunkData = std::move(copy);
    ChunkDataSize = size;
    return ChunkData.get();
}

void Chunk::ReleaseChunkData() {
    ChunkData.reset();
    ChunkDataSize = 0;
}

void Chunk::RequireWritableFile() const {
    if (OwnerFile->Mode != stream_mode_read_write) {
        throw Exception("Cannot write list chunk, file has to be opened in read+write mode");
    }
}

uint32_t Chunk::BytesKeptOnDisk() const {
    // A chunk that is not in the file yet has a CurrentSize of 0 and so keeps nothing.
    return ChunkData ? 0 : std::min(CurrentSize, NewSize);
}

uint64_t Chunk::WriteChunk(uint64_t writePos, uint64_t dataShift) {
    RequireWritableFile();
    const uint64_t dataPos = writePos + kChunkHeaderSize;
    if (ChunkData) {
        WriteFromMemory(dataPos);
    } else {
        WriteFromDisk(dataPos, dataShift);
    }
    WriteHeader(writePos, NewSize);
    // The header gives the size without the padding byte, but the next chunk starts behind it.
    if (NewSize % 2) {
        constexpr uint8_t kPad = 0;
        OwnerFile->WriteOrThrow(dataPos + NewSize, &kPad, sizeof kPad);
    }
    return writePos + GetNewSpan();
}

void Chunk::WriteFromMemory(uint64_t to) {
    // LoadChunkData first enlarges a copy that is shorter than NewSize, so the write cannot run
    // past its end.
    if (!OwnerFile->WriteHandle->Write(to, LoadChunkData(), NewSize)) {
        throw Exception("Writing Chunk data (from RAM) failed");
    }
}

void Chunk::WriteFromDisk(uint64_t to, uint64_t dataShift) {
    const Descriptor& target = *OwnerFile->WriteHandle;
    const uint32_t kept = BytesKeptOnDisk();
    // The old data have already moved by `dataShift`, while StartPos still names their former
    // place. Growing from 10 to 16 bytes copies 10 and adds 6 zeros. With nothing kept, the copy
    // does not touch the source.
    if (!target.CopyFrom(OwnerFile->ReadHandle, StartPos + dataShift, to, kept) ||
        !target.WriteZeros(to + kept, NewSize - kept)) {
        throw Exception("Writing Chunk data (from file) failed");
    }
}

Exception Chunk::EmptyChunkError(Chunk* chunk) {
    return Exception("There is at least one empty chunk (zero size): " + __resolveChunkPath(chunk));
}

String __resolveChunkPath(Chunk* chunk) {
    String path;
    // Walks up to the top and puts each name in front, so the path reads downwards. Lists show
    // their list type, except the top chunk, which shows its id.
    for (; chunk; chunk = chunk->GetParent()) {
        const List* subList = chunk->GetParent() ? chunk->AsList() : nullptr;
        const String name = subList ? subList->GetListTypeString() : chunk->GetChunkIDString();
        path = "->'" + name + "'" + path;
    }
    return path;
}

}  // namespace RIFF
