/*
 * Checks the synthesis loops that RunSynthesisFunction picks by mode, first against a plain loop
 * and then against values worked out by hand. The comparison feeds both sides the same noise,
 * loop, gains and filter settings, in calls of uneven length, and compares position, remaining
 * cycles and every output frame. The later tests go through Rendering, which plays a short sample
 * at gain 1 so that the output shows which frames were read. Position, loop count and destination
 * live on in SynthesisParam and Loop, so consecutive calls continue one voice.
 */
#include "engines/gig/Synthesizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "engines/gig/SubFragment.h"
#include "support/PlainSynthesis.h"

namespace Varnox::gig {
namespace {

using testing::ElementsAre;

// The mode is a template argument of the plain loop but a run-time number in the tests. This table
// holds one instance for each mode, at the index equal to the mode.
constexpr auto kPlainFunctions = []<int... kModes>(std::integer_sequence<int, kModes...>) {
    return std::array{&test::RenderPlainly<kModes>...};
}
(std::make_integer_sequence<int, kSynthesisModeCount>());

struct Playback {
    const char* what;
    double pos;
    float pitch;
    Loop loop;
    std::size_t validFrames;
};

constexpr std::size_t kFrames = 8000;
// A loop is given as start, end, size, total cycles and cycles left, where size is end minus start
// and both counts begin equal.
constexpr Playback kPlaybacks[] = {
    {"a little up", 10.75, 1.0594631f, {100, 300, 200, 0, 0}, kFrames},
    {"far down", 95.3, 0.0717f, {100, 105, 5, 0, 0}, kFrames},
    {"highest pitch, loop shorter than a step", 0.1, 16, {40, 47, 7, 0, 0}, kFrames},
    {"two cycles", 0, 1.5f, {50, 110, 60, 2, 2}, kFrames},
    {"start beyond the loop", 500.5, 0.99f, {10, 90, 80, 0, 0}, kFrames},
    {"data ends within a run", 3.25, 1.37f, {100, 260, 160, 0, 0}, 150},
    {"data ends with the loop", 0, 1, {0, 64, 64, 0, 0}, 64},
    {"data ends with a counted loop", 3.5, 0.77f, {40, 64, 24, 2, 2}, 64},
    {"data ends with a loop of one frame", 0.25, 1.3f, {63, 64, 1, 0, 0}, 64},
    {"start beyond the data", 700, 2.5f, {10, 90, 80, 0, 0}, 50},
    {"no data", 0, 0.5f, {10, 90, 80, 0, 0}, 0},
};

/// Plays noise at full scale through the real loops and the plain one.
void ExpectSameAsPlain(int mode, const Playback& playback, bool avx2) {
    const std::size_t frameBytes =
        (mode & mode_bit_24bit ? 3 : 2) * (mode & mode_bit_stereo ? 2 : 1);
    // 24-bit words are played as the upper bytes of 32-bit ones, hence 2^31. Dividing the gains by
    // it brings both formats to the same level, so one tolerance fits all modes.
    const float fullScale = mode & mode_bit_24bit ? 0x1p31f : 0x1p15f;

    // The real loops get not one byte more than is valid, and the plain one gets silence behind it.
    std::minstd_rand random(mode + 1);
    std::vector<std::byte> valid(playback.validFrames * frameBytes);
    for (std::byte& byte : valid) byte = static_cast<std::byte>(random() >> 8);
    std::vector<std::byte> padded = valid;
    padded.resize(kFrames * frameBytes);

    constexpr float kOtherVoices = 0.25f;
    // Starting from 0.25 shows that voices are added to the mix and do not replace it. The calls
    // below fill 352 of the 400 frames, so the last 48 must keep this value.
    std::vector<float> left(400, kOtherVoices), right = left, plainLeft = left, plainRight = left;

    SynthesisParam params;
    params.pSource = valid.data();
    params.SourceFrames = playback.validFrames;
    params.pDestLeft = left.data();
    params.pDestRight = right.data();
    params.UseAvx2 = avx2;
    // Each side has its own cutoff and resonance, so that swapped channels or filter states would
    // show.
    params.LeftFilter.SetParameters(40, 90, 0);
    params.RightFilter.SetParameters(110, 10, 0);
    Loop loop = playback.loop;

    test::PlainVoice plain;
    plain.source = padded.data();
    plain.frames = playback.validFrames;
    plain.leftFilter.Tune({40, 90});
    plain.rightFilter.Tune({110, 10});
    plain.loop = playback.loop;

    params.Pos = plain.pos = playback.pos;
    params.CurrentPitch = plain.pitch = playback.pitch;
    params.GainLeft = plain.gainLeft = 0.1f / fullScale;
    params.GainRight = plain.gainRight = 1 / fullScale;
    // Over 352 frames the left gain climbs from 0.1 to about 0.79 of full scale and the right one
    // falls from 1 to about 0.66, so neither reaches zero.
    params.GainStepLeft = plain.stepLeft = 0x1p-9f / fullScale;
    params.GainStepRight = plain.stepRight = -0x1p-10f / fullScale;

    std::size_t done = 0;
    for (const unsigned frames : {32, 32, 1, 31, 7, 32, 32, 8, 32, 17, 32, 32, 32, 32}) {
        params.Remaining = frames;
        // Only Remaining is set anew. The call itself must move the position, gains and
        // destination on, whereas the plain loop is told where to write.
        RunSynthesisFunction(mode, &params, &loop);
        kPlainFunctions[mode](plain, &plainLeft[done], &plainRight[done], frames);
        done += frames;
        ASSERT_NEAR(params.Pos, plain.pos, 1e-9);
    }
    EXPECT_EQ(loop.CyclesLeft, plain.loop.CyclesLeft);
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_NEAR(left[i], plainLeft[i], 1e-5) << "frame " << i;
        ASSERT_NEAR(right[i], plainRight[i], 1e-5) << "frame " << i;
    }
}

TEST(Synthesizer, EveryModeMatchesThePlainLoop) {
    for (int mode = 0; mode < kSynthesisModeCount; ++mode) {
        for (const Playback& playback : kPlaybacks) {
            // On a processor without AVX2 both entries are false, so its instructions are never
            // run there.
            for (const bool avx2 : {false, ProcessorHasAvx2()}) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << ", " << playback.what << ", AVX2 " << avx2);
                // An ASSERT inside the helper only leaves the helper. This wrapper makes its first
                // mismatch end the whole test.
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsPlain(mode, playback, avx2));
            }
        }
    }
}

