#include "engines/gig/Stream.h"

#include <algorithm>
#include <cstring>

namespace Varnox::gig {
namespace {

/// Rings are sized for 24-bit words, whatever they come to carry.
constexpr int64_t kMaxWordBytes = 3;

}  // namespace

Stream::Stream(::gig::buffer_t* decompressionBuffer, unsigned bufferWords, unsigned wrapWords)
    : Buffer(bufferWords * kMaxWordBytes, wrapWords * kMaxWordBytes),
      ringStart(Buffer.get_write_ptr()),
      DecompressionBuffer(decompressionBuffer) {
    ++TotalStreams;
    ++UnusedStreams;
}

Stream::~Stream() {
    Reset();
    --UnusedStreams;
    --TotalStreams;
}

int Stream::GetReadSpace() const {
    return GetState() == stream_state_unused ? 0 : Buffer.read_space() / WordBytes();
}

const unsigned char* Stream::GetReadPtr() {
    return Buffer.get_read_ptr();
}

int Stream::GetContiguousReadSpace() {
    return std::min(Buffer.read_space(), BytesToEnd(Buffer.get_read_ptr())) / WordBytes();
}

void Stream::IncrementReadPos(unsigned words) {
    const bool ended = GetState() == stream_state_end;
    const int readable = Buffer.read_space();
    const auto bytes = static_cast<int>(std::min<int64_t>(int64_t{words} * WordBytes(), readable));
    Buffer.increment_read_ptr(bytes);
    if (ended && bytes == readable) Reset();
}

void Stream::WriteSilence(unsigned words) {
    const int bytes = std::min<unsigned>(words, WritableBytes() / WordBytes()) * WordBytes();
    std::memset(Buffer.get_write_ptr(), 0, bytes);
    Publish(bytes);
}

void Stream::Launch(uint32_t handle, ::gig::DimensionRegion* dimensionRegion, uint32_t firstFrame,
                    bool loop, float pace, std::chrono::steady_clock::time_point voiceArrives) {
    --UnusedStreams;
    SetPace(pace);
    this->voiceArrives = voiceArrives;
    DimensionRegion = dimensionRegion;
    sample = dimensionRegion->SampleRef;
    PlaybackState = {firstFrame, false, sample->LoopPlayCount};
    Looping = loop;
    BytesPerSample.store(sample->BitsPerSample / 8, std::memory_order_relaxed);
    Handle.store(handle, std::memory_order_release);
    State.store(stream_state_active, std::memory_order_release);
}

int Stream::ReadAhead(unsigned words) {
    if (GetState() == stream_state_unused) return -1;
    words = std::min<unsigned>(words, GetWriteSpaceToEnd());
    if (words == 0 || words < sample->Channels) return 0;

    const uint32_t frames = ReadFrames(words / sample->Channels);
    Publish(static_cast<int>(frames * sample->FrameSize));

    // A loop that turns round on the last frame stands at the end too, and is far from over.
    const bool atEnd = PlaybackState.position >= sample->FrameCount && !PlaybackState.reverse;
    // From this store on the stream is the voice's, which may release it at any moment.
    if (atEnd || frames == 0) State.store(stream_state_end, std::memory_order_release);
    return static_cast<int>(frames);
}

std::chrono::duration<double> Stream::TimeLeft(std::chrono::steady_clock::time_point now) const {
    const int frames = GetReadSpace() / sample->Channels;
    const std::chrono::duration<double> playing{frames / std::max(kSlowestPace, GetPace())};
    return std::max(voiceArrives, now) - now + playing;
}

int Stream::GetWriteSpace() const {
    return GetState() == stream_state_active ? Buffer.write_space() / WordBytes() : 0;
}

int Stream::GetWriteSpaceToEnd() {
    return GetState() == stream_state_active ? WritableBytes() / WordBytes() : 0;
}

void Stream::Kill() {
    Reset();
}

int Stream::BytesToEnd(const unsigned char* position) const {
    return Buffer.capacity + Buffer.wrap_size - static_cast<int>(position - ringStart);
}

int Stream::WritableBytes() {
    return std::min(Buffer.write_space(), BytesToEnd(Buffer.get_write_ptr()));
}

uint32_t Stream::ReadFrames(uint32_t frames) {
    void* const destination = Buffer.get_write_ptr();
    try {
        if (Looping) {
            return sample->ReadAndLoop(destination, frames, &PlaybackState, DimensionRegion,
                                       DecompressionBuffer);
        }
        frames = sample->ReadAt(PlaybackState.position, destination, frames, DecompressionBuffer);
        PlaybackState.position += frames;
        return frames;
    } catch (...) {
        return 0;  // A damaged file costs the note, not the disk thread.
    }
}

// The wrap area and the ring's start always hold the same bytes, so a write may end anywhere. The
// ring copies from the former to the latter; the other direction is done here.
void Stream::Publish(int bytes) {
    unsigned char* const written = Buffer.get_write_ptr();
    const auto offset = static_cast<int>(written - ringStart);
    if (offset < Buffer.wrap_size)
        std::memcpy(written + Buffer.capacity, written, std::min(bytes, Buffer.wrap_size - offset));
    Buffer.increment_write_ptr_with_wrap(bytes);
}

void Stream::Reset() {
    if (GetState() == stream_state_unused) return;
    Handle.store(0, std::memory_order_release);
    Buffer.init();
    ++UnusedStreams;
    // Last: the disk thread may launch the stream again as soon as it sees this.
    State.store(stream_state_unused, std::memory_order_release);
}

}  // namespace Varnox::gig
