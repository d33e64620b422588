/*
 * Gives random access to compressed frames of varying size. Scan walks the chunk once, in the
 * constructor, to count the samples and to note byte offsets at regular intervals. Read starts at
 * the noted offset at or before the wanted position, steps from frame to frame and decodes only
 * those it needs. Its state lives in locals and in the caller's work buffer, not in the object.
 */
#include "sorvel/gig/CompressedData.h"

#include <algorithm>
#include <memory>

#include "sorvel/gig/Exception.h"

namespace gig {
namespace {

constexpr size_t kScanBufferSize = 128 * 1024;

/// Moves forward through a chunk in a few large reads, none of which goes beyond `limit`.
class Window {
public:
    Window(const RIFF::Chunk& chunk, uint64_t limit, std::span<uint8_t> buffer)
        : chunk(chunk), limit(limit), buffer(buffer) {}

    /// `size` bytes from `offset` on, or as many of them as there are.
    std::span<const uint8_t> At(uint64_t offset, size_t size) {
        if (offset >= limit) return {};
        const uint64_t wantedEnd = std::min(offset + size, limit);
        // Refills only when the wanted bytes reach past the buffered ones, so offsets must not go
        // back before `start`. The refill begins at `offset`, which keeps the requested bytes in
        // one piece as long as they fit the buffer.
        if (wantedEnd > end) {
            const size_t room = std::min<uint64_t>(buffer.size(), limit - offset);
            start = offset;
            end = start + chunk.ReadAt(start, buffer.data(), room, 1);
        }
        return buffer.subspan(offset - start, std::min(wantedEnd, end) - offset);
    }

private:
    const RIFF::Chunk& chunk;
    const uint64_t limit;
    const std::span<uint8_t> buffer;
    uint64_t start = 0;
    uint64_t end = 0;
};

}  // namespace

CompressedData::CompressedData(const RIFF::Chunk& chunk, const CompressionFormat& format)
    : chunk(chunk), format(format) {
    Scan();
}

void CompressedData::Scan() {
    const size_t bufferSize = std::min<size_t>(kScanBufferSize, chunk.GetSize());
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(bufferSize);
    Window window(chunk, chunk.GetSize(), {buffer.get(), bufferSize});

    for (uint64_t offset = 0;;) {
        const auto modes = window.At(offset, format.channels);
        // Fewer mode bytes than channels mean the end of the data. An empty chunk returns here at
        // once, with no frames and an empty table.
        if (modes.size() < format.channels) return;
        const auto frame = CompressedFrame::Parse(format, modes);
        if (!frame) throw Exception("Unknown compression mode");

        // Read takes entry n to start at sample n * kFramesPerEntry, so full frames have to fill
        // that interval evenly.
        if (frameCount % kFramesPerEntry == 0) FrameTable.push_back(offset);
        // The chunk may end inside its last frame, which then counts only for the samples that its
        // remaining bytes hold.
        const size_t size = std::min<uint64_t>(frame->FullSize(), chunk.GetSize() - offset);
        frameCount += frame->SamplesIn(size);
        offset += size;
    }
}

uint64_t CompressedData::OffsetOfEntry(size_t entry) const {
    // An index past the table means the end of the chunk, so Read can ask for the entry after the
    // last one.
    return entry < FrameTable.size() ? FrameTable[entry] : chunk.GetSize();
}

uint32_t CompressedData::Read(uint32_t position, uint8_t* output, uint32_t frames,
                              std::span<uint8_t> work) const {
    if (position >= frameCount || frames == 0) return 0;
    // Limits the count before adding, as `position + frames` could wrap in 32 bits.
    const uint32_t end = position + std::min(frames, frameCount - position);
    // Reading stops at the entry after the one that holds the last sample. If an entry covered
    // 1000 samples, an `end` of 2000 would give 1999 / 1000 + 1 = 2, so nothing from entry 2 on is
    // fetched.
    Window window(chunk, OffsetOfEntry((end - 1) / kFramesPerEntry + 1), work);

    uint64_t offset = OffsetOfEntry(position / kFramesPerEntry);
    uint32_t frameStart = position - position % kFramesPerEntry;
    uint32_t next = position;
    while (next < end) {
        const auto frame =
            CompressedFrame::Parse(format, window.At(offset, format.WorstCaseFrameSize()));
        if (!frame) break;

        const uint32_t total = std::min(format.SamplesPerFrame(), frameCount - frameStart);
        const uint32_t frameEnd = frameStart + total;
        // Frames that end before the wanted position are parsed for their size but not decoded.
        if (next < frameEnd) {
            const uint32_t stop = std::min(end, frameEnd);
            uint8_t* const to = output + size_t{next - position} * format.FrameSize();
            next += frame->Decode(total, next - frameStart, stop - next, to);
            // Decode gave less than it was asked for, so the loop ends and the result counts only
            // what was delivered.
            if (next < stop) break;
        }
        frameStart = frameEnd;
        offset += frame->FullSize();
    }
    return next - position;
}

}  // namespace gig
