/*
 * Delivers a wave's frames, straight from the data chunk or through the decompressor. ReadAt is
 * the core and takes its position as an argument; Read adds the sample's own position to it, and
 * the RAM cache is filled by one ReadAt from frame 0. A finished cache is published through an
 * atomic pointer, while replaced ones stay in a list until ReleaseSampleData.
 */
#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>

#include "sorvel/gig/CompressedData.h"
#include "sorvel/gig/Exception.h"
#include "sorvel/gig/Sample.h"

namespace gig {
namespace {

constexpr uint64_t kMaxBufferSize = std::numeric_limits<uint32_t>::max();

/// For reads whose caller brings no decompression buffer.
constexpr size_t kOwnBufferSize = 128 * 1024;

constexpr uint32_t kLargestFrameSize = 3 * 2;
constexpr double kHeaderAllowance = 1.0546875;

}  // namespace

uint32_t Sample::ReadAt(uint32_t position, void* buffer, uint32_t frames,
                        buffer_t* decompressionBuffer) const {
    // Also keeps the subtraction below from wrapping. With 1000 frames, asking for 200 at 900 gets
    // 100.
    if (position >= FrameCount || frames == 0) return 0;
    frames = std::min(frames, FrameCount - position);
    if (compressedData) {
        return ReadCompressed(position, static_cast<uint8_t*>(buffer), frames, decompressionBuffer);
    }
    const size_t wordsPerFrame = FrameSize / WordSize();
    const uint64_t offset = uint64_t{position} * FrameSize;
    // Counts in words: a stereo frame is two words at 16 bits and six single bytes at 24. The
    // division drops a frame that was read only in part.
    return DataChunk->ReadAt(offset, buffer, frames * wordsPerFrame, WordSize()) / wordsPerFrame;
}

uint32_t Sample::ReadCompressed(uint32_t position, uint8_t* buffer, uint32_t frames,
                                const buffer_t* decompressionBuffer) const {
    if (!decompressionBuffer) {
        const auto own = std::make_unique_for_overwrite<uint8_t[]>(kOwnBufferSize);
        return compressedData->Read(position, buffer, frames, {own.get(), kOwnBufferSize});
    }
    if (decompressionBuffer->Size < GuessSize(frames)) {
        std::cerr << "gig::Read(): WARNING - decompression buffer size too small!\n";
        frames = FramesThatFit(frames, *decompressionBuffer);
    }
    const std::span work(static_cast<uint8_t*>(decompressionBuffer->pStart),
                         decompressionBuffer->Size);
    return compressedData->Read(position, buffer, frames, work);
}

/// Bisects between none and `frames`, which are known not to fit.
uint32_t Sample::FramesThatFit(uint32_t frames, const buffer_t& decompressionBuffer) const {
    // `fitting` fits or is 0, and `frames` never fits; the gap halves until they are neighbours.
    // This relies on GuessSize never falling as the frames grow.
    uint32_t fitting = 0;
    while (frames - fitting > 1) {
        const uint32_t middle = fitting + (frames - fitting) / 2;
        (GuessSize(middle) <= decompressionBuffer.Size ? fitting : frames) = middle;
    }
    return fitting;
}

uint64_t Sample::GuessSize(uint32_t frames) const {
    if (!compressedData) return 0;
    const CompressionFormat& format = compressedData->Format();
    const uint64_t n = frames;
    // Values of 12 or 8 bits, and a mode byte and header for every 256 or (generously) 1024.
    const uint64_t perChannel = format.is24Bit ? n + n / 2 + n / 256 * 13 : n + n / 1024 * 5;
    // For 4096 frames of 16-bit stereo, each channel takes 4096 + 20 bytes, so 8232 in all, plus
    // one worst-case compressed frame.
    return perChannel * format.channels + format.WorstCaseFrameSize();
}

uint32_t Sample::WorstCaseMaxSamples(const buffer_t* buffer) const {
    if (!compressedData) return 0;
    const CompressionFormat& format = compressedData->Format();
    // Floating point keeps the fraction: room for two and a half worst-case frames counts as two
    // and a half times SamplesPerFrame.
    return static_cast<uint32_t>(static_cast<float>(buffer->Size) / format.WorstCaseFrameSize() *
                                 format.SamplesPerFrame());
}

buffer_t Sample::CreateDecompressionBuffer(uint32_t maxFrames) {
    // Knows no sample, so it assumes 24-bit stereo: 1000 frames get 6328 bytes. The cap keeps the
    // size within the 32 bits of buffer_t.
    const auto size = static_cast<uint32_t>(
        std::min<uint64_t>(kHeaderAllowance * kLargestFrameSize * maxFrames, kMaxBufferSize));
    if (size == 0) return {};
    return {.pStart = new uint8_t[size], .Size = size};
}

void Sample::DestroyDecompressionBuffer(buffer_t& buffer) {
    if (!buffer.pStart || buffer.Size == 0) return;
    // Only for buffers from CreateDecompressionBuffer; the bytes behind a cache descriptor belong
    // to `caches`. Clearing the descriptor makes a second call harmless, but copies of it still
    // point at freed memory.
    delete[] static_cast<uint8_t*>(buffer.pStart);
    buffer = {};
}

uint32_t Sample::GetPos() const {
    if (Compressed) return SamplePos;
    return DataChunk && FrameSize ? DataChunk->GetPos() / FrameSize : 0;
}

uint32_t Sample::SetPos(uint32_t frames, RIFF::stream_whence_t whence) {
    if (!IsPlayable()) return 0;
    // In 64 bits a step before frame 0 wraps to a huge value, which the minimum below turns into
    // the end: 20 back from frame 10 lands on FrameCount. With 1000 frames, `seek_end` by 0 gives
    // 999.
    uint64_t target = frames;
    switch (whence) {
        case RIFF::seek_begin: break;
        case RIFF::seek_forward: target = GetPos() + target; break;
        case RIFF::seek_backward: target = GetPos() - target; break;
        case RIFF::seek_end: target = FrameCount - target - 1; break;
    }
    const uint32_t position = std::min<uint64_t>(target, FrameCount);
    if (Compressed) {
        SamplePos = position;
    } else {
        DataChunk->SetPos(uint64_t{position} * FrameSize);
    }
    return position;
}

uint32_t Sample::Read(void* buffer, uint32_t frames, buffer_t* decompressionBuffer) {
    const uint32_t read = ReadAt(GetPos(), buffer, frames, decompressionBuffer);
    // ReadAt leaves the position alone, so it moves on here, by the frames delivered rather than
    // those asked for.
    SetPos(read, RIFF::seek_forward);
    return read;
}

buffer_t Sample::GetCache() const {
    // Pairs with the release store in the loader, so whoever sees the pointer also sees the filled
    // bytes.
    const buffer_t* cache = RAMCache.load(std::memory_order_acquire);
    return cache ? *cache : buffer_t{};
}

buffer_t Sample::LoadSampleDataWithNullSamplesExtension(uint32_t frames, uint32_t nullFrames) {
    // An unplayable wave's FrameSize is unchecked, and must not size an allocation.
    if (!IsPlayable()) return GetCache();

    frames = std::min(frames, FrameCount);
    const uint64_t capacity = (uint64_t{frames} + nullFrames) * FrameSize;
    if (capacity > kMaxBufferSize) throw Exception("Sample size too large");

    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    const uint32_t size = ReadAt(0, bytes.get(), frames) * FrameSize;
    // A short read is made up with silence. For 1000 frames of 16-bit stereo and 10 null frames,
    // capacity is 4040; if only 900 arrive, Size is 3600 and the silence 440.
    const uint32_t silence = capacity - size;
    std::memset(bytes.get() + size, 0, silence);

    const buffer_t descriptor{bytes.get(), size, silence};
    // List nodes never move, so the published address survives later loads. Each reload adds a
    // block, and memory grows until ReleaseSampleData.
    caches.push_front({descriptor, std::move(bytes)});
    RAMCache.store(&caches.front().descriptor, std::memory_order_release);
    return descriptor;
}

void Sample::ReleaseSampleData() {
    RAMCache.store(nullptr, std::memory_order_release);
    caches.clear();
}

}  // namespace gig
