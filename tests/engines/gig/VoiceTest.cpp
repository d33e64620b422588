// What a voice sounds like, through the real sampler.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "ExpectedNote.h"
#include "common/global_private.h"
#include "support/EngineRig.h"
#include "support/PlainSynthesis.h"

namespace Varnox::test {
namespace {

using namespace ::gig;
using Cell = DimensionRegion;
using testing::HasSubstr;

constexpr leverage_ctrl_t kByVelocity{leverage_ctrl_t::type_velocity, 0};
constexpr leverage_ctrl_t kByWheel{leverage_ctrl_t::type_controlchange, 1};
constexpr leverage_ctrl_t kByAftertouch{leverage_ctrl_t::type_channelaftertouch, 0};
constexpr int kAftertouch = 128;
constexpr int kAllSoundOff = 120;

constexpr int kStep = 32;
constexpr double kStepRate = 44100 / kStep;

constexpr double kCentrePan = 0.851 + (64 - 51) * (1.12 - 0.851) / (74.5 - 51);
/// What a 16-bit word of 1 gives at full velocity and envelope level 1.
constexpr double kWordLevel = 0.35 * kCentrePan / 32768;
/// Without attack and decay an envelope stays at this level.
constexpr double kFlatEnvelope = 1.029;

const Wave kSteady{.signal = Constant(16384), .loop = {100, 800}};
constexpr double kSteadyLevel = 16384 * kWordLevel * kFlatEnvelope;

/// Its value tells the read position.
const Wave kRamp{.frames = 30000, .signal = Ramp()};

double Ratio(double cents) {
    return std::exp2(cents / 1200);
}

/// From 0 at phase 0 up to 1 at phase 0.5, and down again.
double Triangle(double phase) {
    return 2 * std::abs(phase - std::round(phase));
}

/// A new engine spends most of its set-up on the rings of its streams.
struct FewStreams {
    ~FewStreams() { GLOBAL_MAX_STREAMS = usual; }
    const int usual = GLOBAL_MAX_STREAMS.exchange(2);
};

/// Its cells have flat envelopes and ignore the velocity, unless a test says otherwise.
struct FlatRig : FewStreams, EngineRig {
    explicit FlatRig(const Wave& wave, const CellEdit& edit = {}, DeviceSettings device = {})
        : EngineRig(device) {
        Load(wave, [&](Cell& cell) {
            FlatEnvelope(cell);
            if (edit) edit(cell);
        });
    }

