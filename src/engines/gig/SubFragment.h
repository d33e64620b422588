#pragma once

#include <algorithm>

namespace Varnox::gig {

/// A voice's envelopes, LFOs, smoothers and filter coefficients take one step for this many frames,
/// however the host cuts them into fragments; only a kill, which has to end within its fragment,
/// takes shorter steps. No synthesis run is longer.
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

/// Steps per second. Never 0, because it is a divisor.
constexpr unsigned StepRate(unsigned sampleRate) {
    return std::max(sampleRate / kSubFragmentFrames, 1u);
}

}  // namespace Varnox::gig
