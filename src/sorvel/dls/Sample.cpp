/*
 * Gives access to a PCM wave in whole frames, each with one sample for every channel. The
 * constructor finds the data and format chunks and reads the format; SetPos, Read and Write
 * convert between frames and bytes and share the position of the data chunk. Resize changes that
 * chunk, while UpdateChunks writes the strings, the id and the format, but not the wave data.
 */
#include "sorvel/dls/Sample.h"

#include <algorithm>
#include <limits>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/File.h"

namespace DLS {
namespace {

// Resize passes the size on as an int, so nothing larger may get that far.
constexpr uint64_t kMaxDataSize = std::numeric_limits<int32_t>::max();

}  // namespace

// WavePoolOffset refers to the header of the wave list, whereas `waveFileOffset` refers to the
// data behind it, so the size of the header is taken off.
Sample::Sample(File* file, RIFF::List* waveList, uint64_t waveFileOffset)
    : Resource(file, waveList),
      WaveList(waveList),
      DataChunk(OpenChunk(waveList, kChunkData)),
      FormatChunk(OpenChunk(waveList, kChunkFmt)),
      WavePoolOffset(static_cast<uint32_t>(waveFileOffset - RIFF::kListHeaderSize)) {
    if (FormatChunk) ReadFormat();
    // Must follow ReadFormat, because GetSize depends on the format tag and the frame size.
    FrameCount = GetSize();
}

void Sample::ReadFormat() {
    FormatTag = FormatChunk->ReadUint16();
    Channels = FormatChunk->ReadUint16();
    SamplesPerSecond = FormatChunk->ReadUint32();
    AverageBytesPerSecond = FormatChunk->ReadUint32();
    BlockAlign = FormatChunk->ReadUint16();
    BitsPerSample = FormatTag == DLS_WAVE_FORMAT_PCM ? FormatChunk->ReadUint16() : 0;
    // 16 bits and two channels give 16 / 8 * 2 = 4 bytes. Any format but PCM has 0 bits here and
    // so a frame size of 0, which HasWholeFrames turns away before anything divides by it.
    FrameSize = BitsPerSample / 8 * Channels;
}

void* Sample::LoadSampleData() {
    return DataChunk ? DataChunk->LoadChunkData() : nullptr;
}

void Sample::ReleaseSampleData() {
    if (DataChunk) DataChunk->ReleaseChunkData();
}

uint32_t Sample::GetSize() const {
    // Rounds down: 10 bytes of data at 4 bytes a frame count as 2 frames.
    return HasWholeFrames() && DataChunk ? DataChunk->GetSize() / FrameSize : 0;
}

void Sample::Resize(int frames) {
    if (FormatTag != DLS_WAVE_FORMAT_PCM) {
        throw Exception("Sample's format is not DLS_WAVE_FORMAT_PCM");
    }
    if (frames < 1) throw Exception("Sample size must be at least one sample point");
    // Multiplied in 64 bits so that the check below sees the true size: 2,000,000,000 frames of 4
    // bytes are 8,000,000,000 bytes, which would wrap in 32 bits.
    const uint64_t size = uint64_t{FrameSize} * frames;
    if (size > kMaxDataSize) throw Exception("Sample size too large");

    DataChunk = WaveList->GetSubChunk(kChunkData);
    if (DataChunk) {
        DataChunk->Resize(static_cast<int>(size));
    } else {
        DataChunk = WaveList->AddSubChunk(kChunkData, size);
    }
}

uint32_t Sample::SetPos(uint32_t frames, RIFF::stream_whence_t whence) {
    if (!HasWholeFrames()) return 0;
    if (!DataChunk) {
        throw Exception(
            "No data chunk created for sample yet, call Sample::Resize() to create one");
    }
    // The chunk may stop in the middle of a frame. If it stops at byte 10 with frames of 4 bytes,
    // the division gives frame 2, and the second SetPos goes back to byte 8.
    const uint32_t frame = DataChunk->SetPos(uint64_t{frames} * FrameSize, whence) / FrameSize;
    DataChunk->SetPos(frame * FrameSize);
    return frame;
}

/// The unit of byte order: one channel's sample. Swapping whole frames would swap the channels.
uint32_t Sample::WordSize() const {
    return Channels > 0 && FrameSize % Channels == 0 ? FrameSize / Channels : FrameSize;
}

uint32_t Sample::Read(void* buffer, uint32_t frames) {
    if (!HasWholeFrames() || !DataChunk) return 0;
    frames = std::min(frames, DataChunk->RemainingBytes() / FrameSize);
    const size_t wordsPerFrame = FrameSize / WordSize();
    // The chunk counts words, so its result is turned back into frames: 100 stereo frames are 200
    // words, and 200 / 2 is 100.
    return DataChunk->Read(buffer, frames * wordsPerFrame, WordSize()) / wordsPerFrame;
}

uint32_t Sample::Write(void* buffer, uint32_t frames) {
    if (!HasWholeFrames() || frames == 0) return 0;
    // Also catches a missing data chunk: GetSize is 0 then, which is less than any `frames` that
    // gets here, so DataChunk is not null below.
    if (GetSize() < frames) {
        throw Exception("Could not write sample data, current sample size to small");
    }
    DataChunk->Write(buffer, frames * (FrameSize / WordSize()), WordSize());
    return frames;
}

void Sample::UpdateChunks() {
    // Both checks come before the first write, so a sample that is refused leaves its chunks
    // untouched.
    if (FormatTag != DLS_WAVE_FORMAT_PCM) {
        throw Exception("Could not save sample, only PCM format is supported");
    }
    if (!DataChunk) throw Exception("Could not save sample, there is no sample data to save");
    Resource::UpdateChunks();

    ChunkWriter out(WaveList, kChunkFmt, kFormatChunkSize);
    out.Put16(FormatTag).Put16(Channels).Put32(SamplesPerSecond).Put32(AverageBytesPerSecond);
    out.Put16(BlockAlign).Put16(BitsPerSample);
    // The writer may have had to create the chunk, so the pointer is taken from it.
    FormatChunk = out.GetChunk();
}

void SwapMemoryArea(void* buffer, size_t size, size_t wordSize) {
    if (wordSize == 0) return;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const size_t words = size / wordSize;
    // Five words take two swaps, 0 with 4 and 1 with 3, and the middle one stays. Bytes after the
    // last whole word are not touched.
    for (size_t i = 0; i < words / 2; ++i) {
        uint8_t* front = bytes + i * wordSize;
        std::swap_ranges(front, front + wordSize, bytes + (words - 1 - i) * wordSize);
    }
}

}  // namespace DLS
