#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "common/RingBuffer.h"
#include "sorvel/gig.h"

namespace Varnox::gig {

/// Carries the rest of one sample, after its RAM cache, from the file to one voice: a ring that the
/// disk thread fills and the audio thread drains. Sizes are in sample words (one value of one
/// channel) unless they say frames.
class Stream {
public:
    enum state_t {
        stream_state_unused,  ///< Free for a new order.
        stream_state_active,  ///< The disk thread refills it.
        stream_state_end,     ///< Read to the end; the ring only drains.
    };

    /// A voice's hold on its stream. It belongs to the audio thread alone: the disk thread knows
    /// only the handle, so a voice may be reused while the deletion of its stream is still queued.
    struct reference_t {
        unsigned OrderId = 0;
        uint32_t Handle = 0;                    ///< 0 without an order.
        Varnox::gig::Stream* Stream = nullptr;  ///< Null until the voice has picked it up.

        /// Active from the order on; unused again once the voice has drained the stream.
        state_t State() const {
            if (!Stream) return Handle ? stream_state_active : stream_state_unused;
            return Stream->GetHandle() == Handle ? Stream->GetState() : stream_state_unused;
        }
    };

    /// Streams of all disk threads, and those of them that are unused.
    static inline std::atomic<int> TotalStreams{0};
    static inline std::atomic<int> UnusedStreams{0};

    /// A reader finds at least `wrapWords` words in one piece, if the stream holds that many.
    Stream(::gig::buffer_t* decompressionBuffer, unsigned bufferWords, unsigned wrapWords);
    ~Stream();

    // Any thread.

    state_t GetState() const { return State.load(std::memory_order_acquire); }
    uint32_t GetHandle() const { return Handle.load(std::memory_order_acquire); }
    /// Final only if the end state was seen *before* this call.
    int GetReadSpace() const;

    // Audio thread.

    const unsigned char* GetReadPtr();
    /// The words that may be read from GetReadPtr(). What lies behind them is being written.
    int GetContiguousReadSpace();
    /// Draining an ended stream releases it: the caller must not touch it afterwards.
    void IncrementReadPos(unsigned words);
    /// The frames of the sample that the voice plays in a second.
    void SetPace(float framesPerSecond) { Pace.store(framesPerSecond, std::memory_order_relaxed); }
    /// A slower pace counts as this, so that times stay numbers, even for a sample without a rate.
    static constexpr float kSlowestPace = 1;
    /// Pads an ended stream, as far as there is room.
    void WriteSilence(unsigned words);

    // Disk thread.

    /// `voiceArrives` is when the voice will have played its cache and begins to read here.
    void Launch(uint32_t handle, ::gig::DimensionRegion* dimensionRegion, uint32_t firstFrame,
                bool loop, float pace, std::chrono::steady_clock::time_point voiceArrives);
    /// Reads at most `words` and returns the frames read, or -1 for an unused stream. A file that
    /// delivers nothing ends the stream.
    int ReadAhead(unsigned words);
    int GetWriteSpace() const;
    /// The part of the write space that one read can fill.
    int GetWriteSpaceToEnd();
    /// The write space of an active stream, in frames.
    int GetFreeFrames() const { return GetWriteSpace() / sample->Channels; }
    /// How long a launched stream lasts its voice at the voice's pace, counting the time before
    /// the voice reaches it.
    std::chrono::duration<double> TimeLeft(std::chrono::steady_clock::time_point now) const;
    float GetPace() const { return Pace.load(std::memory_order_relaxed); }
    void Kill();

private:
    int WordBytes() const { return BytesPerSample.load(std::memory_order_relaxed); }
    int BytesToEnd(const unsigned char* position) const;
    int WritableBytes();
    uint32_t ReadFrames(uint32_t frames);
    void Publish(int bytes);
    void Reset();

    RingBuffer<unsigned char> Buffer;
    unsigned char* const ringStart;
    ::gig::buffer_t* const DecompressionBuffer;

    std::atomic<state_t> State{stream_state_unused};
    std::atomic<uint32_t> Handle{0};
    std::atomic<int> BytesPerSample{2};
    std::atomic<float> Pace{1};
    std::chrono::steady_clock::time_point voiceArrives{};

    ::gig::DimensionRegion* DimensionRegion = nullptr;
    const ::gig::Sample* sample = nullptr;
    ::gig::playback_state_t PlaybackState{};
    bool Looping = false;
};

}  // namespace Varnox::gig
