#include "sorvel/riff/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "sorvel/riff/Layout.h"

namespace RIFF {
namespace {

String Quoted(const String& path) {
    return '"' + path + '"';
}

Exception CouldNotResize(const String& path) {
    return Exception("Could not resize file " + Quoted(path));
}

// As many links in a row as the kernel follows before it gives up.
constexpr int kMostLinks = 40;

struct Target {
    Descriptor descriptor;
    String made;  ///< The file that the save created, where it did.
};

/// Where the link at `path` points, or nothing when `path` is no link.
std::optional<String> LinkTarget(const String& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    return std::filesystem::path(path).parent_path() / target;
}

// An exclusive create refuses a link, even one to nothing, so the file that is made is where the
// links end, and a failure takes away no more than that file.
Target OpenTarget(const String& path) {
    String at = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        Descriptor existing(at, Descriptor::Access::readWrite);
        if (existing || errno != ENOENT) return {std::move(existing), {}};
        Descriptor made(at, Descriptor::Access::createNew);
        if (made) return {std::move(made), at};
        if (errno != EEXIST) return {};
        // Someone else has made the file since, or `at` is a link to nothing.
        if (const auto next = LinkTarget(at)) at = *next;
    }
    return {};
}

// Not a file that someone else has put in its place since.
void RemoveMade(const String& path, const Descriptor& made) {
    struct stat atPath, mine;
    if (lstat(path.c_str(), &atPath) == 0 && fstat(made.Get(), &mine) == 0 &&
        atPath.st_dev == mine.st_dev && atPath.st_ino == mine.st_ino) {
        unlink(path.c_str());
    }
}

}  // namespace

File::File(const String& path)
    : List(this),
      ReadHandle(path, Descriptor::Access::read),
      FileName(path),
      Mode(stream_mode_read) {
    if (!ReadHandle) throw Exception("Can't open " + Quoted(path));

    uint32_t id = 0;
    if (GetFileSize() >= kListHeaderSize) ReadBuffered(0, &id, sizeof id);
    NativeByteOrder = id != kIdRifx;
    if ((id != kIdRiff && id != kIdRifx) || ReadSizeField(0) < kListTypeSize) {
        throw Exception("Not a RIFF file");
    }
    ReadHeader(0);
}

File::File(uint32_t listType) : List(this) {
    ListType = listType;
}

File::~File() {
    // The chunks take themselves off the log, so they must go before it.
    DeleteSubChunks();
}

bool File::SetMode(stream_mode_t mode) {
    if (mode == Mode) return false;
    switch (mode) {
        case stream_mode_read: {
            Descriptor reopened(FileName, Descriptor::Access::read);
            if (!reopened) {
                Close();
                throw Exception("Could not (re)open file " + Quoted(FileName) + " in read mode");
            }
            Attach(std::move(reopened), mode);
            return true;
        }
        case stream_mode_read_write: {
            Descriptor reopened(FileName, Descriptor::Access::readWrite);
            if (!reopened) {
                throw Exception("Could not open file " + Quoted(FileName) + " in read+write mode");
            }
            Attach(std::move(reopened), mode);
            return true;
        }
        case stream_mode_closed: Close(); return true;
    }
    throw Exception("Unknown file access mode");
}

void File::Attach(Descriptor descriptor, stream_mode_t mode) {
    ReadHandle = std::move(descriptor);
    Mode = mode;
    cache.Clear();
    if (ReadHandle) __resetPos();
}

void File::Close() {
    // The last chance to learn what the file holds, which a later save must keep.
    LoadSubChunksRecursively();
    Attach({}, stream_mode_closed);
}

void File::SetByteOrder(endian_t order) {
    // The headers on disk keep their order until the next save.
    LoadSubChunksRecursively();
    NativeByteOrder = order != big_endian;
}

uint64_t File::__GetFileSize(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 ? status.st_size : 0;
}

void File::ResizeFile(uint64_t newSize) {
    cache.Clear();
    if (!WriteHandle->Resize(newSize)) throw CouldNotResize(FileName);
}

size_t File::ReadBuffered(uint64_t offset, void* buffer, size_t size) {
    return cache.Read(ReadHandle, offset, buffer, size);
}

void File::WriteOrThrow(uint64_t offset, const void* data, size_t size) {
    cache.Clear();
    if (size == 0 || !WriteHandle->Write(offset, data, size)) {
        throw Exception("POSIX IO Error while trying to write chunk data");
    }
}

void File::Save() {
    const Layout layout = PlanSave();
    SetMode(stream_mode_read_write);
    WriteTree(layout, FileName);
}

void File::Save(const String& path) {
    const Layout layout = PlanSave();
    const stream_mode_t oldMode = Mode;
    if (Mode == stream_mode_closed && !FileName.empty()) SetMode(stream_mode_read);

    // A file that was there is written over in place, as by Save(), and a failure leaves it as
    // Save() would. One made here goes again, or a full disk would leave an empty file behind.
    auto [target, made] = OpenTarget(path);
    try {
        if (!target) throw Exception("Could not open file " + Quoted(path) + " for writing");
        WriteHandle = &target;
        Mode = stream_mode_read_write;
        WriteTree(layout, path);
    } catch (...) {
        if (!made.empty()) RemoveMade(made, target);
        WriteHandle = &ReadHandle;
        Mode = oldMode;
        if (oldMode == stream_mode_closed) Attach({}, oldMode);
        throw;
    }
    WriteHandle = &ReadHandle;
    FileName = path;
    Attach(std::move(target), stream_mode_read_write);
}

Layout File::PlanSave() {
    for (Chunk* chunk : ResizedChunks) {
        if (chunk->GetNewSize() == 0) throw EmptyChunkError(chunk);
    }
    return Layout(*this);
}

void File::WriteTree(const Layout& layout, const String& path) {
    // Reserving would fill a file that has lost its end with zeros, and hide the loss.
    if (layout.SourceEnd() > GetFileSize()) {
        throw Exception("Writing Chunk data (from file) failed");
    }
    const Descriptor& target = *WriteHandle;
    const bool inPlace = target.IsSameFile(ReadHandle);
    const uint64_t shift = inPlace ? layout.Shift() : 0;
    ReserveSpace(std::max(layout.FileSize(), inPlace ? layout.SourceEnd() + shift : 0), path);

    cache.Clear();
    const uint64_t source = layout.SourceBegin();
    if (!target.CopyFrom(target, source, source + shift, layout.SourceEnd() - source)) {
        throw Exception("Could not modify file while trying to enlarge it");
    }
    WriteChunk(0, shift);
    if (!target.Resize(layout.FileSize())) throw CouldNotResize(path);
    layout.Apply();
    ResizedChunks.clear();
}

void File::ReserveSpace(uint64_t size, const String& path) {
    const uint64_t oldSize = __GetFileSize(WriteHandle->Get());
    if (WriteHandle->Reserve(size)) return;
    // If even this fails, the bytes behind the top chunk do no harm.
    static_cast<void>(WriteHandle->Resize(oldSize));
    throw CouldNotResize(path);
}

String libraryName() {
    return "libsorvel";
}

String libraryVersion() {
    return "3.2.1";
}

}  // namespace RIFF
