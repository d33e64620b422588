#pragma once

#include <array>
#include <vector>

#include "sorvel/riff/Descriptor.h"

namespace RIFF {

/// The last few blocks read from a file, so that headers and fields cost no system call each.
/// One would not do: a wave has small chunks on both sides of its sample data.
class BlockCache {
public:
    /// Like Descriptor::Read. Large reads bypass the cache.
    size_t Read(const Descriptor& file, uint64_t offset, void* buffer, size_t size);
    void Clear();

private:
    static constexpr size_t kBlockSize = 4096;
    static constexpr size_t kBlockCount = 8;

    struct Block {
        uint64_t start = 0;
        std::vector<uint8_t> bytes;  ///< Empty while unused; short at the end of the file.
    };

    const Block& Fetch(const Descriptor& file, uint64_t start);

    std::array<Block, kBlockCount> blocks;
    size_t oldest = 0;
};

}  // namespace RIFF