/// Renders at gain 1 into one buffer for each side.
struct Rendering {
    // Keeps only a pointer, so data must outlive the object. The frame count is passed separately
    // because a 24-bit frame is three elements of a byte vector.
    template <class Word>
    Rendering(const std::vector<Word>& data, std::size_t frames, double pos, float pitch) {
        params.pSource = reinterpret_cast<const std::byte*>(data.data());
        params.SourceFrames = frames;
        params.Pos = pos;
        params.CurrentPitch = pitch;
        params.GainLeft = 1;
    }

    std::vector<float> Left(int mode, unsigned frames) {
        std::vector<float> left(frames), right(frames);
        params.pDestLeft = left.data();
        params.pDestRight = right.data();
        params.Remaining = frames;
        RunSynthesisFunction(mode, &params, &loop);
        return left;
    }

    SynthesisParam params;
    Loop loop;
};

// Each value is 100 times its frame, so an output of 250 means position 2.5.
const std::vector<std::int16_t> kRamp = {0, 100, 200, 300, 400, 500, 600, 700};

TEST(Synthesizer, PositionFractionCountsOnlyWhenInterpolating) {
    Rendering plain(kRamp, kRamp.size(), 2.75, 1);
    EXPECT_THAT(plain.Left(0, 3), ElementsAre(200, 300, 400));
    EXPECT_EQ(plain.params.Pos, 5.75);

    Rendering interpolated(kRamp, kRamp.size(), 2.5, 1.5f);
    EXPECT_THAT(interpolated.Left(mode_bit_interpolate | mode_bit_profiling, 5),
                ElementsAre(250, 400, 550, 700, 0));
}

