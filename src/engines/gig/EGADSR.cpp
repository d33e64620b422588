/*
 * Works out the envelope one stage at a time. `trigger` stores the note's parameters and computes
 * the release coefficients, then enters the attack. Each `enter...Stage` method derives a step
 * size and a step count from the current `Level` and passes them to `startLinear` or
 * `startExponential`. Where the count comes out as 0 or less, the falling stages move straight on,
 * so one call may pass through several stages. Later changes arrive through `update`, which picks
 * the next stage from the event and `StageNo`.
 */
#include "engines/gig/EGADSR.h"

#include <cmath>
#include <limits>

#include "engines/common/SaturatingCast.h"
#include "engines/gig/SubFragment.h"

namespace Varnox::gig {
namespace {

constexpr float kPermille = 0.001f;
constexpr float kSilence = 0.001f;
constexpr int kEndless = std::numeric_limits<int>::max();

// Seconds.
constexpr float kInstantAttackBelow = 0.0005f;
constexpr float kMinAttackTime = 0.032f;
constexpr float kMinDecay2Time = 0.05f;
constexpr float kMinReleaseTime = 0.0025f;
constexpr float kDefaultSampleRate = 44100;

// The shape. A slope is the change of level over the stage's nominal time.
constexpr float kInstantAttackLevel = 1.029f;
constexpr float kAttackShareOfTime = 0.655f;
constexpr float kAttackShareOfRise = 0.896f;
constexpr float kDecay1Slope = -1.361f;
constexpr float kDecay1SlopePerSustain = 1.347f;
constexpr double kDecay2Slope = -1.03;
constexpr float kReleaseSlope = -1.365f;

// Decay 1 and the release fall in a line to the knee, and from there along an exponential.
constexpr float kKnee = 0.25f;
constexpr float kExponentPerSlope = 3.55f;
// Equals `kKnee - 1 / kExponentPerSlope`, or 0.25 - 0.28169. At the knee the exponential therefore
// falls at 3.55 * 0.28169 = 1 times the linear slope, and the two pieces join without a kink.
constexpr double kAsymptote = -0.031690140845070436;

// The result may be 0 or negative, which the start methods report as a segment without steps.
int Steps(double count) {
    return SaturatingCast<int>(count);
}

/// For a count that is divided by.
int AtLeastOneStep(double count) {
    return std::max(Steps(count), 1);
}

}  // namespace

EGADSR::EGADSR() {
    // Gives `FadeStep` a nonzero value from the start, because the fade-out methods divide by it.
    CalculateFadeOutCoeff(kMinReleaseTime, kDefaultSampleRate);
}

void EGADSR::CalculateFadeOutCoeff(float fadeTime, float sampleRate) {
    FadeStep = -1 / (fadeTime * sampleRate / kSubFragmentFrames);
}

void EGADSR::trigger(unsigned preAttack, float attackTime, bool hold, float decay1Time,
                     double decay2Time, bool infiniteSustain, unsigned sustain, float releaseTime,
                     float volume, unsigned rate) {
    Sustain = kPermille * sustain;
    EndlessSustain = infiniteSustain;
    Hold = hold;
    D1Time = decay1Time;
    D2Time = static_cast<float>(decay2Time);
    // `Level` is relative to the volume, so slopes, knee and asymptote are all scaled by the
    // inverse. At volume 0.5 the knee lies at level 0.5 and each linear step is twice as large.
    VolumeInv = 1 / volume;
    ExpTarget = static_cast<float>(kAsymptote * VolumeInv);

    const float slope =
        kReleaseSlope / AtLeastOneStep(rate * std::max(kMinReleaseTime, releaseTime));
    RelLinStep = slope * VolumeInv;
    RelLinEnd = kKnee * VolumeInv;
    RelExpSlope = kExponentPerSlope * slope;
    RelExpFactor = std::exp(RelExpSlope);
    // With this offset each step multiplies the distance to `ExpTarget` by `RelExpFactor`.
    RelExpOffset = (1 - RelExpFactor) * ExpTarget;

    // Has to come last: an instant attack runs on into hold or decay within this call and reads
    // the fields set above.
    enterAttackStage(preAttack, attackTime, rate);
}

void EGADSR::update(event_t event, unsigned rate) {
    switch (event) {
        case eg_event_stage_end: return onStageEnd(rate);
        case eg_event_cancel_release: return onCancelRelease(rate);
        case eg_event_hold_end: return onHoldEnd(rate);
        case eg_event_release:
            // Relies on the order of `stage_t`: a release that has begun, a fade-out and an ended
            // envelope all ignore the event.
            if (StageNo < stage_release_part1) enterReleasePart1Stage();
            return;
    }
}

void EGADSR::onStageEnd(unsigned rate) {
    switch (StageNo) {
        case stage_attack: return leaveAttack(rate);
        case stage_attack_hold: return enterAttackHoldStage();
        case stage_decay1_part1: return enterDecay1Part2Stage(rate);
        // With a sustain level below silence the envelope ends here, even if the sustain is
        // endless.
        case stage_decay1_part2: return Level >= kSilence ? leaveDecay1(rate) : enterEndStage();
        case stage_sustain: return enterSustainStage();
        case stage_release_part1: return enterReleasePart2Stage();
        case stage_decay2:
        case stage_release_part2: return enterFadeOutStage();
        case stage_fadeout: return enterEndStage();
        case stage_end: return;
    }
}

void EGADSR::onCancelRelease(unsigned rate) {
    switch (StageNo) {
        case stage_attack: return enterSustainStage();
        case stage_attack_hold:
            return EndlessSustain ? enterSustainStage() : enterDecay1Part1Stage(rate);
        case stage_decay1_part2: return onStageEnd(rate);
        // The fall resumes from the level reached, without climbing back to the sustain level.
        case stage_decay1_part1:
        case stage_release_part1:
        case stage_release_part2: return leaveDecay1(rate);
        default: return;
    }
}

void EGADSR::onHoldEnd(unsigned rate) {
    // Cleared in every stage, so that an attack still under way goes on to decay 1 when it ends.
    Hold = false;
    if (StageNo == stage_attack_hold || StageNo == stage_decay2 || StageNo == stage_sustain) {
        enterDecay1Part1Stage(rate);
    }
}

void EGADSR::enterAttackStage(unsigned preAttack, float attackTime, unsigned rate) {
    if (attackTime < kInstantAttackBelow) {
        Level = kInstantAttackLevel;
        return leaveAttack(rate);
    }
    // The line stops short of level 1. A `preAttack` of 500 starts at 0.5 and rises by 0.5 * 0.896
    // to 0.948, in 65.5% of the attack time.
    const int steps =
        AtLeastOneStep(std::max(attackTime, kMinAttackTime) * rate * kAttackShareOfTime);
    Level = kPermille * preAttack;
    startLinear(stage_attack, (1 - Level) * kAttackShareOfRise / steps, steps);
}

void EGADSR::leaveAttack(unsigned rate) {
    Hold ? enterAttackHoldStage() : enterDecay1Part1Stage(rate);
}

void EGADSR::enterAttackHoldStage() {
    startLinear(stage_attack_hold, 0, kEndless);
}

void EGADSR::enterDecay1Part1Stage(unsigned rate) {
    const int nominalSteps = Steps(rate * D1Time);
    // Also keeps the division below from meeting a zero step count.
    if (nominalSteps <= 0 || Level <= Sustain) return leaveDecay1(rate);

    // Higher sustain levels give a gentler fall: -0.6875 over the nominal time at sustain 0.5, and
    // still -0.014 at sustain 1.
    D1Slope = (Sustain * kDecay1SlopePerSustain + kDecay1Slope) / nominalSteps;
    D1LinEnd = kKnee * VolumeInv;
    const float step = VolumeInv * D1Slope;
    // The line ends at the knee or at the sustain level, whichever is higher. From a level already
    // below that, the count is negative and part 2 takes over at once.
    const int steps = Steps((std::max(D1LinEnd, Sustain) - Level) / step);
    if (!startLinear(stage_decay1_part1, step, steps)) enterDecay1Part2Stage(rate);
}

void EGADSR::enterDecay1Part2Stage(unsigned rate) {
    if (Sustain >= D1LinEnd) return leaveDecay1(rate);

    // Changes the slope in place, so part 2 may be entered only once after part 1 has set it.
    D1Slope *= kExponentPerSlope;
    const float factor = std::exp(D1Slope);
    const int steps = Steps(std::log((Sustain - ExpTarget) / (Level - ExpTarget)) / D1Slope);
    if (!startExponential(stage_decay1_part2, factor, (1 - factor) * ExpTarget, steps)) {
        leaveDecay1(rate);
    }
}

void EGADSR::leaveDecay1(unsigned rate) {
    EndlessSustain ? enterSustainStage() : enterDecay2Stage(rate);
}

void EGADSR::enterDecay2Stage(unsigned rate) {
    D2Time = std::max(kMinDecay2Time, D2Time);
    const auto step =
        static_cast<float>(VolumeInv * (kDecay2Slope / AtLeastOneStep(rate * D2Time)));
    if (!startLinear(stage_decay2, step, Steps((kSilence - Level) / step))) enterEndStage();
}

void EGADSR::enterSustainStage() {
    startLinear(stage_sustain, 0, kEndless);
}

void EGADSR::enterReleasePart1Stage() {
    const int steps = Steps((RelLinEnd - Level) / RelLinStep);
    if (!startLinear(stage_release_part1, RelLinStep, steps)) enterReleasePart2Stage();
}

void EGADSR::enterReleasePart2Stage() {
    const double target = ExpTarget;
    // Solves the exponential for the step that reaches `kSilence`. At volume 1, from level 0.25
    // with `RelExpSlope` -0.0355, that is ln(0.03269 / 0.28169) / -0.0355, about 60.7 steps.
    const int steps = Steps(std::log((kSilence - target) / (Level - target)) / RelExpSlope);
    if (!startExponential(stage_release_part2, RelExpFactor, RelExpOffset, steps)) {
        enterFadeOutStage();
    }
}

void EGADSR::enterFadeOutStage() {
    enterFadeOutStage(kEndless);
}

void EGADSR::enterFadeOutStage(int maxSteps) {
    const int steps = Steps(Level / -FadeStep);
    // With `FadeStep` at -0.125, level 1 needs 8 steps; a limit of 4 makes the step -0.25. A limit
    // of 0 leaves no steps, and the envelope ends at once.
    const float step = steps > maxSteps ? -Level / std::max(maxSteps, 1) : FadeStep;
    if (!startLinear(stage_fadeout, step, std::min(steps, maxSteps))) enterEndStage();
}

void EGADSR::enterFadeOutToSilence() {
    // Rounding up keeps the slope within `FadeStep`: level 0.9 at -0.125 takes 8 steps of -0.1125
    // rather than 7.2.
    const int steps = AtLeastOneStep(std::ceil(Level / -FadeStep));
    if (!startLinear(stage_fadeout, -Level / static_cast<float>(steps), steps)) enterEndStage();
}

void EGADSR::enterEndStage() {
    StageNo = stage_end;
    SegmentType = segment_end;
    StepsToGo = 0;
    Level = 0;
}

// Overwrites the stage even when `steps` is not positive, so a caller that gets false has to enter
// another stage.
bool EGADSR::startLinear(stage_t stage, float step, int steps) {
    StageNo = stage;
    SegmentType = segment_lin;
    StepCoeff = step;
    StepsToGo = steps;
    return steps > 0;
}

bool EGADSR::startExponential(stage_t stage, float factor, float offset, int steps) {
    StageNo = stage;
    SegmentType = segment_exp;
    StepCoeff = factor;
    StepOffset = offset;
    StepsToGo = steps;
    return steps > 0;
}

}  // namespace Varnox::gig
