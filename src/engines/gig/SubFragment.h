#pragma once

#include <algorithm>

namespace Varnox::gig {

/// A voice renders in sub-fragments of at most this many frames. Its envelopes, LFOs, smoothers and
/// filter coefficients take one step for each.
inline constexpr unsigned kSubFragmentFrames = 32;

/// No voice reads its sample faster than this: four octaves up.
inline constexpr unsigned kMaxPitchRatio = 16;

/// A key further above its root than this plays at the root's pitch.
inline constexpr int kMaxKeysAboveRoot = 39;

/// Keeps a pitch above 0 as well, so that a voice always moves forward.
constexpr float LimitPitch(float ratio) {
    constexpr float kSlowest = 0x1p-20f;
    return std::min<float>(kMaxPitchRatio, std::max(kSlowest, ratio));
}

/// Sub-fragments per second. Never 0, because it is a divisor.
constexpr unsigned StepRate(unsigned sampleRate) {
    return std::max(sampleRate / kSubFragmentFrames, 1u);
}

}  // namespace Varnox::gig
