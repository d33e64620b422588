/*
 * Checks the envelope generators and the volume smoother step by step against closed formulas for
 * their curves. An Envelope is triggered from a Shape, whose defaults give a level that stays at
 * 1.029, so each test names just the settings it is about. Step then alternates process and
 * advance, and Send delivers events between steps. Expected step counts come from a time
 * multiplied by the rate and cut to a whole number, so rounding matters in many of the numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engines/gig/EGADSR.h"
#include "engines/gig/EGDecay.h"
#include "engines/gig/SmoothVolume.h"

namespace Varnox::gig {
namespace {

// Steps per second, not frames: about 44100 frames divided into sub-fragments of 32.
constexpr unsigned kRate = 1378;
constexpr double kAsymptote = -0.031690140845070436;

struct Shape {
    // Levels are in thousandths: 500 here stands for 0.5, as it does in `sustain`.
    unsigned preAttack = 0;
    float attack = 0;
    bool hold = false;
    float decay1 = 0;
    double decay2 = 0;
    bool infiniteSustain = true;
    unsigned sustain = 1000;
    float release = 0.5f;
    float volume = 1;
    unsigned rate = kRate;
};

/// Steps an envelope as a voice does.
struct Envelope : EGADSR {
    explicit Envelope(const Shape& s) : rate(s.rate) {
        trigger(s.preAttack, s.attack, s.hold, s.decay1, s.decay2, s.infiniteSustain, s.sustain,
                s.release, s.volume, s.rate);
    }

    /// The level of the last step.
    float Step(int steps = 1) {
        float level = getLevel();
        for (int i = 0; i < steps; ++i) {
            // The level is taken before advancing, so the result belongs to the step just done,
            // even if advancing moves on to another stage.
            level = process();
            advance(rate);
        }
        return level;
    }

    void Send(event_t event) { update(event, rate); }

    unsigned rate;
};

TEST(EGADSR, AttackRisesInALineAndStopsShortOfFullLevel) {
    // An attack this short counts as none, and the envelope begins at its full level.
    EXPECT_FLOAT_EQ(Envelope({.attack = 0.0004f}).getLevel(), 1.029f);

    Envelope shortest({.attack = 0.01f});
    // By the measure of the 1 s attack below, 0.01 s would last 0.655 * 0.01 * 1378 = 9 steps. The
    // shortest attack takes 28, and half of them lead to half of 0.896.
    EXPECT_EQ(shortest.toStageEndLeft(), 28);
    EXPECT_NEAR(shortest.Step(14), 0.448, 1e-6);
    EXPECT_NEAR(shortest.Step(500), 0.896, 1e-6);

    Envelope raised({.preAttack = 500, .attack = 1});
    EXPECT_EQ(raised.toStageEndLeft(), 902);  // 0.655 s
    // The attack covers 0.896 of the way from the pre-attack level up to 1, here from 0.5 to
    // 0.948.
    EXPECT_NEAR(raised.Step(902), 0.5 + 0.5 * 0.896, 1e-4);
}

TEST(EGADSR, Decay1FallsToTheKneeAndThenExponentiallyToTheSustain) {
    for (const double volume : {1.0, 0.5}) {
        Envelope envelope({.decay1 = 1, .sustain = 100, .volume = static_cast<float>(volume)});
        const double slope = (0.1 * 1.347 - 1.361) / kRate;
        // The knee lies where level times volume is 0.25, so a quieter voice meets it at a higher
        // envelope level, and its line is steeper by the same factor. Volume 1 takes 875 steps to
        // 0.25, volume 0.5 takes 297 steps to 0.5.
        const int linearSteps = static_cast<int>((0.25 / volume - 1.029) / (slope / volume));
        const double knee = 1.029 + linearSteps * slope / volume;
        EXPECT_NEAR(envelope.Step(linearSteps), knee, 1e-4);
        ASSERT_EQ(envelope.getSegmentType(), EGADSR::segment_exp);

        const double target = kAsymptote / volume;
        // 355 is the factor 3.55 times the 100 steps made. The exponent does not depend on the
        // volume, unlike the target.
        EXPECT_NEAR(envelope.Step(100), target + (knee - target) * std::exp(355 * slope), 1e-4);
        const float sustained = envelope.Step(2000);
        EXPECT_NEAR(sustained, 0.1, 1e-3);
        // Compared exactly: a sustained level must not drift.
        EXPECT_EQ(envelope.Step(2000), sustained);
    }
}

TEST(EGADSR, Decay2EndsAHeldNote) {
    Envelope envelope({.decay2 = 1, .infiniteSustain = false});
    // Decay 2 falls by 1.03 in its time of 1378 steps, so half of them take off 0.515.
    EXPECT_NEAR(envelope.Step(689), 1.029 - 1.03 / 2, 1e-4);
    envelope.Step(685);  // 1375 steps lead from 1.029 down to 0.001.
    EXPECT_TRUE(envelope.active());
    envelope.Step();
    EXPECT_FALSE(envelope.active());
    EXPECT_EQ(envelope.getLevel(), 0);

    EXPECT_EQ(Envelope({.infiniteSustain = false}).toStageEndLeft(), 67);  // At least 0.05 s.
}

TEST(EGADSR, ReleaseFallsToTheKneeAndThenExponentiallyToTheEnd) {
    Envelope envelope({.release = 0.5f});
    envelope.Send(EGADSR::eg_event_release);
    const double slope = -1.365 / 689;
    // The release falls 1.365 in 0.5 s, or 689 steps, and 393 of those steps bring it from 1.029
    // to about 0.25.
    const double knee = 1.029 + 393 * slope;
    EXPECT_NEAR(envelope.Step(393), knee, 1e-4);

    const double fall = std::log((0.001 - kAsymptote) / (knee - kAsymptote));
    // The curve runs from the knee to 0.001, where the envelope ends. That gives 306 steps, so it
    // must be alive after 305 and over one step later.
    const int steps = static_cast<int>(fall / (3.55 * slope));
    EXPECT_NEAR(envelope.Step(steps - 1),
                kAsymptote + (knee - kAsymptote) * std::exp(3.55 * slope * (steps - 1)), 1e-5);
    EXPECT_TRUE(envelope.active());
    envelope.Step();
    EXPECT_FALSE(envelope.active());

    Envelope shortest({.release = 0.001f});  // Counts as 0.0025 s: three steps.
    shortest.Send(EGADSR::eg_event_release);
    EXPECT_NEAR(shortest.Step(), 1.029 - 1.365 / 3, 1e-6);
}

TEST(EGADSR, CancelledReleaseCarriesOnFromItsLevel) {
    // The line of the release lasts 393 steps, so 100 cancels within it and 450 within the
    // exponential part.
    for (const int releasedSteps : {100, 450}) {
        Envelope sustained({}), decaying({.decay2 = 1, .infiniteSustain = false});
        for (Envelope* envelope : {&sustained, &decaying}) {
            envelope->Send(EGADSR::eg_event_release);
            const float level = envelope->Step(releasedSteps);
            envelope->Send(EGADSR::eg_event_cancel_release);
            // An infinite sustain stays at the level reached, while decay 2 resumes its own slope
            // from there: 50 steps take off 0.037.
            const double fall = envelope == &decaying ? 1.03 * 50 / kRate : 0;
            EXPECT_NEAR(envelope->Step(50), level - fall, 1e-5);
        }
    }

    Envelope attacking({.attack = 1});
    const float level = attacking.Step(100);
    // Without a release before it, the event stops the attack and holds the level reached so far.
    attacking.Send(EGADSR::eg_event_cancel_release);
    EXPECT_EQ(attacking.Step(2000), level);
}

TEST(EGADSR, HoldLastsUntilItsEventWheneverThatComes) {
    Envelope holding({.hold = true, .decay1 = 0.1f, .sustain = 500});
    EXPECT_FLOAT_EQ(holding.Step(1000), 1.029f);
    holding.Send(EGADSR::eg_event_hold_end);
    EXPECT_NEAR(holding.Step(1000), 0.5, 0.006);

    Envelope attacking({.attack = 0.1f, .hold = true, .decay1 = 0.1f, .sustain = 500});
    // The hold ends before its stage has begun. The event must be remembered, or the envelope
    // would stay in the hold for good.
    attacking.Send(EGADSR::eg_event_hold_end);
    EXPECT_NEAR(attacking.Step(1000), 0.5, 0.006);
}

TEST(EGADSR, FadeOutIsShortAndFinal) {
    Envelope envelope({});
    envelope.enterFadeOutStage();
    // Neither event may lead out of a fade-out, or a voice being ended could come back to life.
    envelope.Send(EGADSR::eg_event_release);
    envelope.Send(EGADSR::eg_event_cancel_release);
    // The plain fade-out is over after three steps at a level of about 0.158, not at 0. The
    // variant to silence at the end of this test takes a fourth step to arrive there.
    EXPECT_NEAR(envelope.Step(3), 1.029 - 3 * 0.29025, 1e-4);
    EXPECT_FALSE(envelope.active());

    Envelope hurried({});
    hurried.enterFadeOutStage(2);
    EXPECT_NEAR(hurried.Step(), 1.029 / 2, 1e-6);
    hurried.enterFadeOutStage(0);
    EXPECT_FALSE(hurried.active());

    // The fall of at most 0.29025 a step in the fewest steps that arrive at 0: 1.029 / 4.
    Envelope silenced({});
    silenced.enterFadeOutToSilence();
    EXPECT_NEAR(silenced.Step(), 1.029 * 3 / 4, 1e-6);
    EXPECT_NEAR(silenced.Step(3), 0, 1e-6);
    EXPECT_FALSE(silenced.active());
}

TEST(EGADSR, AbsurdSettingsKeepTheLevelFinite) {
    // Zero, tiny, huge and infinite times invite divisions by zero and overflowing step counts,
    // and the levels used with them go beyond the full 1000. A level that is not finite would
    // spread into the audio output.
    constexpr float kTimes[] = {0, 0.001f, 1.7e8f, std::numeric_limits<float>::infinity()};
    for (const float attack : kTimes) {
        for (const float time : kTimes) {
            for (const unsigned level : {0, 1010, 1020, 65535}) {
                for (const float volume : {0.0004f, 1.0f}) {
                    for (const unsigned rate : {1u, kRate}) {
                        Envelope envelope(
                            {level, attack, false, time, time, false, level, time, volume, rate});
                        ASSERT_TRUE(std::isfinite(envelope.Step(50)));
                        envelope.Send(EGADSR::eg_event_release);
                        ASSERT_TRUE(std::isfinite(envelope.Step(50)));
                    }
                }
            }
        }
    }
}

TEST(EGDecay, MovesInALineToOne) {
    EGDecay envelope;
    envelope.trigger(2, 0.5f, 200);
    EXPECT_FLOAT_EQ(envelope.render(), 1.99f);
    envelope.increment(1);
    EXPECT_EQ(envelope.toEndLeft(), 99);
    // The way from 2 to 1 takes 0.5 * 200 = 100 steps of 0.01. One is done, so 49 more give 2 - 50
    // * 0.01 = 1.5. Asking far past the end gives the end level.
    EXPECT_FLOAT_EQ(envelope.level(49), 1.5f);
    EXPECT_NEAR(envelope.level(5000), 1, 1e-6);

    envelope.trigger(2, 0, kRate);
    EXPECT_FALSE(envelope.active());
}

/// Steps until the smoother stands exactly at `target`.
int StepsToReach(SmoothVolume& smoother, float target) {
    // Counts the render that hits the target as well. The comparison is exact, so the limit ends
    // the loop for a smoother that merely comes close.
    int steps = 1;
    while (smoother.render() != target && steps < 10'000) ++steps;
    return steps;
}

TEST(SmoothVolume, ApproachesExponentiallyAndArrivesInALine) {
    SmoothVolume smoother;
    smoother.trigger(0, kRate);
    smoother.update(1);
    EXPECT_NEAR(smoother.render(), 1 - std::exp(-44.0 / kRate), 1e-6);
    // The rise is exponential until 0.013 is missing and then goes on at 0.33 per second, about
    // 190 steps in all. The added 1 is the render made above. The fall below is slower and changes
    // to its line at 0.059, after which it is done in about 601 steps.
    EXPECT_NEAR(1 + StepsToReach(smoother, 1), (-std::log(0.013) / 44 + 0.013 / 0.33) * kRate, 2);

    smoother.update(0);
    EXPECT_NEAR(smoother.render(), std::exp(-11.0 / kRate), 1e-6);
    EXPECT_NEAR(1 + StepsToReach(smoother, 0), (-std::log(0.059) / 11 + 0.059 / 0.33) * kRate, 2);
    EXPECT_EQ(smoother.render(), 0);

    smoother.update(1);
    // Triggering discards the target set just before, so the smoother stands at its new level
    // without moving towards 1.
    smoother.trigger(0.5f, kRate);
    EXPECT_EQ(smoother.render(), 0.5f);
}

}  // namespace
}  // namespace Varnox::gig
