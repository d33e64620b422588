#pragma once

#include <cstdint>

#include "engines/common/SaturatingCast.h"

namespace Varnox {

enum range_type_t {
    lfo_range_signed,    ///< From -depth to +depth.
    lfo_range_unsigned,  ///< From 0 to depth.
};

/// Where on its wave an LFO starts.
enum start_level_t { lfo_start_max, lfo_start_mid, lfo_start_min };

/// A low-frequency oscillator whose depth is a fixed part plus a part that follows one MIDI
/// controller. It belongs to one voice, and so to the audio thread.
template <range_type_t kRange>
class LFOBase {
public:
    explicit LFOBase(float max) : FullScale(max) {}
    virtual ~LFOBase() = default;

    /// A depth of 1200 is the full scale, and a negative one inverts the wave. `rate` is the number
    /// of steps per second, at least 1. The depth takes effect with the next `update`.
    virtual void trigger(float frequency, start_level_t startLevel, int fixedDepth,
                         int controllerDepth, bool invertPhase, unsigned rate) = 0;

    /// The MIDI controller that scales the depth: 0 for none, 128 for channel aftertouch.
    std::uint8_t DepthController = 0;

protected:
    float FullScale;
};

/// The phase and scaling of a triangle wave. One period is one wrap of a 32-bit counter.
template <range_type_t kRange>
class LFOTriangleIntMath : public LFOBase<kRange> {
public:
    using LFOBase<kRange>::LFOBase;

    void trigger(float frequency, start_level_t startLevel, int fixedDepth, int controllerDepth,
                 bool invertPhase, unsigned rate) override {
        constexpr float kSpan = kRange == lfo_range_unsigned ? 2 : 1;
        FixedDepth = fixedDepth * this->FullScale * kPerDepth * kSpan;
        DepthPerUnit = controllerDepth * this->FullScale * kPerDepthAndUnit * kSpan;
        PhaseStep =
            static_cast<std::uint32_t>(SaturatingCast<std::int64_t>(frequency / rate * kPeriod));

        switch (startLevel) {
            case lfo_start_max: Phase = invertPhase ? kBottom : kTop; break;
            case lfo_start_min: Phase = invertPhase ? kTop : kBottom; break;
            case lfo_start_mid:
                Phase = kTop / 2;
                if (invertPhase) PhaseStep = -PhaseStep;
                break;
        }
    }

    void update(std::uint16_t controllerValue) {
        const float depth = DepthPerUnit * controllerValue + FixedDepth;
        if constexpr (kRange == lfo_range_unsigned) {
            Normalizer = depth / kPeriod;
        } else {
            Normalizer = depth / (kPeriod / 4);
            Offset = -depth;
        }
    }

protected:
    static constexpr float kPeriod = 0x1p32f;
    static constexpr std::uint32_t kBottom = 0;
    static constexpr std::uint32_t kTop = 0x7fffffff;
    static constexpr float kPerDepth = 1.0f / 1200;
    static constexpr float kPerDepthAndUnit = 1.0f / (1200 * 127);

    float FixedDepth = 0;
    float DepthPerUnit = 0;
    std::uint32_t Phase = 0;
    std::uint32_t PhaseStep = 0;
    float Offset = 0;
    float Normalizer = 0;
};

/// Forms the triangle from the magnitude of the phase, read as a signed number.
template <range_type_t kRange>
class LFOTriangleIntAbsMath final : public LFOTriangleIntMath<kRange> {
public:
    using LFOTriangleIntMath<kRange>::LFOTriangleIntMath;

    /// Advances one step and returns the output.
    float render() {
        const std::uint32_t phase = this->Phase += this->PhaseStep;
        const std::uint32_t magnitude = phase > this->kTop ? -phase : phase;
        return this->Offset + static_cast<float>(magnitude) * this->Normalizer;
    }
};

}  // namespace Varnox
