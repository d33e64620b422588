#pragma once

#include <chrono>
#include <deque>
#include <vector>

#include "Options.h"
#include "Unit.h"

namespace host {

/// The plug-in's instances, set up as the options say. All get the same MIDI, and their outputs
/// are summed. Everything throws `Failure`.
class Rack {
public:
    explicit Rack(const Options& options);

    /// For that frame of the next block.
    void Send(MidiMessage message, uint32_t frame);

    /// One block of at most the options' size: left and right samples in turn, valid until the
    /// next call.
    std::span<const float> Render(uint32_t frames);

    /// How much was rendered, and how long the render calls took.
    std::string Summary() const;

private:
    using Seconds = std::chrono::duration<double>;

    void Count(uint32_t frames, Seconds renderTime);

    const int sampleRate;
    Bundle bundle;
    std::deque<Unit> units;
    std::vector<float> left, right, mix;

    uint64_t totalFrames = 0;
    uint64_t lateBlocks = 0;
    Seconds totalTime{};
    Seconds longestTime{};
};

}  // namespace host
