#pragma once

#include <map>
#include <vector>

#include "sorvel/riff/Chunk.h"
#include "sorvel/riff/OwnedList.h"

namespace RIFF {

/// A chunk that holds chunks. Its sizes leave the list type out. Every call that deals with
/// sub-chunks loads their headers first.
class List : public Chunk {
public:
    /// A list of the file, whose header lies at `fileOffset`.
    List(File* file, uint64_t fileOffset, List* parent);
    /// An empty list that is not in the file yet.
    List(File* file, List* parent, uint32_t listType);

    uint32_t GetListType() const { return ListType; }
    String GetListTypeString() const { return convertToString(ListType); }
    List* AsList() override { return this; }

    /// The last sub-chunk with this id, or none.
    Chunk* GetSubChunk(uint32_t id);
    /// The first sub-list of this type, or none.
    List* GetSubList(uint32_t listType);

    /// For walks that leave the cursors alone.
    const OwnedList<Chunk>& GetSubChunks();
    std::vector<Chunk*> GetSubChunks(uint32_t id);
    std::vector<List*> GetSubLists(uint32_t listType);

    Chunk* GetFirstSubChunk();
    Chunk* GetNextSubChunk() { return ChunkCursor.Next(); }
    List* GetFirstSubList();
    List* GetNextSubList() { return SkipToList(ListCursor.Next()); }

    unsigned CountSubChunks();
    unsigned CountSubChunks(uint32_t id);
    unsigned CountSubLists();
    unsigned CountSubLists(uint32_t listType);

    /// Fill the new chunk through LoadChunkData before the next save, or through Write after it.
    Chunk* AddSubChunk(uint32_t id, uint32_t size);
    List* AddSubList(uint32_t listType);
    List* GetOrAddSubList(uint32_t listType);
    /// Ignores a chunk of another list, and so does MoveSubChunk.
    void DeleteSubChunk(Chunk* chunk);
    /// Moves to the end when `before` is none or not a sub-chunk.
    void MoveSubChunk(Chunk* chunk, Chunk* before);

    void LoadSubChunks();
    void LoadSubChunksRecursively();

    uint64_t GetNewSpan() override;
    uint64_t WriteChunk(uint64_t writePos, uint64_t dataShift) override;
    void __resetPos() override;

protected:
    /// The top list of a file.
    explicit List(File* file);

    void ReadHeader(uint64_t fileOffset);
    void WriteHeader(uint64_t fileOffset, uint32_t contentSize);
    /// Destroys the tree below this list.
    void DeleteSubChunks();

    uint32_t ListType = 0;

private:
    std::unique_ptr<Chunk> ReadSubChunk(uint64_t fileOffset);
    void RequireRoomForSubList() const;
    List* SkipToList(Chunk* chunk);
    template <class T>
    T* Adopt(std::unique_ptr<T> chunk);

    OwnedList<Chunk> SubChunks;
    std::map<uint32_t, Chunk*> SubChunkIndex;
    OwnedList<Chunk>::Cursor ChunkCursor{SubChunks};
    OwnedList<Chunk>::Cursor ListCursor{SubChunks};
};

}  // namespace RIFF
