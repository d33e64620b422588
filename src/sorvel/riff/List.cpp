/*
 * Gives a list its sub-chunks: reads their headers from the file on first use, finds and walks
 * them, adds, removes and reorders them, and writes the list back. The accessors go through
 * LoadSubChunks, which fills SubChunks, the owner in file order, and SubChunkIndex, which holds
 * bare pointers into it. The two must change together, so new chunks enter both through Adopt, and
 * removal repairs the index. Saving recurses through WriteChunk of the sub-chunks.
 */
#include "sorvel/riff/List.h"

#include "sorvel/riff/File.h"

namespace RIFF {
namespace {

/// Walks of the tree recurse, so a file must not choose their depth.
constexpr int kMaxListDepth = 64;

}  // namespace

List::List(File* file) : Chunk(file) {
    StartPos = kListHeaderSize;
}

List::List(File* file, uint64_t fileOffset, List* parent) : Chunk(file, parent, kIdList, 0) {
    ReadHeader(fileOffset);
}

List::List(File* file, List* parent, uint32_t listType)
    : Chunk(file, parent, kIdList, 0), ListType(listType) {}

// Chunk::ReadHeader leaves StartPos at the list type, so the word there is read before StartPos
// moves past it. Both sizes then drop the list type too. For a sub-list, ReadSubChunk has already
// turned away a size field too small for this subtraction, which would wrap.
void List::ReadHeader(uint64_t fileOffset) {
    Chunk::ReadHeader(fileOffset);
    ListType = ReadHeaderWord(StartPos);
    StartPos += kListTypeSize;
    CurrentSize = NewSize = CurrentSize - kListTypeSize;
}

void List::WriteHeader(uint64_t fileOffset, uint32_t contentSize) {
    Chunk::WriteHeader(fileOffset, contentSize + kListTypeSize);
    OwnerFile->WriteOrThrow(fileOffset + kChunkHeaderSize, &ListType, sizeof ListType);
}

template <class T>
T* List::Adopt(std::unique_ptr<T> chunk) {
    // A later chunk with the same id replaces the earlier entry. This has to come before the move
    // below, which empties `chunk`.
    SubChunkIndex[chunk->GetChunkID()] = chunk.get();
    return SubChunks.Append(std::move(chunk));
}

void List::LoadSubChunks() {
    if (SubChunks.IsLoaded()) return;
    try {
        uint64_t offset = StartPos;
        while (auto chunk = ReadSubChunk(offset)) {
            // A body of odd length is followed by a pad byte that its size does not count: data at
            // 20 with size 5 puts the next header at 26, not 25.
            offset = chunk->GetStartPos() + chunk->GetSize() + chunk->GetSize() % 2;
            Adopt(std::move(chunk));
        }
    } catch (...) {
        // Half a list must not pass for the whole, least of all in a save.
        DeleteSubChunks();
        throw;
    }
    // Set only after the last header, so that a failed load leaves the list unloaded and the next
    // call tries again from the start.
    SubChunks.BeginLoading();
}

/// None where this list has no further complete header.
std::unique_ptr<Chunk> List::ReadSubChunk(uint64_t fileOffset) {
    const uint64_t end = StartPos + CurrentSize;
    if (fileOffset + kChunkHeaderSize > end) return nullptr;
    if (ReadHeaderWord(fileOffset) != kIdList) {
        return std::make_unique<Chunk>(OwnerFile, fileOffset, this);
    }
    // A list header also needs its type word, both inside this list and in its own size field.
    // Returning none here ends the loading, so whatever follows in this list is not read either.
    if (fileOffset + kListHeaderSize > end || ReadSizeField(fileOffset) < kListTypeSize) {
        return nullptr;
    }
    RequireRoomForSubList();
    return std::make_unique<List>(OwnerFile, fileOffset, this);
}

// Counts this list and all its ancestors. The top list has depth 1, and a list at depth 64 may
// still take sub-lists, but those at depth 65 may not.
void List::RequireRoomForSubList() const {
    int depth = 0;
    for (const List* list = this; list; list = list->GetParent()) ++depth;
    if (depth > kMaxListDepth) throw Exception("RIFF lists nested too deeply");
}

void List::LoadSubChunksRecursively() {
    for (Chunk* chunk : GetSubChunks()) {
        if (List* list = chunk->AsList()) list->LoadSubChunksRecursively();
    }
}

// The index goes first, as its pointers would dangle once the chunks are destroyed. The loaded
// flag stays as it is, so a list that was loaded remains loaded, but empty.
void List::DeleteSubChunks() {
    SubChunkIndex.clear();
    SubChunks.Clear();
}

const OwnedList<Chunk>& List::GetSubChunks() {
    LoadSubChunks();
    return SubChunks;
}

std::vector<Chunk*> List::GetSubChunks(uint32_t id) {
    std::vector<Chunk*> found;
    for (Chunk* chunk : GetSubChunks()) {
        if (chunk->GetChunkID() == id) found.push_back(chunk);
    }
    return found;
}

std::vector<List*> List::GetSubLists(uint32_t listType) {
    std::vector<List*> found;
    for (Chunk* chunk : GetSubChunks()) {
        List* list = chunk->AsList();
        if (list && list->ListType == listType) found.push_back(list);
    }
    return found;
}

Chunk* List::GetSubChunk(uint32_t id) {
    LoadSubChunks();
    const auto entry = SubChunkIndex.find(id);
    return entry == SubChunkIndex.end() ? nullptr : entry->second;
}

List* List::GetSubList(uint32_t listType) {
    for (Chunk* chunk : GetSubChunks()) {
        List* list = chunk->AsList();
        if (list && list->ListType == listType) return list;
    }
    return nullptr;
}

Chunk* List::GetFirstSubChunk() {
    LoadSubChunks();
    return ChunkCursor.First();
}

List* List::GetFirstSubList() {
    LoadSubChunks();
    return SkipToList(ListCursor.First());
}

// Returns `chunk` itself if it is a list, or else moves ListCursor on to the next one. ChunkCursor
// is not touched, so a walk of chunks and a walk of sub-lists can run side by side.
List* List::SkipToList(Chunk* chunk) {
    while (chunk && !chunk->AsList()) chunk = ListCursor.Next();
    return chunk ? chunk->AsList() : nullptr;
}

unsigned List::CountSubChunks() {
    return GetSubChunks().size();
}

unsigned List::CountSubChunks(uint32_t id) {
    return GetSubChunks(id).size();
}

unsigned List::CountSubLists() {
    return CountSubChunks(kIdList);
}

unsigned List::CountSubLists(uint32_t listType) {
    return GetSubLists(listType).size();
}

Chunk* List::AddSubChunk(uint32_t id, uint32_t size) {
    if (size == 0) throw Exception("Chunk body size must be at least 1 byte");
    LoadSubChunks();
    auto chunk = std::make_unique<Chunk>(OwnerFile, this, id, 0);
    chunk->Resize(static_cast<int>(size));
    NewSize += kChunkHeaderSize;
    OwnerFile->LogAsResized(this);
    return Adopt(std::move(chunk));
}

List* List::AddSubList(uint32_t listType) {
    RequireRoomForSubList();
    LoadSubChunks();
    NewSize += kListHeaderSize;
    OwnerFile->LogAsResized(this);
    return Adopt(std::make_unique<List>(OwnerFile, this, listType));
}

List* List::GetOrAddSubList(uint32_t listType) {
    List* list = GetSubList(listType);
    return list ? list : AddSubList(listType);
}

void List::DeleteSubChunk(Chunk* chunk) {
    LoadSubChunks();
    // `removed` keeps the chunk alive to the end of this method, so its id can still be read and
    // its address compared with the index entry.
    const auto removed = SubChunks.Remove(chunk);
    if (!removed) return;

    const uint32_t id = removed->GetChunkID();
    if (GetSubChunk(id) != chunk) return;
    if (const auto others = GetSubChunks(id); others.empty()) {
        SubChunkIndex.erase(id);
    } else {
        SubChunkIndex[id] = others.front();
    }
}

void List::MoveSubChunk(Chunk* chunk, Chunk* before) {
    LoadSubChunks();
    SubChunks.Move(chunk, before);
}

uint64_t List::GetNewSpan() {
    uint64_t span = kListHeaderSize;
    for (Chunk* chunk : GetSubChunks()) span += chunk->GetNewSpan();
    return span;
}

uint64_t List::WriteChunk(uint64_t writePos, uint64_t dataShift) {
    RequireWritableFile();
    const uint64_t start = writePos + kListHeaderSize;
    uint64_t end = start;
    for (Chunk* chunk : GetSubChunks()) end = chunk->WriteChunk(end, dataShift);
    // Written last, because the content size is known only when the last sub-chunk has returned
    // its end.
    WriteHeader(writePos, end - start);
    return end;
}

void List::__resetPos() {
    Chunk::__resetPos();
    // Goes through SubChunks directly, so a list that has not been loaded is not read from disk
    // just for this.
    for (Chunk* chunk : SubChunks) chunk->__resetPos();
}

}  // namespace RIFF
