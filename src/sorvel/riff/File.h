#pragma once

#include <set>

#include "sorvel/riff/BlockCache.h"
#include "sorvel/riff/Descriptor.h"
#include "sorvel/riff/List.h"

namespace RIFF {

class Layout;

enum stream_mode_t : int { stream_mode_read, stream_mode_read_write, stream_mode_closed };
enum endian_t { little_endian, big_endian };

/// The top of a tree, and the file behind it.
class File : public List {
public:
    /// Opens a file read-only and reads its first header.
    explicit File(const String& path);
    /// An empty file that lives in memory until its first Save(path).
    explicit File(uint32_t listType);
    ~File() override;

    String GetFileName() const { return FileName; }
    stream_mode_t GetMode() const { return Mode; }
    /// Reopens or closes the file; false when it has that mode already. Reopening rewinds every
    /// cursor.
    bool SetMode(stream_mode_t mode);

    endian_t GetByteOrder() const { return NativeByteOrder ? little_endian : big_endian; }
    /// A save converts the headers, not the data.
    void SetByteOrder(endian_t order);

    uint64_t GetFileSize() const { return __GetFileSize(ReadHandle.Get()); }
    static uint64_t __GetFileSize(int descriptor);
    void ResizeFile(uint64_t newSize);

    /// Rewrites the file in place and leaves it in read/write mode. The disk space is claimed
    /// before any byte changes, but there is no way back from an I/O error after that.
    virtual void Save();
    /// Writes the tree to `path` and goes on with that file, in read/write mode. After a failure
    /// this object is as it was, and a file that the save created is gone.
    virtual void Save(const String& path);

    void LogAsResized(Chunk* chunk) { ResizedChunks.insert(chunk); }
    void UnlogResized(Chunk* chunk) { ResizedChunks.erase(chunk); }

private:
    friend class Chunk;
    friend class List;

    void Attach(Descriptor descriptor, stream_mode_t mode);
    void Close();
    size_t ReadBuffered(uint64_t offset, void* buffer, size_t size);
    void WriteOrThrow(uint64_t offset, const void* data, size_t size);

    Layout PlanSave();
    void WriteTree(const Layout& layout, const String& path);
    void ReserveSpace(uint64_t size, const String& path);

    Descriptor ReadHandle;
    const Descriptor* WriteHandle = &ReadHandle;  ///< Another file only during Save(path).
    String FileName;
    bool NativeByteOrder = true;
    stream_mode_t Mode = stream_mode_closed;
    std::set<Chunk*> ResizedChunks;
    BlockCache cache;
};

String libraryName();
String libraryVersion();

}  // namespace RIFF
