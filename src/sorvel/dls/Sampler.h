#pragma once

#include <vector>

#include "sorvel/riff/List.h"

namespace DLS {

/// As it lies in the chunk.
struct sample_loop_t {
    uint32_t Size;        ///< Of this record.
    uint32_t LoopType;    ///< 0 is forward; gig files add 1, bidirectional, and 2, backward.
    uint32_t LoopStart;   ///< In frames.
    uint32_t LoopLength;  ///< In frames.
};

/// How a wave is played: the "wsmp" chunk. A copy has its own loops but the same list.
class Sampler {
public:
    explicit Sampler(RIFF::List* list);
    virtual ~Sampler() = default;

    virtual void SetGain(int gain) { Gain = gain; }
    virtual void UpdateChunks();

    void AddSampleLoop(const sample_loop_t* loop);
    /// `loop` must point into SampleLoops: an equal copy does not count.
    void DeleteSampleLoop(const sample_loop_t* loop);

    uint8_t UnityNote = 60;
    int16_t FineTune = 0;
    int32_t Gain = 0;
    bool NoSampleDepthTruncation = false;
    bool NoSampleCompression = false;
    uint32_t SampleLoopCount = 0;            ///< The size of SampleLoops.
    std::vector<sample_loop_t> SampleLoops;  ///< Add and delete only through the calls above.

protected:
    RIFF::List* SamplerList;
    uint32_t SamplerHeaderSize;
    uint32_t SamplerOptions;  ///< As last read or written.

private:
    void ReadLoops(RIFF::Chunk* wsmp, uint32_t count);
};

}  // namespace DLS
