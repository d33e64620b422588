#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace host {

/// Where the sound goes. Everything throws `Failure`.
class Output {
public:
    /// The sizes in a WAV file's header have 32 bits; some room is left for the header itself.
    static constexpr uint64_t kMostWavFrames = (UINT32_MAX - 4096) / (2 * sizeof(float));

    /// What a WAV file does when it cannot take more (a full disk, its size limit): a render has
    /// nothing without the whole song, while a live take keeps what it has, and the sound goes on.
    enum class Recording { Whole, Live };

    /// A stereo WAV file of floats. For "-", bare frames on standard output; all console text then
    /// goes to standard error.
    static std::unique_ptr<Output> Open(const std::string& path, int sampleRate,
                                        Recording recording = Recording::Whole);

    virtual ~Output() = default;

    /// Left and right samples in turn.
    virtual void Write(std::span<const float> samples) = 0;

    /// Only this replaces a file that had the name before. A live take that has ended early has
    /// already done it.
    virtual void Finish() {}
};

}  // namespace host
