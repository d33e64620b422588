/*
 * Serves small reads from a ring of recently read blocks, which Read walks block by block through
 * Fetch. A block does not record its file, so the cache must be cleared whenever the file or its
 * bytes change.
 */
#include "sorvel/riff/BlockCache.h"

#include <algorithm>
#include <cstring>

namespace RIFF {

size_t BlockCache::Read(const Descriptor& file, uint64_t offset, void* buffer, size_t size) {
    if (size >= kBlockSize) return file.Read(offset, buffer, size);

    size_t done = 0;
    while (done < size) {
        // Ten bytes at offset 4090 take 6 from the first block, then 4 from the next.
        const size_t skip = (offset + done) % kBlockSize;
        const auto& bytes = Fetch(file, offset + done - skip).bytes;
        if (bytes.size() <= skip) break;
        const size_t count = std::min(size - done, bytes.size() - skip);
        std::memcpy(static_cast<uint8_t*>(buffer) + done, &bytes[skip], count);
        done += count;
    }
    return done;
}

void BlockCache::Clear() {
    for (Block& block : blocks) block.bytes.clear();
}

const BlockCache::Block& BlockCache::Fetch(const Descriptor& file, uint64_t start) {
    for (const Block& block : blocks) {
        if (block.start == start && !block.bytes.empty()) return block;
    }
    Block& block = blocks[oldest];
    oldest = (oldest + 1) % kBlockCount;
    block.start = start;
    block.bytes.resize(kBlockSize);
    // A failed read leaves the block empty, so the next Fetch tries again.
    block.bytes.resize(file.Read(start, block.bytes.data(), kBlockSize));
    return block;
}

}  // namespace RIFF