TEST(Synthesizer, LoopReadsItsEndFrameOnceAndPlaysOnAfterItsCycles) {
    Rendering rendering(kRamp, kRamp.size(), 1, 1);
    // Position 4 is still read, and the step to 5 goes back by the size to 3. That happens twice,
    // then the count is used up and frames 5 and 6 follow.
    rendering.loop = {.Start = 2, .End = 4, .Size = 2, .TotalCycles = 2, .CyclesLeft = 2};
    EXPECT_THAT(rendering.Left(mode_bit_loop, 10),
                ElementsAre(100, 200, 300, 400, 300, 400, 300, 400, 500, 600));
}

TEST(Synthesizer, LoopEndingWithTheDataReadsItsStartThereUntilItsLastPass) {
    Rendering rendering(kRamp, kRamp.size(), 6.5, 0.5f);
    // At 7.5 the neighbour of frame 7 is the loop's start, (700 + 200) / 2 = 450. On the last pass
    // it is silence, 700 / 2 = 350.
    rendering.loop = {.Start = 2, .End = 8, .Size = 6, .TotalCycles = 1, .CyclesLeft = 1};
    EXPECT_THAT(
        rendering.Left(mode_bit_loop | mode_bit_interpolate, 16),
        ElementsAre(650, 700, 450, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 350, 0));
}

TEST(Synthesizer, DistantLoopEndAtTheSlowestPitchStillMakesProgress) {
    Rendering rendering(kRamp, kRamp.size(), 1, LimitPitch(0));
    rendering.loop = {.Start = 0, .End = 0xffffffff, .Size = 0xffffffff};
    // On this ramp 0.01 is a ten-thousandth of a frame, so the position may hardly move from 1 in
    // 32 frames.
    EXPECT_NEAR(rendering.Left(mode_bit_loop | mode_bit_interpolate, 32).back(), 100, 0.01);
}

TEST(Synthesizer, WordsOf24BitsFillThe32BitRange) {
    // Little-endian words: 0x7fffff, -0x800000 and 1, each multiplied by 256 on output.
    const std::vector<std::uint8_t> words = {0xff, 0xff, 0x7f, 0, 0, 0x80, 1, 0, 0};
    EXPECT_THAT(Rendering(words, 3, 0, 1).Left(mode_bit_24bit, 3),
                ElementsAre(0x1p31f - 256, -0x1p31f, 256));
}

TEST(Synthesizer, BothSidesMayShareOneBuffer) {
    std::vector<std::int16_t> ones(kSubFragmentFrames, 1);
    std::vector<float> out(kSubFragmentFrames);
    Rendering rendering(ones, ones.size(), 0, 1);
    rendering.params.GainStepRight = 1.0f / kSubFragmentFrames;
    rendering.params.pDestLeft = rendering.params.pDestRight = out.data();
    rendering.params.Remaining = kSubFragmentFrames;
    RunSynthesisFunction(0, &rendering.params, nullptr);

    // The step is added before a frame is played, so the right side already contributes one step
    // here and a full 1 at the end.
    EXPECT_EQ(out.front(), 1 + 1.0f / kSubFragmentFrames);
    EXPECT_EQ(out.back(), 2);
}

TEST(SynthesizerDeathTest, UnknownModeEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto lookUp = [] {
        // A death test matches only standard error, so standard error is pointed at standard
        // output, where the message is then caught.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        GetSynthesisFunction(32);
    };
    EXPECT_EXIT(lookUp(), testing::ExitedWithCode(255), "Invalid Synthesis Mode: 32\n");
}

}  // namespace
}  // namespace Varnox::gig
