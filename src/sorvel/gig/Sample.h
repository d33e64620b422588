#pragma once

#include <atomic>
#include <forward_list>
#include <memory>
#include <optional>

#include "sorvel/dls/Sample.h"

namespace gig {

class CompressedData;
class DimensionRegion;
class File;
class Group;

struct buffer_t {
    void* pStart = nullptr;
    uint32_t Size = 0;               ///< Bytes of data.
    uint32_t NullExtensionSize = 0;  ///< Bytes of silence behind them.
};

/// Where a looping reader stands. It starts with `loop_cycles_left` at the sample's LoopPlayCount,
/// and has ended when `position` has reached FrameCount while `reverse` is not set.
struct playback_state_t {
    uint32_t position = 0;  ///< The next frame; in reverse, the one behind it.
    bool reverse = false;
    uint32_t loop_cycles_left = 0;
};

/// The values of DLS::sample_loop_t::LoopType. Any other plays forward.
enum loop_type_t : uint32_t {
    loop_type_forward = 0,
    loop_type_bidirectional = 1,
    loop_type_backward = 2,
};

/// A wave of the pool. Reads deliver interleaved frames of FrameSize bytes: 16-bit values in the
/// host's byte order, 24-bit values as three bytes, least significant first. They report every
/// trouble by delivering fewer frames.
///
/// Only PCM of 16 or 24 bits in one or two channels can be played; any other wave has no frames.
class Sample : public DLS::Sample {
public:
    Sample(File* file, RIFF::List* waveList, uint32_t wavePoolOffset, uint32_t fileNo = 0);
    ~Sample() override;

    bool IsPlayable() const { return FrameCount > 0; }
    Group* GetGroup() const { return ParentGroup; }

    // Reading by position: any number of threads at once, each with its own decompression buffer.
    // Without one, a read of a compressed sample allocates its own. One that is too small for
    // `frames` makes the read print a warning and deliver fewer.

    uint32_t ReadAt(uint32_t position, void* buffer, uint32_t frames,
                    buffer_t* decompressionBuffer = nullptr) const;

    /// Follows the first loop of `dimRgn`, LoopPlayCount times, and then plays on from the loop's
    /// start to the sample's end. The frames do not depend on how they are split among calls.
    uint32_t ReadAndLoop(void* buffer, uint32_t frames, playback_state_t* state,
                         const DimensionRegion* dimRgn,
                         buffer_t* decompressionBuffer = nullptr) const;

    static buffer_t CreateDecompressionBuffer(uint32_t maxFrames);
    static void DestroyDecompressionBuffer(buffer_t& buffer);
    /// The decompression buffer that a read of so many frames needs, in bytes.
    uint64_t GuessSize(uint32_t frames) const;
    /// The frames whose bytes fit the buffer even if compression gained nothing.
    uint32_t WorstCaseMaxSamples(const buffer_t* buffer) const;

    // Reading and writing at the sample's own position: one thread at a time.

    /// `seek_end` counts back from the last frame. Outside the sample, on either side, is its end.
    uint32_t SetPos(uint32_t frames, RIFF::stream_whence_t whence = RIFF::seek_begin);
    uint32_t GetPos() const;
    uint32_t Read(void* buffer, uint32_t frames, buffer_t* decompressionBuffer = nullptr);
    /// Straight into the file, which must be in read/write mode. Writing the whole sample in
    /// order gives it a checksum; any other write takes that away.
    uint32_t Write(void* buffer, uint32_t frames);
    /// Takes effect, also on FrameCount, at the next save. New frames are written after it.
    void Resize(int frames);

    // The RAM cache, which always begins at frame 0. One thread at a time changes it.

    /// Any thread, the audio thread too. A cache that has been replaced stays valid until
    /// ReleaseSampleData or the sample's end, so a voice may go on playing from it.
    buffer_t GetCache() const;
    buffer_t LoadSampleData() { return LoadSampleData(FrameCount); }
    buffer_t LoadSampleData(uint32_t frames) {
        return LoadSampleDataWithNullSamplesExtension(frames, 0);
    }
    buffer_t LoadSampleDataWithNullSamplesExtension(uint32_t nullFrames) {
        return LoadSampleDataWithNullSamplesExtension(FrameCount, nullFrames);
    }
    buffer_t LoadSampleDataWithNullSamplesExtension(uint32_t frames, uint32_t nullFrames);
    /// Nobody may be using the cache, or calling GetCache.
    void ReleaseSampleData();

    void UpdateChunks() override;

    // The "smpl" chunk. Playback takes only LoopPlayCount from here; the loop points that count
    // are the dimension region's.
    uint32_t Manufacturer = 0;
    uint32_t Product = 0;
    uint32_t SamplePeriod = 0;  ///< Nanoseconds to a frame.
    uint32_t MIDIUnityNote = 60;
    uint32_t MIDIPitchFraction = 0;
    uint32_t SMPTEFormat = 0;
    uint32_t SMPTEOffset = 0;
    uint32_t Loops = 0;
    uint32_t LoopID = 0;
    uint32_t LoopType = 0;
    uint32_t LoopStart = 0;
    uint32_t LoopEnd = 0;   ///< The loop's last frame.
    uint32_t LoopSize = 1;  ///< As loaded.
    uint32_t LoopFraction = 0;
    uint32_t LoopPlayCount = 0;  ///< 0 is endless.

    // The "ewav" chunk, which is never written.
    bool Compressed = false;
    uint32_t TruncatedBits = 0;
    bool Dithered = false;

private:
    friend class File;
    friend class Group;

    /// An entry of the file's "3crc" chunk.
    struct Checksum {
        uint32_t present = 0;
        uint32_t crc = 0;
    };

    struct Cache {
        buffer_t descriptor;
        std::unique_ptr<uint8_t[]> bytes;
    };

    File& OwningFile() const;
    bool HasPlayableFormat() const;
    size_t WordSize() const { return BitsPerSample == 16 ? 2 : 1; }

    void ReadGroup();
    void ReadSmpl();
    void ReadCompression(RIFF::Chunk* ewav);
    void ScanCompressedSample();
    void WriteSmpl();
    void WriteGroup();
    void OnSaved();

    uint32_t ReadCompressed(uint32_t position, uint8_t* buffer, uint32_t frames,
                            const buffer_t* decompressionBuffer) const;
    uint32_t FramesThatFit(uint32_t frames, const buffer_t& decompressionBuffer) const;
    void UpdateChecksum(uint32_t position, const void* written, uint32_t frames);

    Group* ParentGroup = nullptr;
    std::unique_ptr<const CompressedData> compressedData;
    uint32_t SamplePos = 0;  ///< Of a compressed sample; any other stands where its chunk does.

    std::atomic<const buffer_t*> RAMCache = nullptr;
    std::forward_list<Cache> caches;

    Checksum checksum;
    std::optional<uint32_t> indexOnDisk;  ///< In the pool as it was last loaded or saved.
    uint32_t Crc = 0;                     ///< Of the frames written in order from frame 0,
    std::optional<uint32_t> crcFrames;    ///< and how many those are.
};

}  // namespace gig
