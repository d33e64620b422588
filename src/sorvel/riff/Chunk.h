#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sorvel/riff/Exception.h"
#include "sorvel/riff/FourCC.h"

namespace RIFF {

class File;
class List;

enum stream_whence_t { seek_begin, seek_forward, seek_backward, seek_end };
enum chunk_state_t { chunk_ready, chunk_end_reached, chunk_closed };

inline constexpr uint32_t kChunkHeaderSize = 8;  ///< id and size
inline constexpr uint32_t kListTypeSize = 4;
inline constexpr uint32_t kListHeaderSize = kChunkHeaderSize + kListTypeSize;

/// A chunk, owned by its list. It has two sizes: reads and writes work on the data as they stand
/// in the file now, and the next save gives it its new size.
///
/// No read leaves the chunk, and no chunk reaches beyond its list or its file, whatever the file
/// claims. Small reads at the cursor are buffered, so parsing field by field is cheap.
class Chunk {
public:
    /// A chunk of the file, whose header lies at `fileOffset`.
    Chunk(File* file, uint64_t fileOffset, List* parent);
    /// A chunk that is not in the file yet.
    Chunk(File* file, List* parent, uint32_t id, uint32_t newSize);
    virtual ~Chunk();
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    uint32_t GetChunkID() const { return ChunkID; }
    String GetChunkIDString() const { return convertToString(ChunkID); }
    List* GetParent() const { return ParentList; }
    File* GetFile() const { return OwnerFile; }
    /// None for a plain chunk.
    virtual List* AsList() { return nullptr; }

    uint32_t GetSize() const { return CurrentSize; }
    uint32_t GetNewSize() const { return NewSize; }
    /// Sets the size that the next save writes; the chunk grows by zeros. Throws below 1.
    void Resize(int newSize);
    /// The bytes that the next save will spend on this chunk, header and padding included.
    virtual uint64_t GetNewSpan();

    /// The file offset of the first data byte.
    uint64_t GetStartPos() const { return StartPos; }
    uint64_t GetFilePos() const { return StartPos + Pos; }
    uint32_t GetPos() const { return Pos; }
    uint32_t RemainingBytes() const { return CurrentSize - Pos; }
    chunk_state_t GetState() const;
    /// `seek_end` counts back from the last byte. A position outside the data, on either side,
    /// becomes the end.
    uint32_t SetPos(uint64_t where, stream_whence_t whence = seek_begin);

    /// Reads whole words at the cursor, in the host's byte order, and returns how many there were.
    size_t Read(void* buffer, size_t wordCount, size_t wordSize);
    /// Like Read, but `offset` bytes into the data, unbuffered and without the cursor. Any number
    /// of threads may call it at once, also while another one loads from the tree, as long as
    /// nobody saves the file or changes its mode. It never throws or allocates.
    size_t ReadAt(uint64_t offset, void* buffer, size_t wordCount, size_t wordSize) const;
    /// Like Read, but throws when the data end too soon. So do all the typed reads.
    size_t ReadSceptical(void* buffer, size_t wordCount, size_t wordSize);

    size_t ReadInt8(int8_t* data, size_t n = 1) { return ReadSceptical(data, n, 1); }
    size_t ReadUint8(uint8_t* data, size_t n = 1) { return ReadSceptical(data, n, 1); }
    size_t ReadInt16(int16_t* data, size_t n = 1) { return ReadSceptical(data, n, 2); }
    size_t ReadUint16(uint16_t* data, size_t n = 1) { return ReadSceptical(data, n, 2); }
    size_t ReadInt32(int32_t* data, size_t n = 1) { return ReadSceptical(data, n, 4); }
    size_t ReadUint32(uint32_t* data, size_t n = 1) { return ReadSceptical(data, n, 4); }
    int8_t ReadInt8() { return ReadValue<int8_t>(); }
    uint8_t ReadUint8() { return ReadValue<uint8_t>(); }
    int16_t ReadInt16() { return ReadValue<int16_t>(); }
    uint16_t ReadUint16() { return ReadValue<uint16_t>(); }
    int32_t ReadInt32() { return ReadValue<int32_t>(); }
    uint32_t ReadUint32() { return ReadValue<uint32_t>(); }

    /// Writes at the cursor, straight into the file (and into the memory copy, if there is one).
    /// Writes all the words or throws. Leaves `buffer` in the file's byte order.
    size_t Write(void* buffer, size_t wordCount, size_t wordSize);

    size_t WriteInt8(int8_t* data, size_t n = 1) { return Write(data, n, 1); }
    size_t WriteUint8(uint8_t* data, size_t n = 1) { return Write(data, n, 1); }
    size_t WriteInt16(int16_t* data, size_t n = 1) { return Write(data, n, 2); }
    size_t WriteUint16(uint16_t* data, size_t n = 1) { return Write(data, n, 2); }
    size_t WriteInt32(int32_t* data, size_t n = 1) { return Write(data, n, 4); }
    size_t WriteUint32(uint32_t* data, size_t n = 1) { return Write(data, n, 4); }

    /// The memory copy of the data, at least as long as the new size, from which the next save
    /// writes the chunk. None when the data cannot be read. After the chunk has grown, this call
    /// or a save moves the copy.
    void* LoadChunkData();
    void ReleaseChunkData();
    bool HasChunkData() const { return ChunkData != nullptr; }

    /// For a save: writes the chunk at `writePos` and returns the offset behind it. `dataShift` is
    /// how far the old contents of the file have been moved towards its end. The tree learns its
    /// new places only once the whole file is written.
    virtual uint64_t WriteChunk(uint64_t writePos, uint64_t dataShift);
    /// Rewinds the cursor, in a list also those of everything loaded below it.
    virtual void __resetPos() { Pos = 0; }

protected:
    /// The top chunk of a file.
    explicit Chunk(File* file);

    void ReadHeader(uint64_t fileOffset);
    void WriteHeader(uint64_t fileOffset, uint32_t sizeField);
    void RequireWritableFile() const;
    static Exception EmptyChunkError(Chunk* chunk);
    /// Reads a word of a header as it lies in the file.
    uint32_t ReadHeaderWord(uint64_t fileOffset) const;
    /// The size that the header at `fileOffset` claims.
    uint32_t ReadSizeField(uint64_t fileOffset) const;

    uint32_t ChunkID = kIdRiff;
    uint32_t CurrentSize = 0;
    uint32_t NewSize = 0;
    List* ParentList = nullptr;
    File* OwnerFile;
    uint64_t StartPos = 0;
    uint32_t Pos = 0;
    uint32_t ChunkDataSize = 0;
    std::unique_ptr<uint8_t[]> ChunkData;

private:
    friend class Layout;

    template <class T>
    T ReadValue() {
        T value;
        ReadSceptical(&value, 1, sizeof value);
        return value;
    }

    size_t WordsAvailable(uint64_t offset, size_t wordCount, size_t wordSize) const;
    void ConvertByteOrder(void* words, size_t wordCount, size_t wordSize) const;
    std::unique_ptr<uint8_t[]> AllocateZeros(uint32_t size) const;
    uint32_t BytesKeptOnDisk() const;
    void WriteFromMemory(uint64_t to);
    void WriteFromDisk(uint64_t to, uint64_t dataShift);
};

/// Where a chunk lies in its tree, for messages: ->'RIFF'->'wvpl'->'wave'->'data'
String __resolveChunkPath(Chunk* chunk);

}  // namespace RIFF
