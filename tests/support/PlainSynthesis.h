#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines/gig/Synthesizer.h"

// The synthesis as one would first write it: one frame at a time. It is the reference that the real
// loops must match and the yardstick for their speed, so it shares no code with them.

namespace Varnox::test {

/// The three numbers from which every filter kind takes its coefficients.
struct FilterDesign {
    FilterDesign(float cutoff, float resonance)
        : fc(static_cast<float>(0.0075279 * cutoff)),
          rc(static_cast<float>((cutoff * 1.1982e-7 - 5.5389e-5) * (resonance * cutoff) +
                                (fc - 1.0))),
          gain(resonance >= 51 ? 1.3762f - 0.0075073f * resonance : 1) {}

    float fc, rc, gain;
};

struct PlainLowpass {
    void Tune(FilterDesign design) {
        b0 = design.fc * design.fc * design.gain;
        a1 = design.rc;
        a2 = design.fc * design.fc - 1;
        a3 = -design.rc;
    }

    float Apply(float x) {
        float y = b0 * x - a1 * y1 - a2 * y2 - a3 * y3;
        y = (y + 1e-18f) - 1e-18f;
        y3 = y2;
        y2 = y1;
        return y1 = y;
    }

    float b0 = 0, a1 = 0, a2 = 0, a3 = 0;
    float y1 = 0, y2 = 0, y3 = 0;
};

struct PlainVoice {
    const std::byte* source = nullptr;  ///< Unchecked, and read up to a byte past the last word.
    /// The sample's at `source`. Within a loop, the frames after its end that the sample lacks
    /// are the loop's first ones.
    std::size_t frames = SIZE_MAX;
    double pos = 0;
    float pitch = 1;
    float gainLeft = 0, gainRight = 0;
    float stepLeft = 0, stepRight = 0;
    PlainLowpass leftFilter, rightFilter;
    gig::Loop loop;
};

template <int kMode>
float PlainWord(const std::byte* source, int index) {
    if constexpr (kMode & gig::mode_bit_24bit) {
        std::int32_t word;
        std::memcpy(&word, source + 3 * index, sizeof word);
        return static_cast<float>(word << 8);
    } else {
        std::int16_t word;
        std::memcpy(&word, source + 2 * index, sizeof word);
        return word;
    }
}

/// `count` frames without regard to the loop's end; but where `kBehindSample`, the frames that
/// they read behind both the sample and the loop's end come from the loop's start.
template <int kMode, bool kBehindSample = false>
void RenderPlainRun(PlainVoice& voice, float* outLeft, float* outRight, unsigned count) {
    constexpr int kChannels = kMode & gig::mode_bit_stereo ? 2 : 1;
    PlainVoice v = voice;  // In registers.
    const auto sourceFrame = [&](int frame) {
        const gig::Loop& loop = v.loop;
        if (!kBehindSample || frame < static_cast<int>(std::max<std::size_t>(loop.End, v.frames)))
            return frame;
        return static_cast<int>(loop.Start + (frame - loop.End) % loop.Size);
    };
    for (unsigned i = 0; i < count; ++i) {
        const int frame = static_cast<int>(v.pos);
        const auto fraction = static_cast<float>(v.pos - frame);
        const int here = sourceFrame(frame);
        const int next = sourceFrame(frame + 1);
        const auto read = [&](int channel, PlainLowpass& filter) {
            float value = PlainWord<kMode>(v.source, here * kChannels + channel);
            if constexpr (kMode & gig::mode_bit_interpolate) {
                const float after = PlainWord<kMode>(v.source, next * kChannels + channel);
                value += (after - value) * fraction;
            }
            return kMode & gig::mode_bit_filter ? filter.Apply(value) : value;
        };
        const float left = read(0, v.leftFilter);
        const float right = kChannels == 2 ? read(1, v.rightFilter) : left;
        v.pos += kMode & gig::mode_bit_interpolate ? v.pitch : 1;

        v.gainLeft += v.stepLeft;
        v.gainRight += v.stepRight;
        outLeft[i] += left * v.gainLeft;
        outRight[i] += right * v.gainRight;
    }
    voice = v;
}

/// Adds `count` frames to the two buffers.
template <int kMode>
void RenderPlainly(PlainVoice& voice, float* outLeft, float* outRight, unsigned count) {
    gig::Loop& loop = voice.loop;
    while (count > 0) {
        const bool looping =
            (kMode & gig::mode_bit_loop) && (loop.TotalCycles == 0 || loop.CyclesLeft > 0);
        const double toEnd = std::max((loop.End - voice.pos) / voice.pitch, 0.0);
        const unsigned run = looping ? std::min(count, static_cast<unsigned>(toEnd) + 1) : count;
        // Only a loop that reaches the sample's end reads anything behind it.
        if (looping && loop.End >= voice.frames) {
            RenderPlainRun<kMode, true>(voice, outLeft, outRight, run);
        } else {
            RenderPlainRun<kMode>(voice, outLeft, outRight, run);
        }
        outLeft += run;
        outRight += run;
        count -= run;

        if (looping && voice.pos >= loop.End) {
            voice.pos = loop.Start + std::fmod(voice.pos - loop.End, loop.Size);
            if (loop.TotalCycles != 0) --loop.CyclesLeft;
        }
    }
}

}  // namespace Varnox::test