    /// The pitch of each sub-fragment, while `kRamp` plays.
    std::vector<double> Pitches(int steps) {
        const Recording out = Render(steps * kStep);
        std::vector<double> pitches;
        for (int i = 0; i < steps * kStep; i += kStep) {
            const double rise = out.left[i + kStep - 1] - out.left[i];
            pitches.push_back(rise / (kStep - 1) / (kWordLevel * kFlatEnvelope));
        }
        return pitches;
    }
};

TEST(Voice, PlainNoteHasTheLevelOfTheFormulas) {
    const Wave steady24{.signal = Constant(4194304), .bits = 24, .loop = {100, 800}};
    for (const Wave& wave : {kSteady, steady24}) {
        EngineRig rig;
        rig.Load(wave);
        const auto play = [&](int velocity) {
            rig.NoteOn(60, velocity);
            const Recording out = rig.Render(4096);
            EXPECT_EQ(out.left, out.right);
            rig.NoteOff(60);
            EXPECT_TRUE(rig.RenderUntilSilent());
            return out.left;
        };

        const std::vector<float> loud = play(127);
        EXPECT_NEAR(loud.front(), 0.180028, 1e-5);
        EXPECT_NEAR(loud.back(), 0.175142, 1e-5);
        EXPECT_NEAR(play(64).back(), 0.154848, 1e-5);
        rig.Control(7, 100);
        EXPECT_NEAR(play(127).back() / loud.back(), 1.360909, 1e-5);
    }
}

TEST(Voice, PitchFollowsKeyTuningBendAndSampleRate) {
    const struct {
        const char* what;
        int key;
        double ratio;
        CellEdit edit = {};
        int bend = 0;
        uint32_t sampleRate = 44100;
    } kCases[] = {
        {"a fifth up", 67, Ratio(700)},
        {"an octave down, tuned", 48, Ratio(-1230), [](Cell& c) { c.FineTune = -30; }},
        {"39 keys up", 99, Ratio(3900)},
        {"40 keys up", 100, 1},
        {"five octaves down", 0, Ratio(-4800)},
        {"no key tracking", 72, 1, [](Cell& c) { c.PitchTrack = false; }},
        {"bent down", 60, Ratio(-200), {}, -8192},
        {"bent by under a cent", 60, 1, {}, 40},
        {"bent by over a cent", 60, Ratio(42 * 200.0 / 8192), {}, 42},
        {"another sample rate", 62, Ratio(200) * 48000 / 44100, {}, 0, 48000},
        {"above the limit", 99, 16, {}, 0, 96000},
    };
    for (const auto& c : kCases) {
        Wave wave = kRamp;
        wave.rate = c.sampleRate;
        FlatRig rig(wave, c.edit);
        rig.Bend(c.bend);
        rig.NoteOn(c.key);
        const double position = rig.Render(1001).left.back() / (kWordLevel * kFlatEnvelope);
        EXPECT_NEAR(position / 1000 / c.ratio, 1, 1e-5) << c.what;
    }
}

TEST(Voice, StartsAtItsFrameAndOffsetAndEndsWithItsSample) {
    FlatRig rig({.frames = 400, .signal = Ramp()}, [](Cell& c) { c.SampleStartOffset = 50; });
    rig.NoteOn(60, 127, 37);
    const Recording out = rig.Render(512);
    for (int i = 0; i < 512; ++i) {
        const int frame = i - 37 + 50;
        const int word = i >= 37 && frame < 400 ? frame : 0;
        ASSERT_NEAR(out.left[i], word * kWordLevel * kFlatEnvelope, 1e-8) << i;
    }
    EXPECT_EQ(rig.Voices(), 0);
}

TEST(Voice, StereoChannelsStayApartUnderGainAndPan) {
    const Wave wave{.signal = Values({1000, -2000}, 2), .channels = 2};
    FlatRig rig(wave, [](Cell& c) {
        c.Pan = -62;
        c.SetGain(13107200);  // A tenth.
    });
    rig.NoteOn(60);
    const Recording out = rig.Render();
    const double word = 0.1 * kFlatEnvelope * kWordLevel / kCentrePan;
    EXPECT_NEAR(out.left.back(), 1000 * word * (1.41 - 0.29 / 52.5), 1e-8);
    EXPECT_NEAR(out.right.back(), -2000 * word * 0.05, 1e-8);
}

TEST(Voice, VolumeAndPanControllersGlideFromTheirSubFragment) {
    FlatRig rig(kSteady);
    rig.NoteOn(60);
    rig.Control(7, 127, 33);
    const Recording rising = rig.Render();
    const double firstStep = (2.2 - 1) * (1 - std::exp(-44 / kStepRate));
    EXPECT_NEAR(rising.left[31], kSteadyLevel, 1e-6);
    EXPECT_NEAR(rising.left[47], kSteadyLevel * (1 + firstStep / 2), 1e-6);
    EXPECT_NEAR(rising.left[63], kSteadyLevel * (1 + firstStep), 1e-6);

    rig.Control(10, 0);
    const Recording panned = rig.Render(22050);
    EXPECT_NEAR(panned.left.back(), kSteadyLevel * 2.2 * 1.41, 1e-6);
    EXPECT_EQ(panned.right.back(), 0);
}

TEST(Voice, AStepPlaysTheLastBendItHolds) {
    FlatRig rig(kRamp);
    rig.Bend(4096);
    rig.NoteOn(60);
    rig.Bend(2048, 40);
    EXPECT_THAT(rig.Pitches(3),
                testing::Pointwise(testing::DoubleNear(1e-5), {Ratio(100), Ratio(50), Ratio(50)}));
}

TEST(Voice, CrossfadeFollowsItsSourceThroughTheTrapezoid) {
    const auto upperCurve = [](int x) { return 0.58 + (x - 51) * 0.42 / 76; };
    static constexpr crossfade_t kFade{20, 40, 80, 120};
    const struct {
        leverage_ctrl_t source;
        int value;
        double gain;
        crossfade_t fade = kFade;
        uint8_t threshold = 0;
        bool invert = false;
    } kCases[] = {
        {{}, 1, 1},
        {kByVelocity, 20, 0},
        {kByVelocity, 30, upperCurve(63)},
        {kByWheel, 80, 1},
        {kByAftertouch, 90, upperCurve(95)},
        {kByWheel, 120, 0},
        {kByWheel, 110, upperCurve(127 - 31), kFade, 0, true},
        {kByWheel, 5, upperCurve(70), {}, 70},
        {kByWheel, 5, 1, {}, 255},
    };
    for (const auto& c : kCases) {
        FlatRig rig(kSteady, [&](Cell& cell) {
            cell.AttenuationController = c.source;
            cell.Crossfade = c.fade;
            cell.AttenuationControllerThreshold = c.threshold;
            cell.InvertAttenuationController = c.invert;
        });
        if (c.source == kByWheel) rig.Control(1, c.value);
        if (c.source == kByAftertouch) rig.Control(kAftertouch, c.value);
        rig.NoteOn(60, c.source == kByVelocity ? c.value : 127);
        EXPECT_NEAR(rig.Render().left[0], kSteadyLevel * c.gain, 1e-6) << c.value;

        // Only a controller moves the crossfade of a sounding voice.
        rig.Control(1, 60);
        rig.Control(kAftertouch, 60);
        if (c.fade.out_end == 0) continue;
        const double gain = c.source == kByWheel ? !c.invert : c.gain;
        EXPECT_NEAR(rig.Render(22050).left.back(), kSteadyLevel * gain, 1e-6) << c.value;
    }
}

TEST(Voice, ControllerAndVelocityStretchTheEnvelope) {
    constexpr double kAttackStretch[] = {0, 0.031, 0.124, 0.248};
    for (int influence = 0; influence < 4; ++influence) {
        FlatRig rig(kSteady, [&](Cell& c) {
            c.EG1Attack = c.EG1Release = 0.05;
            c.EG1Controller = kByWheel;
            c.EG1ControllerInvert = true;
            c.EG1ControllerAttackInfluence = influence;
            c.EG1ControllerReleaseInfluence = 3 - influence;
            c.SetReleaseVelocityResponseCurve(curve_type_linear);
            c.SetReleaseVelocityResponseDepth(0);  // Velocity / 127.
        });
        const double fullLevel = kSteadyLevel / kFlatEnvelope;
        rig.Control(1, 127 - 20);
        rig.NoteOn(60, 50);
        const double attack = 0.05 * (1 + kAttackStretch[influence] * 20);
        const int attackSteps = static_cast<int>(attack * kStepRate * 0.655);
        EXPECT_NEAR(rig.Render(16384).left[10 * kStep - 1] / fullLevel, 8.96 / attackSteps, 1e-5);

        rig.NoteOff(60);
        const double stretch = influence == 3 ? 0 : (8 >> influence) * 0.00775;
        const int releaseSteps = static_cast<int>(0.05 * (1 + stretch * 20) * 127 / 50 * kStepRate);
        EXPECT_NEAR(rig.Render().left.back() / fullLevel, 0.896 - 8 * 1.365 / releaseSteps, 1e-5);
    }
}

TEST(Voice, HoldEndsWhereTheLoopStarts) {
    FlatRig rig({.frames = 3000, .signal = Constant(16384), .loop = {2000, 500}}, [](Cell& c) {
        c.EG1Hold = true;
        c.EG1Decay1 = 0.1;
        c.EG1Sustain = 500;
    });
    rig.NoteOn(72);
    const Recording out = rig.Render(16384);
    EXPECT_NEAR(out.left[1023], kSteadyLevel, 1e-6);
    EXPECT_LT(out.left[1024], kSteadyLevel - 1e-5);
    EXPECT_NEAR(out.left.back() / kSteadyLevel * kFlatEnvelope, 0.5, 0.011);
}

TEST(Voice, KilledVoiceFadesOutWithinItsFragment) {
    // The fade-out starts with the sub-fragment of the kill, but early enough to end in time, in
    // fragments of 109 frames or more.
    const struct {
        unsigned fragment, block, killAt, fadeFrom;
    } kCases[] = {{256, 256, 40, 32}, {256, 256, 255, 128}, {256, 109, 108, 0}, {109, 109, 60, 0}};
    for (const auto& c : kCases) {
        FlatRig rig(kSteady, {}, {.fragment = c.fragment});
        rig.NoteOn(60);
        rig.Render(c.fragment, c.fragment);
        rig.Control(kAllSoundOff, 0, c.killAt);
        const Recording out = rig.Render(c.block, c.block);
        if (c.fadeFrom > 0) {
            EXPECT_NEAR(out.left[c.fadeFrom - 1], kSteadyLevel, 1e-6);
        }
        EXPECT_NEAR(out.left[c.fadeFrom], kSteadyLevel * 0.988, kSteadyLevel * 0.005);
        EXPECT_NEAR(out.left.back(), 0, kSteadyLevel * 0.03);
        EXPECT_EQ(rig.Voices(), 0);
    }
}

TEST(Voice, KillInAShortBlockFadesOutOverTheFollowingOnes) {
    // A host's block of fewer frames than the fade-out takes, among blocks of 256 or among blocks
    // as short as it, which the host then announces. The fade-out keeps its steps of 32 frames: it
    // starts with a step that begins less than a step from the kill, falls by 32 / 110.25 of the
    // full level in each of three steps from 1.029, and ramps from what is left to silence in a
    // fourth.
    constexpr double kFall = kSteadyLevel / kFlatEnvelope * kStep / 110.25;
    constexpr int kFadeSteps = 4;
    const unsigned kBlocks[] = {1, 7, 8, 31, 32, 33, 64, 100, 108};
    const auto fade = [](unsigned block, unsigned killAt, unsigned others) {
        FlatRig rig(kSteady, {}, {.fragment = std::max(block, others)});
        rig.NoteOn(60);
        rig.Render(1000, others);  // Not a whole number of steps.
        rig.Control(kAllSoundOff, 0, static_cast<int>(killAt));
        std::vector<float> out = rig.Render(block, block).left;
        const std::vector<float> after = rig.Render(512, others).left;
        out.insert(out.end(), after.begin(), after.end());
        EXPECT_EQ(rig.Voices(), 0);
        return out;
    };
    for (const unsigned block : kBlocks) {
        for (const unsigned others : {256u, block}) {
            for (const unsigned killAt : {0u, block - 1}) {
                SCOPED_TRACE(testing::Message()
                             << "kill at " << killAt << " of " << block << ", among " << others);
                const std::vector<float> out = fade(block, killAt, others);
                const auto kill = static_cast<int>(killAt);
                EXPECT_NEAR(out[std::max(kill - kStep, 0)], kSteadyLevel, 1e-6);
                EXPECT_GT(out[kill + 2 * kStep], 0.1 * kSteadyLevel);
                double steepest = 0;
                int last = 0;
                for (int i = 1; i < static_cast<int>(out.size()); ++i) {
                    if (out[i] != 0) last = i;
                    steepest = std::max(steepest, double{out[i - 1]} - out[i]);
                }
                EXPECT_LT(last, kill + (kFadeSteps + 1) * kStep);
                EXPECT_LT(steepest, kFall / kStep * 1.01);
            }
        }
    }
}

/// How long an envelope's release of `seconds` lasts, in steps: its straight part to the knee, its
/// curve down to a thousandth, and the step that ramps to silence.
int ReleaseSteps(double seconds, double level) {
    constexpr double kAsymptote = -0.031690140845070436;
    const int steps = static_cast<int>(kStepRate * seconds);
    const double fall = -1.365 / steps;
    const int straight = static_cast<int>((0.25 - level) / fall);
    const double knee = level + straight * fall;
    const int curve =
        static_cast<int>(std::log((0.001 - kAsymptote) / (knee - kAsymptote)) / (3.55 * fall));
    return straight + curve + 1;
}

/// Frames between the first two troughs.
int Period(const std::vector<float>& out) {
    std::vector<int> troughs;
    bool falling = false;
    for (size_t i = 1; i < out.size() && troughs.size() < 2; ++i) {
        if (out[i] < out[i - 1]) falling = true;
        if (out[i] > out[i - 1] && falling) {
            troughs.push_back(static_cast<int>(i) - 1);
            falling = false;
        }
    }
    return troughs.size() == 2 ? troughs[1] - troughs[0] : 0;
}

/// The left side of `frames` frames rendered in blocks of `blockAt(start)` frames, at most. Before
/// each block, `send(start, end)` sends the events of frames `start` to `end` - 1, at their frames
/// within the block.
template <class BlockAt, class Send>
std::vector<float> RenderInBlocksOf(FlatRig& rig, int frames, BlockAt blockAt, Send send) {
    std::vector<float> out;
    for (int start = 0; start < frames;) {
        const auto count = std::min<unsigned>(blockAt(start), frames - start);
        send(start, start + static_cast<int>(count));
        const std::vector<float> left = rig.Render(count, count).left;
        out.insert(out.end(), left.begin(), left.end());
        start += static_cast<int>(count);
    }
    return out;
}

template <class Send>
std::vector<float> RenderInBlocks(FlatRig& rig, int frames, unsigned block, Send send) {
    return RenderInBlocksOf(
        rig, frames, [block](int) { return block; }, send);
}

TEST(Voice, BendsWithinOneStepDoNotAddUp) {
    // Three bends within the second step of a stretch, from RAM and from the stream. In blocks
    // of 64 and 256 the block that begins the step holds all three; in blocks of 1 they come
    // after it began, and wait for the next.
    constexpr int kRise = 64;  // A 24-bit ramp that never wraps, steep enough to show the pitch.
    const struct {
        const char* what;
        Wave wave;
        int stretch;  ///< Where it starts: past the cache for the long sample.
    } kSamples[] = {
        {"from RAM", {.frames = 30000, .signal = Ramp(kRise), .bits = 24}, 2048},
        {"from the stream", {.frames = 120000, .signal = Ramp(kRise), .bits = 24}, 40960},
    };
    constexpr int kBends[][2] = {{40, 2048}, {48, 4096}, {56, 6144}};  // Frame, value.
    const double kLast = Ratio(150);
    const struct {
        unsigned block;
        double second;  ///< The second step's pitch.
    } kBlocks[] = {{1, 1}, {64, kLast}, {256, kLast}};
    for (const auto& sample : kSamples) {
        for (const auto& block : kBlocks) {
            FlatRig rig(sample.wave);
            const std::vector<float> out = RenderInBlocks(
                rig, sample.stretch + 4 * kStep, block.block, [&](int start, int end) {
                    if (start == 0) rig.NoteOn(60);
                    for (const auto& [frame, value] : kBends) {
                        const int at = sample.stretch + frame;
                        if (start <= at && at < end) rig.Bend(value, at - start);
                    }
                });
            const auto rise = [&](int step) {
                const int first = sample.stretch + step * kStep;
                return double{out[first + kStep - 1]} - out[first];
            };
            const double unbent = rise(0);
            ASSERT_GT(unbent, 0) << sample.what;
            EXPECT_NEAR(rise(1) / unbent, block.second, 1e-3)
                << sample.what << ", blocks of " << block.block;
            for (const int step : {2, 3}) {
                EXPECT_NEAR(rise(step) / unbent, kLast, 1e-3)
                    << sample.what << ", blocks of " << block.block << ", step " << step;
            }
        }
    }
}

TEST(Voice, ModulationKeepsItsTimeInBlocksOfAnySize) {
    constexpr double kRelease = 0.3;
    constexpr double kLfoHertz = 5;
    // Not a whole number of steps, so that steps run on from one block into the next.
    constexpr size_t kBeforeNoteOff = 1000;
    const auto releaseFrames = [&](unsigned block) {
        FlatRig rig(kSteady, [](Cell& c) {
            c.EG1Release = kRelease;
            c.SetReleaseVelocityResponseCurve(curve_type_linear);
            c.SetReleaseVelocityResponseDepth(0);  // Velocity / 127.
        });
        rig.NoteOn(60);
        rig.Render(kBeforeNoteOff, block);
        rig.NoteOff(60);
        const std::vector<float> out = rig.Render(16384, block).left;
        const auto last = std::find_if(out.rbegin(), out.rend(), [](float x) { return x != 0; });
        return static_cast<int>(out.rend() - last);
    };
    const auto lfoPeriod = [&](unsigned block) {
        FlatRig rig(kSteady, [](Cell& c) {
            c.LFO1Controller = lfo1_ctrl_internal;
            c.LFO1Frequency = kLfoHertz;
            c.LFO1InternalDepth = 600;
        });
        rig.NoteOn(60);
        return Period(rig.Render(20000, block).left);
    };
    // Also where no step begins within a block, the block's controllers reach the voice.
    const auto rightAfterPanning = [&](unsigned block) {
        FlatRig rig(kSteady);
        rig.NoteOn(60);
        rig.Render(kBeforeNoteOff, block);
        rig.Control(10, 0);
        return rig.Render(22050, block).right.back();
    };

    const int release = kStep * ReleaseSteps(kRelease, kFlatEnvelope);
    const int period = static_cast<int>(kStep * kStepRate / kLfoHertz);
    const int usualRelease = releaseFrames(256);
    const int usualPeriod = lfoPeriod(256);
    for (const unsigned block : {1, 2, 31, 32, 33, 70, 256}) {
        const int heardRelease = releaseFrames(block);
        const int heardPeriod = lfoPeriod(block);
        EXPECT_NEAR(heardRelease, release, kStep) << block;
        EXPECT_NEAR(heardRelease, usualRelease, kStep) << block;
        EXPECT_NEAR(heardPeriod, period, kStep) << block;
        EXPECT_NEAR(heardPeriod, usualPeriod, kStep) << block;
        EXPECT_EQ(rightAfterPanning(block), 0) << block;
    }
}

TEST(Voice, SoundsTheSameInBlocksOfAnySize) {
    // At a pitch that interpolates, through a loop, with a tremolo and the lowpass, bent and let go
    // each on a step's first frame. In blocks of 64, 100 and 256 the step before begins in the
    // event's block, and ends on the event's frame; in blocks of 32 it does not. The note starts a
    // block, so that its steps keep to the grid of 32 frames in every block size. Heard until the
    // middle of the release: the voice's last ramp ends with its block.
    constexpr int kNoteOn = 0;
    constexpr int kBend = 3232;
    constexpr int kNoteOff = 6432;
    constexpr int kFrames = kNoteOff + 1024;
    const auto play = [](unsigned block) {
        FlatRig rig({.frames = 3000, .signal = Sine(12000, 37.3), .loop = {500, 2000}},
                    [](Cell& c) {
                        c.FineTune = 30;
                        c.EG1Release = 0.05;
                        c.LFO1Controller = lfo1_ctrl_internal;
                        c.LFO1Frequency = 7;
                        c.LFO1InternalDepth = 500;
                        c.VCFEnabled = true;
                        c.VCFCutoff = 70;
                        c.VCFResonance = 40;
                    });
        return RenderInBlocks(rig, kFrames, block, [&](int start, int end) {
            if (start <= kNoteOn && kNoteOn < end) rig.NoteOn(60, 127, kNoteOn - start);
            if (start <= kBend && kBend < end) rig.Bend(4096, kBend - start);
            if (start <= kNoteOff && kNoteOff < end) rig.NoteOff(60, kNoteOff - start);
        });
    };
    // In blocks of 32 every step lies in one block; in the others the blocks cut the steps.
    const std::vector<float> whole = play(32);
    for (const unsigned block : {1, 3, 31, 33, 64, 100, 256}) {
        const std::vector<float> heard = play(block);
        ASSERT_EQ(heard.size(), whole.size());
        double largest = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            largest = std::max(largest, std::abs(double{heard[i]} - whole[i]));
        }
        // Only the rounding of gains and positions may differ.
        EXPECT_LT(largest, 1e-6) << "blocks of " << block;
    }
}

TEST(Voice, NextNoteHearsNothingOfAStepRenderedAheadForTheVoiceBefore) {
    // In blocks of 100 a block's last step is rendered whole, and its rest played with the next
    // block. A muted channel ends a released note at once, that rest unplayed, and the engine's
    // only voice then plays the next note.
    constexpr unsigned kBlock = 100;
    const auto nextNote = [](bool afterAnother) {
        FlatRig rig(kSteady, {}, {.fragment = kBlock});
        rig.engine().SetMaxVoices(1);
        if (afterAnother) {
            rig.NoteOn(60);
            rig.Render(kBlock, kBlock);
            rig.channel.SetMute(1);
            rig.NoteOff(60);
            rig.Render(kBlock, kBlock);
            rig.channel.SetMute(0);
        }
        rig.NoteOn(60);
        return rig.Render(2 * kBlock, kBlock).left;
    };
    const std::vector<float> alone = nextNote(false);
    EXPECT_NEAR(alone.back(), kSteadyLevel, 1e-6);
    EXPECT_EQ(nextNote(true), alone);
}

TEST(Voice, KeyChangesWithinAStepActAsIfTheyCameWhenTheNextBegins) {
    // The note starts at frame 1000, so in blocks of 1 its steps begin at 1000 + 32 k: at 19976
    // and at 20008.
    constexpr int kNoteOn = 1000;
    constexpr int kNextStep = 20008;
    constexpr int kFrames = kNextStep + 8000;
    constexpr int kPedal = 64;
    enum Change { kKeyUp, kPedalDown, kPedalUp };
    struct Timed {
        int frame;
        Change change;
    };
    // Blocks of 1 have no step start between the changes and the next step.
    const struct {
        const char* what;
        std::vector<Timed> withinTheStep;
    } kCases[] = {
        {"a release", {{19977, kKeyUp}}},
        {"a release that the pedal holds", {{19977, kKeyUp}, {19980, kPedalDown}}},
        {"a release held and let go", {{19977, kKeyUp}, {19989, kPedalDown}, {20001, kPedalUp}}},
    };
    const auto play = [](const auto& blockAt, const std::vector<Timed>& changes) {
        FlatRig rig(kSteady, [](Cell& c) { c.EG1Release = 0.1; });
        auto next = changes.begin();
        return RenderInBlocksOf(rig, kFrames, blockAt, [&](int start, int end) {
            if (start <= kNoteOn && kNoteOn < end) rig.NoteOn(60, 127, kNoteOn - start);
            for (; next != changes.end() && next->frame < end; ++next) {
                const int at = next->frame - start;
                if (next->change == kKeyUp) rig.NoteOff(60, at);
                if (next->change == kPedalDown) rig.Control(kPedal, 127, at);
                if (next->change == kPedalUp) rig.Control(kPedal, 0, at);
            }
        });
    };
    // Also where the step that takes them begins within a block of many steps.
    constexpr int kWholeFrom = kNextStep - 6;
    const std::function<unsigned(int)> kBlocks[] = {
        [](int) { return 1u; },
        [](int start) { return start < kWholeFrom ? 1u : 256u; },
    };
    for (const auto& c : kCases) {
        std::vector<Timed> atTheNextStep = c.withinTheStep;
        for (Timed& timed : atTheNextStep) timed.frame = kNextStep;
        for (const auto& blocks : kBlocks) {
            const char* const which = blocks(kWholeFrom) == 1 ? "1" : "1, then of 256";
            const std::vector<float> heard = play(blocks, c.withinTheStep);
            EXPECT_EQ(heard, play(blocks, atTheNextStep)) << c.what << ", blocks of " << which;
            // The note was heard until the next step began, whatever followed.
            EXPECT_NE(heard[kNextStep - 1], 0) << c.what << ", blocks of " << which;
        }
    }
}

TEST(Voice, ReleaseTriggerFallsWithTheTimeTheKeyWasHeld) {
    const struct {
        uint8_t decay;
        double gain;
    } kCases[] = {{3, 1 - 0.01053 * 32 * 0.5}, {8, 1 - 0.01053 * 0.5}, {0, 0}, {200, 1}};
    for (const auto& c : kCases) {
        EngineRig rig;
        GigBuilder gig;
        gig.AddInstrument()
            .AddRegion(0, 127)
            .Dimension(dimension_releasetrigger, 2)
            .Samples(
                {gig.AddSample({.signal = Constant(0), .loop = {0, 900}}), gig.AddSample(kSteady)})
            .Edit([&](Cell& cell) {
                cell.EG1Decay1 = 0;
                cell.ReleaseTriggerDecay = c.decay;
            });
        rig.Load(gig);
        rig.NoteOn(60, 127, 10);
        rig.Render(22050 - 20);
        rig.NoteOff(60, 30);
        EXPECT_NEAR(rig.Render().left.back(), kSteadyLevel * c.gain, 1e-6) << +c.decay;
        EXPECT_EQ(rig.Voices(), c.gain > 0 ? 2 : 1);
    }
}

TEST(Voice, AmplitudeLfoTakesItsDepthFromItsSource) {
    // The wheel stands at a half of its range and the breath controller at the top.
    constexpr double kWheel = 64.0 / 127;
    constexpr double kDepths[] = {0.25, 0.5 * kWheel, 0.5, 0.25 + 0.5 * kWheel, 0.75, 0};
    for (int source = 0; source < 6; ++source) {
        const bool flip = source == 4;
        FlatRig rig(kSteady, [&](Cell& c) {
            c.LFO1Controller = static_cast<lfo1_ctrl_t>(source);
            c.LFO1Frequency = 50;
            c.LFO1InternalDepth = 300;
            c.LFO1ControlDepth = 600;
            c.LFO1FlipPhase = flip;
        });
        rig.Control(1, 64);
        rig.NoteOn(60);
        rig.Control(2, 127, 1);
        const Recording out = rig.Render(1024);
        for (int step = 1; step <= 32; ++step) {
            const double lfo = kDepths[source] * Triangle(step * 50 / kStepRate + (flip ? 0.5 : 0));
            ASSERT_NEAR(out.left[step * kStep - 1], kSteadyLevel * (1 - lfo), 1e-6) << source;
        }
    }
}

TEST(Voice, PitchLfoAndEnvelopeMultiplyThePitch) {
    for (const int16_t depth : {300, -300}) {
        FlatRig rig(kRamp, [&](Cell& c) {
            c.LFO3Controller = lfo3_ctrl_internal_aftertouch;
            c.LFO3Frequency = 40;
            c.LFO3InternalDepth = depth;
            c.LFO3ControlDepth = 127;
            c.EG3Depth = 700;
            c.EG3Attack = 20.5 / kStepRate;
        });
        rig.Control(kAftertouch, 50);
        rig.NoteOn(65);
        const std::vector<double> pitches = rig.Pitches(40);
        for (int step = 1; step <= 40; ++step) {
            const double lfo = (depth + 50) * (2 * Triangle(0.25 + step * 40 / kStepRate) - 1);
            const double envelope = std::lerp(Ratio(700), 1.0, std::min(step / 20.0, 1.0));
            ASSERT_NEAR(pitches[step - 1], Ratio(500 + lfo) * envelope, 1e-4) << step;
        }
    }
}

TEST(Voice, InterruptedGlideHandsItsPitchToTheNext) {
    FlatRig rig(kRamp);
    for (const int controller : {gig::midi::kMonoModeOn, gig::midi::kPortamento}) {
        rig.Control(controller, 127);
    }
    rig.NoteOn(48);
    rig.Render();
    rig.NoteOn(60);
    rig.Render(16384);  // Of a glide of one second.
    const double reached = std::lerp(0.5, 1.0, 16384 / kStep / kStepRate);

    rig.NoteOn(72);
    rig.Render();  // The old voice fades out.
    EXPECT_NEAR(rig.Pitches(1)[0], std::lerp(reached, 2.0, 9 / kStepRate), 1e-4);
}

TEST(Voice, FilterFollowsKeyControllersEnvelopeAndLfo) {
    using Curve = std::function<double(int step)>;
    const auto fixed = [](double value) -> Curve { return [=](int) { return value; }; };
    const auto jump = [](double from, double to) -> Curve {
        return [=](int step) { return step < 4 ? from : to; };
    };
    // The cutoff is given before the flat envelope. Controllers 2 and 80 jump from 30 to 110.
    const struct {
        const char* what;
        CellEdit edit;
        Curve cutoff, resonance;
    } kCases[] = {
        {"fixed", [](Cell&) {}, fixed(50), fixed(70)},
        {"key tracking",
         [](Cell& c) {
             c.VCFKeyboardTracking = true;
             c.VCFKeyboardTrackingBreakpoint = 48;
         },
         fixed(100), fixed(70)},
        {"key tracking at its limit", [](Cell& c) { c.VCFKeyboardTracking = true; }, fixed(127),
         fixed(70)},
        {"controllers",
         [](Cell& c) {
             c.SetVCFCutoffController(vcf_cutoff_ctrl_breath);
             c.VCFResonanceController = vcf_res_ctrl_generalpurpose5;
         },
         jump(30, 110), jump(30, 110)},
        {"inverted controller with a floor",
         [](Cell& c) {
             c.SetVCFCutoffController(vcf_cutoff_ctrl_breath);
             c.VCFCutoffControllerInvert = true;
             c.SetVCFVelocityScale(40);
         },
         jump(97, 40), fixed(70)},
        {"envelope",
         [](Cell& c) {
             c.EG2PreAttack = 400;
             c.EG2Attack = 0.05;
             c.EG2Controller = kByVelocity;
             c.EG2ControllerAttackInfluence = 1;  // 0.148 s: 133 steps.
         },
         [](int step) { return 50 * (0.4 + 0.6 * 0.896 * (step + 1) / 133) / kFlatEnvelope; },
         fixed(70)},
        {"LFO",
         [](Cell& c) {
             c.LFO2InternalDepth = 1200;
             c.LFO2Frequency = 20;
         },
         [](int step) { return 50 * Triangle(0.5 + (step + 1) * 20 / kStepRate); }, fixed(70)},
    };

    const Wave wave{.signal = Values({9000, 100, -7000, 200, 3000, -12000, 40, 5000, 0, -900}, 2),
                    .channels = 2};
    for (const auto& c : kCases) {
        FlatRig rig(wave, [&](Cell& cell) {
            cell.VCFEnabled = true;
            cell.VCFCutoff = 50;
            cell.VCFResonance = 70;
            c.edit(cell);
        });
        for (const int controller : {2, 80}) rig.Control(controller, 30);
        rig.NoteOn(60);
        for (const int controller : {2, 80}) rig.Control(controller, 110, 4 * kStep + 1);
        const Recording out = rig.Render(512);

        PlainLowpass left, right;
        for (int i = 0; i < 512; ++i) {
            const FilterDesign design(static_cast<float>(c.cutoff(i / kStep) * kFlatEnvelope),
                                      static_cast<float>(c.resonance(i / kStep)));
            left.Tune(design);
            right.Tune(design);
            const double level = kWordLevel * kFlatEnvelope;
            ASSERT_NEAR(out.left[i], left.Apply(wave.At(i, 0)) * level, 1e-5) << c.what;
            ASSERT_NEAR(out.right[i], right.Apply(wave.At(i, 1)) * level, 1e-5) << c.what;
        }
    }
}

TEST(Voice, EndOfTheCutoffEnvelopeEndsOnlyAFilteredVoice) {
    for (const bool filtered : {false, true}) {
        FlatRig rig(kSteady, [&](Cell& c) {
            c.VCFEnabled = filtered;
            c.EG2InfiniteSustain = false;
        });
        rig.NoteOn(60);
        rig.Render(4410);
        EXPECT_EQ(rig.Voices(), filtered ? 0 : 1);
    }
}

TEST(Voice, LoopEndingJustBeforeTheCachesEndIsNeverOverrun) {
    // The voice leaves RAM two frames before the end of the 32768 cached frames, and a loop that
    // ends after that point is left to the stream.
    const Wave wave{.frames = 40000, .loop = {20000, 32768 - 1 - 20000}};
    FlatRig rig(wave);
    rig.NoteOn(60);
    const Recording out = rig.Render(45000);
    for (uint32_t i = 0; i < 45000; ++i) {
        const uint32_t frame = i < 20000 ? i : 20000 + (i - 20000) % wave.loop.length;
        ASSERT_NEAR(out.left[i], wave.At(frame) * kWordLevel * kFlatEnvelope, 1e-6) << i;
    }
}

/// A loop that ends on the sample's last frame, held from a note-on off the block grid for dozens
/// of passes. What is read behind the loop's end is its start, on every pass; after the last of its
/// cycles the sample ends in silence.
struct LoopToTheEnd {
    int channels;
    int bits;
    bool streamed;
    uint32_t sampleRate;
    unsigned deviceRate;
    unsigned block;
    uint32_t cycles;  ///< 0 is endless.

