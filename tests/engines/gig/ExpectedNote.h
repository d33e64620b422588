#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "support/EngineRig.h"

namespace Varnox::test {

/// Leaves the envelope at its level from the first frame on, whatever the velocity.
inline void FlatEnvelope(::gig::DimensionRegion& cell) {
    cell.EG1Decay1 = cell.EG2Decay1 = 0;
    cell.SetVelocityResponseCurve(::gig::curve_type_linear);
    cell.SetVelocityResponseDepth(4);
}

/// What a note of velocity 127 on a default dimension region must sound like, frame by frame.
class ExpectedNote {
public:
    /// Of a cell that starts at `startFrame` of its sample, on a device of `deviceRate`.
    explicit ExpectedNote(Wave played, int key = 60, uint32_t startFrame = 0,
                          unsigned deviceRate = 44100)
        : wave(std::move(played)),
          pitch(static_cast<float>(static_cast<double>(wave.rate) / deviceRate *
                                   std::exp2((key - 60) / 12.0))),
          start(startFrame) {}

    /// A note on a cell edited by FlatEnvelope, heard from its first frame on.
    static ExpectedNote Flat(Wave played, int key, uint32_t startFrame,
                             unsigned deviceRate = 44100) {
        ExpectedNote note(std::move(played), key, startFrame, deviceRate);
        note.fullScale = kFlatFullScale;
        note.settlingFrames = 0;
        return note;
    }

    /// The same at a pitch that the key alone does not give.
    static ExpectedNote FlatAtPitch(Wave played, double pitch) {
        ExpectedNote note = Flat(std::move(played), 60, 0);
        note.pitch = static_cast<float>(pitch);
        return note;
    }

    /// Compares a recording that begins at the note's frame `first`, and is silent from the
    /// sample's end on.
    testing::AssertionResult Matches(const Recording& recording, size_t first = 0) const {
        for (size_t i = 0; i < recording.left.size(); ++i) {
            if (first + i < settlingFrames) continue;
            for (const int side : {0, 1}) {
                const float heard = (side ? recording.right : recording.left)[i];
                const double expected = At(first + i, side);
                if (std::abs(heard - expected) <= kTolerance) continue;
                return testing::AssertionFailure() << "frame " << first + i << " of side " << side
                                                   << " is " << heard << ", not " << expected;
            }
        }
        return testing::AssertionSuccess();
    }

private:
    /// The level of a full-scale frame, once the envelope has come down to its sustain.
    static constexpr double kFullScale = 2 * 0.175142;
    /// The same for a flat envelope: the gain of 0.35, the pan curve's centre and the level at
    /// which an envelope without attack and decay stays.
    static constexpr double kFlatFullScale =
        0.35 * (0.851 + (64 - 51) * (1.12 - 0.851) / (74.5 - 51)) * 1.029;
    static constexpr size_t kSettlingFrames = 4096;
    /// Less than half a step of a 16-bit sample.
    static constexpr double kTolerance = 4e-6;

    double At(size_t outputFrame, int side) const {
        double whole;
        const double fraction = std::modf(start + outputFrame * pitch, &whole);
        const auto step = static_cast<uint64_t>(whole);
        return std::lerp(Level(step, side), Level(step + 1, side), fraction);
    }

    double Level(uint64_t step, int side) const {
        const uint64_t frame = Unrolled(step);
        if (frame >= wave.frames) return 0;
        return std::ldexp(fullScale * wave.At(frame, side % wave.channels), 1 - wave.bits);
    }

    /// The frame that is played at that step of the way through the loop.
    uint64_t Unrolled(uint64_t step) const {
        const Loop& loop = wave.loop;
        if (loop.length == 0 || step < loop.start) return step;
        const uint64_t pass = (step - loop.start) / loop.length;
        const uint64_t offset = (step - loop.start) % loop.length;
        if (loop.playCount != 0 && pass >= loop.playCount)
            return step - uint64_t{loop.playCount} * loop.length;

        const bool reverse = loop.kind == LoopKind::Bidirectional
                                 ? pass % 2 == 1
                                 : loop.kind == LoopKind::Backward && pass > 0;
        return loop.start + (reverse ? loop.length - 1 - offset : offset);
    }

    Wave wave;
    double pitch;
    uint32_t start;
    double fullScale = kFullScale;
    size_t settlingFrames = kSettlingFrames;
};

}  // namespace Varnox::test
