#include "common/ZeroedMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace Varnox {
namespace {

/// From here on a block comes straight from the system. `calloc` does that too, but only until the
/// process has freed a large block: afterwards it recycles its heap, and writes every page.
constexpr std::size_t kMappedFrom = 256 * 1024;

void* Allocate(std::size_t bytes) {
    if (bytes < kMappedFrom) return std::calloc(bytes, 1);
    void* const pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANON, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

}  // namespace

ZeroedMemory::ZeroedMemory(std::size_t bytes) : size(bytes), start(Allocate(bytes)) {
    if (!start) throw std::bad_alloc();
}

ZeroedMemory::~ZeroedMemory() {
    if (size < kMappedFrom)
        std::free(start);
    else
        munmap(start, size);
}

}  // namespace Varnox
