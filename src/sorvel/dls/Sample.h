#pragma once

#include "sorvel/dls/Resource.h"

namespace DLS {

class File;

inline constexpr uint16_t DLS_WAVE_FORMAT_PCM = 1;
inline constexpr uint32_t kFormatChunkSize = 16;

/// A wave of the pool. Only PCM can be read, written, resized and saved.
class Sample : public Resource {
public:
    /// `waveFileOffset` is the start of the wave list's data less the start of the pool's.
    Sample(File* file, RIFF::List* waveList, uint64_t waveFileOffset);

    /// All the data as they lie in the file; none without any.
    void* LoadSampleData();
    void ReleaseSampleData();

    /// The frames that the file holds now.
    uint32_t GetSize() const;
    /// Takes effect at the next save; new frames are written after it.
    void Resize(int frames);

    uint32_t SetPos(uint32_t frames, RIFF::stream_whence_t whence = RIFF::seek_begin);
    uint32_t Read(void* buffer, uint32_t frames);
    /// Straight into the file, which must be in read/write mode.
    uint32_t Write(void* buffer, uint32_t frames);

    void UpdateChunks() override;

    uint16_t FormatTag = DLS_WAVE_FORMAT_PCM;
    uint16_t Channels = 1;
    uint32_t SamplesPerSecond = 44100;
    uint32_t AverageBytesPerSecond = 88200;
    uint16_t BlockAlign = 2;
    uint16_t BitsPerSample = 16;  ///< 0 when not PCM.
    uint32_t FrameCount = 0;      ///< When the sample was read; 0 when not PCM.
    uint32_t FrameSize = 2;       ///< In bytes; 0 when not PCM.

protected:
    RIFF::List* WaveList;
    RIFF::Chunk* DataChunk;    ///< May be none.
    RIFF::Chunk* FormatChunk;  ///< May be none.

    /// The low and the high word of the cue that leads to this sample. Only gig files use the high
    /// word, for the number of the extension file that holds the wave.
    uint32_t WavePoolOffset;
    uint32_t FileNo = 0;

private:
    friend class File;

    void ReadFormat();
    bool HasWholeFrames() const { return FormatTag == DLS_WAVE_FORMAT_PCM && FrameSize > 0; }
    uint32_t WordSize() const;
};

/// Reverses the order of the whole words in the first `size` bytes of `buffer`.
void SwapMemoryArea(void* buffer, size_t size, size_t wordSize);

}  // namespace DLS
