#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/global.h"

namespace RIFF {

/// An owned file descriptor, or none. All transfers go by position, so threads can share it, and
/// they go on after a signal or a partial transfer.
class Descriptor {
public:
    enum class Access { read, readWrite, createNew };

    Descriptor() = default;
    /// None when the file cannot be opened.
    Descriptor(const Varnox::String& path, Access access);
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, kNone)) {}
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Descriptor();

    explicit operator bool() const { return fd != kNone; }
    int Get() const { return fd; }
    bool IsSameFile(const Descriptor& other) const;

    /// Returns the bytes read: fewer only at the end of the file or after an error.
    size_t Read(uint64_t offset, void* buffer, size_t size) const;

    [[nodiscard]] bool Write(uint64_t offset, const void* data, size_t size) const;
    [[nodiscard]] bool WriteZeros(uint64_t offset, uint64_t size) const;
    /// Block by block. When `source` is this very object, the two ranges may overlap.
    [[nodiscard]] bool CopyFrom(const Descriptor& source, uint64_t from, uint64_t to,
                                uint64_t size) const;
    [[nodiscard]] bool Resize(uint64_t size) const;
    /// Claims disk space for the first `size` bytes. A failure may leave the file longer.
    [[nodiscard]] bool Reserve(uint64_t size) const;

private:
    static constexpr int kNone = -1;
    int fd = kNone;
};

}  // namespace RIFF
