#pragma once

#include <algorithm>

namespace Varnox::gig {

/// The envelope of a voice's amplitude or filter cutoff. Each stage is a linear or an exponential
/// segment whose length is worked out on entry, so that a step costs one addition or one
/// multiply-add. Audio thread.
///
/// For each step a voice takes the level from `process`, and calls `advance` afterwards.
class EGADSR {
public:
    enum segment_t { segment_end, segment_lin, segment_exp };

    enum event_t {
        eg_event_stage_end,
        eg_event_release,
        eg_event_cancel_release,
        eg_event_hold_end,
    };

    EGADSR();

    /// Starts the envelope from any stage. `preAttack` and `sustain` are in permille, times in
    /// seconds, `rate` in steps per second. `volume`, above 0, is the voice's velocity attenuation:
    /// the falling stages keep their slope in absolute terms, so that soft notes end sooner.
    void trigger(unsigned preAttack, float attackTime, bool hold, float decay1Time,
                 double decay2Time, bool infiniteSustain, unsigned sustain, float releaseTime,
                 float volume, unsigned rate);

    void update(event_t event, unsigned rate);

    /// The short linear fall that ends a killed voice.
    void enterFadeOutStage();
    /// The same, made steeper if it would take more than `maxSteps`.
    void enterFadeOutStage(int maxSteps);
    /// The same fall at most, in whole steps that arrive at silence, for a fade-out that need not
    /// end within one fragment and so does not leave its last step to the fragment's end.
    void enterFadeOutToSilence();
    /// Sets how long the fade-out takes from level 1.
    void CalculateFadeOutCoeff(float fadeTime, float sampleRate);

    segment_t getSegmentType() const { return SegmentType; }
    bool active() const { return SegmentType != segment_end; }
    float getLevel() const { return Level; }
    int toStageEndLeft() const { return StepsToGo; }

    float processLin() { return Level += StepCoeff; }
    float processExp() { return Level = Level * StepCoeff + StepOffset; }
    void increment(int steps) { StepsToGo = std::max(StepsToGo - steps, 0); }

    /// Moves the level one step along the current segment and returns it.
    float process() {
        if (SegmentType == segment_lin) return processLin();
        return SegmentType == segment_exp ? processExp() : getLevel();
    }

    /// Counts one step, and enters the next stage after the last.
    void advance(unsigned rate) {
        increment(1);
        if (toStageEndLeft() == 0) update(eg_event_stage_end, rate);
    }

private:
    enum stage_t {
        stage_attack,
        stage_attack_hold,
        stage_decay1_part1,
        stage_decay1_part2,
        stage_decay2,
        stage_sustain,
        stage_release_part1,
        stage_release_part2,
        stage_fadeout,
        stage_end,
    };

    void onStageEnd(unsigned rate);
    void onCancelRelease(unsigned rate);
    void onHoldEnd(unsigned rate);

    void enterAttackStage(unsigned preAttack, float attackTime, unsigned rate);
    void enterAttackHoldStage();
    void enterDecay1Part1Stage(unsigned rate);
    void enterDecay1Part2Stage(unsigned rate);
    void enterDecay2Stage(unsigned rate);
    void enterSustainStage();
    void enterReleasePart1Stage();
    void enterReleasePart2Stage();
    void enterEndStage();
    void leaveAttack(unsigned rate);
    void leaveDecay1(unsigned rate);

    /// Both return whether the segment has any steps.
    bool startLinear(stage_t stage, float step, int steps);
    bool startExponential(stage_t stage, float factor, float offset, int steps);

    float Level = 0;
    float StepCoeff = 0;   ///< Added per step in a linear segment, the factor in an exponential.
    float StepOffset = 0;  ///< Added after the factor.
    int StepsToGo = 0;
    segment_t SegmentType = segment_end;
    stage_t StageNo = stage_end;

    bool Hold = false;
    bool EndlessSustain = false;
    float D1Time = 0;
    float D1LinEnd = 0;
    float D1Slope = 0;
    float D2Time = 0;
    float Sustain = 0;
    float RelLinStep = 0;
    float RelExpFactor = 0;
    float RelExpOffset = 0;
    float RelLinEnd = 0;
    float RelExpSlope = 0;
    float VolumeInv = 0;
    float ExpTarget = 0;  ///< Slightly below 0, so that the exponential segments do arrive.
    float FadeStep = 0;
};

}  // namespace Varnox::gig
