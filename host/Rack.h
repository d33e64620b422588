#pragma once

#include <bitset>
#include <chrono>
#include <deque>
#include <vector>

#include "Options.h"
#include "Unit.h"

namespace host {

/// Numbered from 0.
using MidiChannels = std::bitset<16>;

/// The plug-in's instances, set up as the options say. All get the same MIDI, and their outputs
/// are summed. Everything throws `Failure`.
class Rack {
public:
    /// With an instrument, each of `ownChannels` gets a sampler channel of its own that plays it.
    /// Without any, each instance's channel plays it on all MIDI channels.
    explicit Rack(const Options& options, MidiChannels ownChannels = {});

    /// For that frame of the next block, in the order of their frames.
    void Send(MidiMessage message, uint32_t frame);

    /// Whether fewer events wait than a block of that size can send.
    bool HasRoomIn(uint32_t frames) const { return pending.size() < kMostEventsPerCall * frames; }

    /// One block of at most the options' size: left and right samples in turn, valid until the
    /// next call. A block whose events would overflow the sampler's queues is rendered in parts.
    std::span<const float> Render(uint32_t frames);

    /// How much was rendered, how long the render calls took, which events missed their frames,
    /// and how many notes played late or not at all for want of disk data.
    std::string Summary(uint64_t notesShortOfDiskData = 0) const;

private:
    using Seconds = std::chrono::duration<double>;

    // An engine channel's queue holds 1023 events from one render call to the next, and its engine
    // has 1024 for all that its channels do in one call: the releases and the like that the events
    // cause, and a copy of each for every channel that listens.
    static constexpr size_t kMostEventsPerCall = 256;

    struct TimedMessage {
        uint64_t frame;  ///< Counted from the first block.
        MidiMessage message;
    };

    /// The end of the part that starts at `start`, having sent its events.
    uint32_t SendPart(uint32_t start, uint32_t frames);
    void Count(uint32_t frames, Seconds renderTime);

    const int sampleRate;
    Bundle bundle;
    std::deque<Unit> units;
    std::vector<float> left, right, mix;
    std::vector<TimedMessage> pending;
    size_t sent = 0;  ///< Of `pending`, in this block.

    uint64_t totalFrames = 0;
    uint64_t lateBlocks = 0;
    uint64_t delayedEvents = 0;
    uint64_t longestDelay = 0;
    Seconds totalTime{};
    Seconds longestTime{};
};

}  // namespace host
