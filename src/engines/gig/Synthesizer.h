#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/gig/Filter.h"

namespace Varnox::gig {

/// The bits of a synthesis mode. The lower five select one of the 32 synthesis functions.
enum : int {
    mode_bit_interpolate = 1,
    mode_bit_filter = 2,
    mode_bit_loop = 4,
    mode_bit_stereo = 8,
    mode_bit_24bit = 16,
    mode_bit_profiling = 64,
};

inline constexpr int kSynthesisModeCount = 32;

bool ProcessorHasAvx2();

/// What a voice hands to its synthesis function. The function adds `Remaining` frames to the two
/// destinations, which may be one buffer, and moves the position, gains and pointers on.
struct SynthesisParam {
    /// Interleaved little-endian words of two or three bytes.
    const std::byte* pSource = nullptr;
    /// How many frames may be read at `pSource`. All later ones count as silence; but a loop that
    /// ends with them reads its own first frames behind them.
    std::size_t SourceFrames = 0;
    /// In frames from `pSource`, never negative.
    double Pos = 0;
    /// Frames read per frame written: above 0, and at most `kMaxPitchRatio`.
    float CurrentPitch = 1;

    float GainLeft = 0;
    float GainRight = 0;
    /// Added before each frame, so that the last one is played at the target gain.
    float GainStepLeft = 0;
    float GainStepRight = 0;

    float* pDestLeft = nullptr;
    float* pDestRight = nullptr;
    /// At most `kSubFragmentFrames`.
    unsigned Remaining = 0;

    /// The samples are the same either way.
    bool UseAvx2 = ProcessorHasAvx2();

    Filter LeftFilter;  ///< Also the filter of a mono sample.
    Filter RightFilter;
};

/// A forward loop, in frames.
struct Loop {
    std::uint32_t Start = 0;
    std::uint32_t End = 0;          ///< `Start` + `Size`.
    std::uint32_t Size = 0;         ///< Above 0.
    std::uint32_t TotalCycles = 0;  ///< How often to wrap; 0 is for ever.
    std::uint32_t CyclesLeft = 0;
};

using SynthesisFunction = void (*)(SynthesisParam*, Loop*);

/// Indexed by the mode without its profiling bit.
extern const std::array<SynthesisFunction, kSynthesisModeCount> kSynthesisFunctions;

/// Says which number is no mode, and ends the process.
[[noreturn]] void RejectSynthesisMode(int mode);

/// The profiling bit makes no difference. A number that is no mode ends the process.
inline SynthesisFunction GetSynthesisFunction(int mode) {
    const auto index = static_cast<unsigned>(mode & ~mode_bit_profiling);
    if (index >= kSynthesisModeCount) [[unlikely]] {
        RejectSynthesisMode(mode);
    }
    return kSynthesisFunctions[index];
}

/// Renders one sub-fragment. Audio thread. Inline, since a voice calls it for every step.
inline void RunSynthesisFunction(int mode, SynthesisParam* params, Loop* loop) {
    GetSynthesisFunction(mode)(params, loop);
}

}  // namespace Varnox::gig