    /// Of a short sample the whole or, when counted, the end; of one that plays from the disk even
    /// where the largest blocks cache more, the end. No frame is near silence, so that each read of
    /// it shows.
    Wave Played() const {
        const uint32_t frames = streamed ? 80'000 : 1000;
        const uint32_t start = streamed ? 79'500 : cycles ? 250 : 0;
        const Signal fingerprint = Fingerprint(bits);
        const int32_t halfScale = 1 << (bits - 2);
        return {.frames = frames,
                .signal = [=](uint32_t frame,
                              int channel) { return halfScale + fingerprint(frame, channel) / 2; },
                .channels = channels,
                .bits = bits,
                .rate = sampleRate,
                .loop = {start, frames - start, LoopKind::Forward, cycles}};
    }
};

void PrintTo(const LoopToTheEnd& c, std::ostream* out) {
    *out << (c.channels == 2 ? "stereo " : "mono ") << c.bits << " bits "
         << (c.streamed ? "streamed" : "in RAM") << ", " << c.sampleRate << " on " << c.deviceRate
         << ", block " << c.block << ", cycles " << c.cycles;
}

/// Every format, storage, pair of rates and size of block; endless or counted loops alternate with
/// the formats, so that each of the others meets both.
std::vector<LoopToTheEnd> AllLoopsToTheEnd() {
    std::vector<LoopToTheEnd> cases;
    for (const int channels : {1, 2}) {
        for (const int bits : {16, 24}) {
            const uint32_t cycles = (channels == 2) != (bits == 24) ? 3 : 0;
            for (const bool streamed : {false, true}) {
                for (const uint32_t sampleRate : {44100u, 48000u}) {
                    for (const unsigned deviceRate : {44100u, 48000u}) {
                        for (const unsigned block : {1u, 256u, 4096u}) {
                            cases.push_back(
                                {channels, bits, streamed, sampleRate, deviceRate, block, cycles});
                        }
                    }
                }
            }
        }
    }
    return cases;
}

using LoopsToTheEnd = testing::TestWithParam<LoopToTheEnd>;

TEST_P(LoopsToTheEnd, GoOnFromTheLoopStartAndNeverReadTheSilenceBehind) {
    const LoopToTheEnd& c = GetParam();
    const Wave wave = c.Played();
    FlatRig rig(wave, {}, {.fragment = c.block, .rate = c.deviceRate});
    constexpr unsigned kNoteFrame = 777;
    const unsigned before = kNoteFrame / c.block * c.block;
    rig.Render(before);
    rig.NoteOn(60, 127, static_cast<int>(kNoteFrame - before));

    const unsigned delay = kNoteFrame - before;
    // At least 40 passes of an endless loop.
    const unsigned frames = c.streamed ? c.deviceRate * 5 / 2 : c.deviceRate;
    Recording heard = rig.Render(delay + frames);
    for (const std::vector<float>* side : {&heard.left, &heard.right}) {
        ASSERT_THAT(std::vector<float>(side->begin(), side->begin() + delay), testing::Each(0));
    }
    heard.left.erase(heard.left.begin(), heard.left.begin() + delay);
    heard.right.erase(heard.right.begin(), heard.right.begin() + delay);
    EXPECT_TRUE(ExpectedNote::Flat(wave, 60, 0, c.deviceRate).Matches(heard));
    EXPECT_EQ(rig.Voices(), c.cycles == 0 ? 1 : 0);
    EXPECT_EQ(rig.engine().DiskStreamCountMax(), c.streamed ? 1 : 0);

    rig.NoteOff(60);
    EXPECT_TRUE(rig.RenderUntilSilent());
    EXPECT_EQ(rig.engine().DiskStreamCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(, LoopsToTheEnd, testing::ValuesIn(AllLoopsToTheEnd()));

TEST(Voice, RefusedStreamStartsNoVoice) {
    FlatRig rig({.frames = 40000});
    rig.engine().SetMaxDiskStreams(0);
    testing::internal::CaptureStdout();
    rig.NoteOn(60);
    const Recording out = rig.Render();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Disk stream order failed!\n"));
    EXPECT_THAT(out.left, testing::Each(0));
    EXPECT_EQ(rig.Voices(), 0);
}

TEST(Voice, EndsWhenItsStreamIsNotThereInTime) {
    FlatRig rig({.frames = 40000, .loop = {100, 39000}});
    rig.engine().SetMaxDiskStreams(1);
    rig.NoteOn(60);
    rig.Render(32768);  // It has picked up the only stream, which leaves room for an order.

    testing::internal::CaptureStdout();
    rig.NoteOn(72);
    rig.Render();
    EXPECT_EQ(rig.Voices(), 2);
    rig.Render(16384);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Disk stream not available in time!\n");
    EXPECT_EQ(rig.Voices(), 1);
}

TEST(Voice, SaysOnceThatItsStreamRanDryAndPlaysOnWhenTheDiskCatchesUp) {
    // More than a stream's ring and the cache hold together, so the ring must be refilled while
    // the note plays; the disk is held off until long after both are played.
    const Wave wave{.frames = 800'000, .signal = Constant(16384)};
    constexpr size_t kPastWhatIsHeld = 620'000;
    for (const bool diskAsleep : {false, true}) {
        SCOPED_TRACE(diskAsleep);
        FlatRig rig(wave);
        rig.NoteOn(60);
        rig.Render();
        testing::internal::CaptureStdout();
        const Recording held = rig.Render(kPastWhatIsHeld, 0, diskAsleep ? kPastWhatIsHeld : 0);
        const Recording woken = rig.Render(44'100);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  diskAsleep ? "Disk stream ran dry!\n" : "");
        EXPECT_NEAR(held.left.back(), diskAsleep ? 0 : kSteadyLevel, 1e-6);
        EXPECT_NEAR(woken.left.back(), kSteadyLevel, 1e-6);
    }
}

TEST(Voice, VelocityZeroAndUnknownFormatsStartNoVoice) {
    const struct {
        int velocity, channels, bits;
    } kCases[] = {{0, 1, 16}, {127, 1, 8}, {127, 3, 16}};
    for (const auto& c : kCases) {
        FlatRig rig({.signal = Constant(100), .channels = c.channels, .bits = c.bits});
        rig.channel.SendNoteOn(60, c.velocity, 0);
        EXPECT_THAT(rig.Render().left, testing::Each(0));
        EXPECT_EQ(rig.Voices(), 0);
    }
}

TEST(Voice, UnplayableLoopCountsAsNone) {
    for (const uint32_t frames : {1000, 40000}) {
        for (const uint32_t length : {0u, 0xffffffffu}) {
            FlatRig rig({.frames = frames, .signal = Constant(16384), .loop = {100, 1}},
                        [&](Cell& c) { c.SampleLoops[0].LoopLength = length; });
            rig.NoteOn(60);
            const Recording out = rig.Render(frames + 512);
            EXPECT_NEAR(out.left[frames - 1], kSteadyLevel, 1e-6);
            EXPECT_EQ(out.left[frames], 0);
            EXPECT_EQ(rig.Voices(), 0);
        }
    }
}

/// Picks among the extremes that a file can hold.
class Extremes {
public:
    template <class T>
    T Of(std::initializer_list<T> values) {
        return values.begin()[Below(static_cast<int>(values.size()))];
    }
    int Below(int limit) { return static_cast<int>(random() % limit); }

    void Fill(Cell& c) {
        for (double* value : {&c.EG1Attack, &c.EG1Decay1, &c.EG1Decay2, &c.EG1Release, &c.EG2Attack,
                              &c.EG2Decay1, &c.EG2Decay2, &c.EG2Release, &c.EG3Attack,
                              &c.LFO1Frequency, &c.LFO2Frequency, &c.LFO3Frequency}) {
            *value = Of({0.0, 0.001, 0.1, 689.0, 1.6e8});
        }
        for (uint16_t* value : {&c.EG1PreAttack, &c.EG1Sustain, &c.EG2PreAttack, &c.EG2Sustain,
                                &c.LFO1InternalDepth, &c.LFO1ControlDepth, &c.LFO2InternalDepth,
                                &c.LFO2ControlDepth, &c.SampleStartOffset}) {
            *value = Of({0, 0, 1015, 65535});
        }
        for (int16_t* value : {&c.FineTune, &c.LFO3InternalDepth, &c.LFO3ControlDepth}) {
            *value = Of({0, 0, -32768, 32767});
        }
        for (uint8_t* value : {&c.Crossfade.in_start, &c.Crossfade.in_end, &c.Crossfade.out_start,
                               &c.Crossfade.out_end, &c.AttenuationControllerThreshold}) {
            *value = Of({0, 60, 255});
        }
        for (bool* value : {&c.EG1Hold, &c.EG1InfiniteSustain, &c.EG2InfiniteSustain, &c.VCFEnabled,
                            &c.VCFKeyboardTracking, &c.InvertAttenuationController}) {
            *value = Below(2);
        }
        c.UnityNote = Of({0, 60, 255});
        c.EG3Depth = Of({-1200, 1200});
        c.Pan = Of({-64, 63});
        c.SetGain(Of({0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}));
        c.AttenuationController = Of({{}, kByWheel, kByVelocity});
        c.LFO1Controller = lfo1_ctrl_internal_modwheel;
        c.LFO2Controller = lfo2_ctrl_internal_modwheel;
        c.VCFType = static_cast<vcf_type_t>(Of({0, 1, 2, 3, 255}));
        c.VCFCutoff = c.VCFResonance = Of({0, 127});
        c.SetVCFCutoffController(Of({vcf_cutoff_ctrl_none, vcf_cutoff_ctrl_modwheel}));
        c.SampleLoops[0].LoopStart = Of({0u, 299u, 33000u, 0xfffffff0u});
        c.SampleLoops[0].LoopLength = Of({0u, 1u, 7u, 40000u, 0xffffffffu});
    }

private:
    std::minstd_rand random;
};

TEST(Voice, NoFileValueOrMidiDataBreaksIt) {
    Extremes pick;
    for (const unsigned fragment : {33, 4096}) {
        GigBuilder gig;
        std::vector<SampleId> samples;
        for (const uint32_t frames : {1, 300, 32769}) {
            for (const uint32_t rate : {0u, 44100u, 0xffffffffu}) {
                samples.push_back(gig.AddSample({.frames = frames,
                                                 .channels = pick.Of({1, 2}),
                                                 .bits = pick.Of({16, 24}),
                                                 .rate = rate,
                                                 .loop = {0, 1}}));
            }
        }
        InstrumentPlan& instrument = gig.AddInstrument();
        for (int key = 0; key < 128; ++key) {
            instrument.AddRegion(key, key, samples[key % samples.size()]).Edit([&](Cell& cell) {
                pick.Fill(cell);
            });
        }

        EngineRig rig({.fragment = fragment});
        rig.Load(gig);
        bool sounded = false;
        for (int cycle = 0; cycle < 256; ++cycle) {
            const int frames = pick.Of<int>({1, 33, 33, static_cast<int>(fragment)});
            const int frame = pick.Below(frames);
            rig.NoteOn(cycle % 128, pick.Of({1, 64, 127, 127}), frame);
            rig.Control(pick.Of({1, 1, 5, 7, 10, 65, kAftertouch}), pick.Of({0, 127}), frame);
            rig.Bend(pick.Of({-8192, 8191}), frame);
            rig.NoteOff((cycle + 128 - 8) % 128, frame);
            if (cycle % 24 == 0) rig.Control(kAllSoundOff, 0, frame);

            const Recording out = rig.Render(frames);
            for (int i = 0; i < frames; ++i) {
                ASSERT_TRUE(std::isfinite(out.left[i] + out.right[i])) << "cycle " << cycle;
                sounded |= out.left[i] != 0;
            }
        }
        EXPECT_TRUE(sounded);
    }
}

}  // namespace
}  // namespace Varnox::test
