#pragma once

#include <vector>

#include "sorvel/gig/CompressedFrame.h"
#include "sorvel/riff/Chunk.h"

namespace gig {

/// The "data" chunk of a compressed sample, with the table that makes it seekable. It never
/// changes, so any number of threads may read through it.
class CompressedData {
public:
    /// Reads through the whole chunk once. Throws at an unknown mode.
    CompressedData(const RIFF::Chunk& chunk, const CompressionFormat& format);

    const CompressionFormat& Format() const { return format; }
    uint32_t FrameCount() const { return frameCount; }

    /// Returns the frames decoded, which are fewer than asked for only at the end or at damaged
    /// data. `work` must hold a compressed frame of the worst case; more saves system calls.
    uint32_t Read(uint32_t position, uint8_t* output, uint32_t frames,
                  std::span<uint8_t> work) const;

private:
    static constexpr uint32_t kFramesPerEntry = 2048;

    void Scan();
    uint64_t OffsetOfEntry(size_t entry) const;

    const RIFF::Chunk& chunk;
    const CompressionFormat format;
    uint32_t frameCount = 0;
    /// Entry k is the offset of the compressed frame that begins with frame k × kFramesPerEntry.
    std::vector<uint32_t> FrameTable;
};

}  // namespace gig
