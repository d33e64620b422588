#pragma once

#include <cstddef>

namespace Varnox {

/// Owns a block of zero bytes. The pages of a large one cost nothing until they are written.
class ZeroedMemory {
public:
    /// Throws `std::bad_alloc`.
    explicit ZeroedMemory(std::size_t bytes);
    ~ZeroedMemory();
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    void* data() const { return start; }

private:
    const std::size_t size;
    void* const start;
};

}  // namespace Varnox
