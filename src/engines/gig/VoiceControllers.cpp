// How a voice follows its channel's controllers and its key's releases.

#include <algorithm>

#include "common/RTMath.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/Voice.h"

namespace Varnox::gig {
namespace {

using Source = ::gig::leverage_ctrl_t;

/// A full bend is a whole tone, whatever range the instrument asks for.
constexpr double kCentsPerBendStep = 200.0 / 8192;

/// The trapezoid that rises over the fade-in and falls over the fade-out.
int CrossfadeShape(const ::gig::crossfade_t& fade, int value) {
    // The upper bounds are tested first, so a fade-in whose start and end coincide is a plain step
    // and does not reach the division.
    if (value < fade.in_end) {
        if (value <= fade.in_start) return 0;
        // Strictly between the two ends here, so the divisor is above 0. The division rounds down:
        // a fade-in from 20 to 40 gives 10 * 127 / 20 = 63 at value 30.
        return (value - fade.in_start) * kMaxMidiValue / (fade.in_end - fade.in_start);
    }
    if (value <= fade.out_start) return kMaxMidiValue;
    if (value >= fade.out_end) return 0;
    return (fade.out_end - value) * kMaxMidiValue / (fade.out_end - fade.out_start);
}

}  // namespace

std::uint8_t Voice::ControllerValue(std::uint32_t controller) const {
    // A number beyond the table reads as 0, like a controller that was not moved.
    return controller < midi::kControllerCount ? engine_channel->controller_values[controller] : 0;
}

std::uint8_t Voice::ControllerValue(const Source& source, std::uint8_t velocity) const {
    switch (source.type) {
        // Aftertouch is kept in the same table as the controllers, under a number of its own.
        case Source::type_channelaftertouch: return ControllerValue(midi::kAftertouch);
        case Source::type_controlchange: return ControllerValue(source.controller_number);
        case Source::type_velocity: return velocity;
        default: return 0;
    }
}

int Voice::CrossfadeAttenuation(std::uint8_t value) const {
    const ::gig::DimensionRegion& d = *dim_region;
    // The threshold is a floor under the raw value, applied before the shape and the inversion.
    // The upper limit keeps the result within the range that the shape works in.
    int level = std::min(std::max(value, d.AttenuationControllerThreshold), kMaxMidiValue);
    // An `out_end` of 0 means that no crossfade is set. Without this test an all-zero fade would
    // turn every level above 0 into 0.
    if (d.Crossfade.out_end != 0) level = CrossfadeShape(d.Crossfade, level);
    return midi::InvertIf(d.InvertAttenuationController, level);
}

float Voice::CrossfadeGain(std::uint8_t value) const {
    return Engine::CrossfadeCurve[CrossfadeAttenuation(value)];
}

float Voice::ScaledCutoff(int cutoff) const {
    return std::min<float>(cutoff_factor * static_cast<float>(cutoff), kMaxMidiValue);
}

float Voice::ControlledCutoff(std::uint8_t value) const {
    const int cutoff = midi::InvertIf(dim_region->VCFCutoffControllerInvert, value);
    // The velocity scale is a floor, applied after the inversion: with a scale of 40, a controller
    // at 10 that is not inverted counts as 40 before the factor.
    return ScaledCutoff(std::max<int>(cutoff, dim_region->VCFVelocityScale));
}

float Voice::BendRatio(int bend) {
    // A bend of 4096 is 100 cents, a semitone up; 0 gives a ratio of 1.
    return static_cast<float>(RTMath::CentsToFreqRatio(bend * kCentsPerBendStep));
}

/// The events before `end`: one on a step's first frame belongs to that step, whichever block the
/// step before it began in.
void Voice::processCCEvents(EventCursor& cursor, unsigned end) {
    // The caller's cursor moves along and stops at the first later event, where the next call
    // resumes. With an `end` of 32, an event at 31 is taken and one at 32 waits.
    for (; cursor && cursor->FragmentPos() < end; ++cursor) {
        if (cursor->type == Event::evt_control_change &&
            cursor->controller != midi::kNoController) {
            processControlChange(cursor->controller, cursor->controller_value);
        } else if (cursor->type == Event::evt_pitchbend) {
            processPitchEvent(cursor->pitch);
        }
    }
}

/// The events before `end`, as above.
void Voice::processTransitionEvents(EventCursor& cursor, unsigned end) {
    for (; cursor && cursor->FragmentPos() < end; ++cursor) {
        if (cursor->type == Event::evt_release) processTransition(EGADSR::eg_event_release);
        if (cursor->type == Event::evt_cancel_release) {
            processTransition(EGADSR::eg_event_cancel_release);
        }
    }
}

void Voice::processTransition(EGADSR::event_t event) {
    // In steps per second, because the envelopes advance once per step and not per frame.
    eg1.update(event, step_rate);
    eg2.update(event, step_rate);
}

void Voice::processControlChange(std::uint8_t controller, std::uint8_t value) {
    // Separate tests, since one controller may drive several of these at once.
    if (controller == cutoff_source.controller) processCutoffEvent(value);
    if (controller == resonance_source.controller) processResonanceEvent(value);
    if (controller == lfo1.DepthController) lfo1.update(value);
    if (controller == lfo2.DepthController) lfo2.update(value);
    if (controller == lfo3.DepthController) lfo3.update(value);

    const Source& crossfade = dim_region->AttenuationController;
    if (crossfade.type == Source::type_controlchange && controller == crossfade.controller_number) {
        crossfade_smoother.update(CrossfadeGain(value));
    }

    if (controller == midi::kResetAllControllers) processPitchEvent(0);
    if (controller == midi::kVolume) {
        volume_smoother.update(Engine::VolumeCurve[value]);
    } else if (controller == midi::kPan) {
        // The mirrored index makes both sides read the same entry at the centre. Value 0 reads
        // entry `2 * kCentre` for the left.
        pan_left_smoother.update(Engine::PanCurve[2 * midi::kCentre - value]);
        pan_right_smoother.update(Engine::PanCurve[value]);
    }
}

void Voice::processCutoffEvent(std::uint8_t value) {
    if (value == cutoff_source.last_value) return;
    cutoff_source.last_value = value;
    // Only the base value changes here; the next step multiplies it by `eg2` and, if on, `lfo2`.
    cutoff_source.current_value = ControlledCutoff(value);
}

void Voice::processResonanceEvent(std::uint8_t value) {
    resonance_source.current_value = resonance_source.last_value = value;
}

/// Heard from the next step on. The step under way keeps its pitch, which the synthesis may be
/// part of the way through.
void Voice::processPitchEvent(int bend) {
    pitch_bend = BendRatio(bend);
}

}  // namespace Varnox::gig
