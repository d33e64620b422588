/*
 * Wraps the POSIX calls on one file descriptor. Reads, writes and block copies all go through
 * Transfer, which finishes partial transfers and uses Uninterrupted to repeat calls that a signal
 * broke off. Failures show as a short count or false, not as exceptions.
 */
#include "sorvel/riff/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace RIFF {
namespace {

constexpr mode_t kNewFilePermissions = 0640;
constexpr uint64_t kBlockSize = 4096;

int OpenFlags(Descriptor::Access access) {
    // Opening a FIFO would otherwise wait for its other end.
    constexpr int always = O_NONBLOCK | O_CLOEXEC;
    if (access == Descriptor::Access::read) return always | O_RDONLY;
    // O_EXCL makes the open fail when the path exists, so createNew cannot pick up an old file.
    return always | O_RDWR | (access == Descriptor::Access::createNew ? O_CREAT | O_EXCL : 0);
}

template <class Call>
auto Uninterrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
}

/// Repeats `pread` or `pwrite` until it is done or gets no further. Returns the bytes moved.
template <class Call, class Byte>
size_t Transfer(Call call, int fd, uint64_t offset, Byte* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t moved =
            Uninterrupted([&] { return call(fd, bytes + done, size - done, offset + done); });
        // Zero is the end of the file for a read and a negative result an error; both leave a
        // short count.
        if (moved <= 0) break;
        done += moved;
    }
    return done;
}

}  // namespace

Descriptor::Descriptor(const Varnox::String& path, Access access)
    : fd(Uninterrupted(
          [&] { return open(path.c_str(), OpenFlags(access), kNewFilePermissions); })) {}

Descriptor::~Descriptor() {
    if (*this) close(fd);
}

bool Descriptor::IsSameFile(const Descriptor& other) const {
    struct stat mine, theirs;
    // Device and inode together identify a file, so different paths to it still match.
    return fstat(fd, &mine) == 0 && fstat(other.fd, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

size_t Descriptor::Read(uint64_t offset, void* buffer, size_t size) const {
    return Transfer(pread, fd, offset, static_cast<char*>(buffer), size);
}

bool Descriptor::Write(uint64_t offset, const void* data, size_t size) const {
    return Transfer(pwrite, fd, offset, static_cast<const char*>(data), size) == size;
}

bool Descriptor::WriteZeros(uint64_t offset, uint64_t size) const {
    static constexpr std::array<char, kBlockSize> kZeros{};
    for (uint64_t done = 0; done < size; done += kBlockSize) {
        if (!Write(offset + done, kZeros.data(), std::min(kBlockSize, size - done))) return false;
    }
    return true;
}

bool Descriptor::CopyFrom(const Descriptor& source, uint64_t from, uint64_t to,
                          uint64_t size) const {
    // Compares the objects, not the files: two descriptors of one file do not count as in place.
    const bool inPlace = &source == this;
    if (inPlace && from == to) return true;
    const bool backToFront = inPlace && to > from;

    std::array<char, kBlockSize> block;
    for (uint64_t done = 0; done < size; done += kBlockSize) {
        const size_t count = std::min(kBlockSize, size - done);
        // Moving data towards the end must start at the back, or it would overwrite bytes not yet
        // read. For 10000 bytes, the blocks start at 5904, 1808 and 0.
        const uint64_t at = backToFront ? size - done - count : done;
        if (source.Read(from + at, block.data(), count) != count) return false;
        if (!Write(to + at, block.data(), count)) return false;
    }
    return true;
}

bool Descriptor::Resize(uint64_t size) const {
    return Uninterrupted([&] { return ftruncate(fd, size); }) == 0;
}

bool Descriptor::Reserve(uint64_t size) const {
    // posix_fallocate returns its error instead of setting errno, so Uninterrupted does not fit.
    // Starting with EINTR makes the loop run once.
    int error = EINTR;
    while (error == EINTR) error = posix_fallocate(fd, 0, size);
    return error == 0;
}

}  // namespace RIFF
