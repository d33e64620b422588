// Everything that depends only on the note-on is worked out here, once.

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Console.h"
#include "common/RTMath.h"
#include "common/global_private.h"
#include "engines/gig/DiskThread.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/Voice.h"

namespace Varnox::gig {
namespace {

constexpr double kMaxGainFactor = 65536;

/// The share of its level that a release-trigger voice loses for each second that the key was held,
/// at the slowest of the nine settings. Each faster one doubles it.
constexpr float kReleaseTriggerFall = 0.01053f;
constexpr int kSlowestReleaseTriggerDecay = 8;

/// The cache's frames behind the last position played from RAM: the one that the interpolation
/// reads, and one to spare for the rounding of positions within a run.
constexpr std::uint32_t kRamLookAheadFrames = 2;

/// The natural logarithm of a semitone's ratio: the cutoff doubles with each octave.
constexpr float kCutoffExponentPerKey = 0.057762265f;

/// How much one unit of an envelope's controller lengthens a stage, by the influence setting.
using TimeStretch = std::array<double, 4>;
constexpr TimeStretch kStageStretch = {0, 0.0155, 0.031, 0.062};
constexpr TimeStretch kAmplitudeAttackStretch = {0, 0.031, 0.124, 0.248};

double Stretched(double seconds, const TimeStretch& stretch, std::size_t influence, int value) {
    return seconds * (1 + stretch[std::min(influence, stretch.size() - 1)] * value);
}

/// Of the sample's words as the resampler reads them.
float FullScale(const ::gig::Sample& sample) {
    return sample.BitsPerSample == 16 ? 0x1p15f : 0x1p31f;
}

/// The first loop, unless it is one that cannot be played.
std::optional<Loop> PlayableLoop(const ::gig::DimensionRegion& region) {
    if (region.SampleLoopCount == 0) return std::nullopt;
    const std::uint32_t start = region.SampleLoops[0].LoopStart;
    const std::uint32_t size = region.SampleLoops[0].LoopLength;
    if (size == 0 || size > std::numeric_limits<std::uint32_t>::max() - start) return std::nullopt;

    const std::uint32_t cycles = region.SampleRef->LoopPlayCount;
    return Loop{.Start = start,
                .End = start + size,
                .Size = size,
                .TotalCycles = cycles,
                .CyclesLeft = cycles};
}

/// What sets an LFO's depth. The three LFOs share the codes of their sources, and differ only in
/// the controller that stands beside the modulation wheel.
struct LfoSource {
    LfoSource(unsigned code, std::uint8_t otherController, int internalDepth) {
        enum { kInternal, kWheel, kOther, kInternalAndWheel, kInternalAndOther };
        if (code == kWheel || code == kInternalAndWheel) controller = midi::kModulationWheel;
        if (code == kOther || code == kInternalAndOther) controller = otherController;
        if (code == kInternal || code == kInternalAndWheel || code == kInternalAndOther) {
            fixedDepth = internalDepth;
        }
    }

    bool IsEnabled(bool controllerCounts) const {
        return fixedDepth != 0 || (controller != midi::kNoController && controllerCounts);
    }

    std::uint8_t controller = midi::kNoController;
    int fixedDepth = 0;
};

std::uint8_t CutoffController(::gig::vcf_cutoff_ctrl_t code) {
    switch (code) {
        case ::gig::vcf_cutoff_ctrl_aftertouch: return midi::kAftertouch;
        case ::gig::vcf_cutoff_ctrl_modwheel:
        case ::gig::vcf_cutoff_ctrl_breath:
        case ::gig::vcf_cutoff_ctrl_foot:
        case ::gig::vcf_cutoff_ctrl_effect1:
        case ::gig::vcf_cutoff_ctrl_effect2:
        case ::gig::vcf_cutoff_ctrl_sustainpedal:
        case ::gig::vcf_cutoff_ctrl_softpedal:
        case ::gig::vcf_cutoff_ctrl_generalpurpose7:
        case ::gig::vcf_cutoff_ctrl_generalpurpose8: return code & kMaxMidiValue;
        default: return midi::kNoController;
    }
}

std::uint8_t ResonanceController(unsigned code) {
    constexpr std::uint8_t kGeneralPurpose3To6[] = {18, 19, 80, 81};
    if (code >= std::size(kGeneralPurpose3To6)) return midi::kNoController;
    return kGeneralPurpose3To6[code];
}

}  // namespace

int Voice::Trigger(EngineChannel* channel, Event& noteOn, int bend,
                   ::gig::DimensionRegion* dimRegion, type_t type, int keyGroup) {
    engine_channel = channel;
    dim_region = dimRegion;
    sample = dimRegion->SampleRef;
    voice_type = type;
    key_group = keyGroup;
    note_key = noteOn.key;
    orphan = false;
    playback_state = playback_state_init;
    start_delay = noteOn.FragmentPos();
    trigger_event = noteOn.sequence;
    kill_event.reset();
    SetUpStep();
    sample_rate = static_cast<float>(std::max(engine->sample_rate, 1u));
    step_rate = StepRate(engine->sample_rate);

    // The pitch first: a stream's order gives the pace at which the voice will read it.
    SetUpPitch(bend);
    if (!SetUpVolume(noteOn.velocity) || !SetUpPlayback()) {
        Reset();
        return -1;
    }
    SetUpEnvelopes(noteOn.velocity);
    SetUpGains(noteOn.velocity);
    SetUpLfos();
    SetUpFilter(noteOn.velocity);
    return 0;
}

void Voice::SetUpStep() {
    // Played frames are cleared as they go out, and taken-back ones at once, so only the rest of a
    // step rendered ahead for a voice that ended within it can still sound. The other frames, and
    // where that step began, are left alone: a note has to render ahead before it reads them, and
    // clearing them for every note would cost more than the note's first steps.
    const unsigned firstAhead = step.frames - step.ahead;
    std::fill_n(step.ahead_left.begin() + firstAhead, step.ahead, 0.0f);
    std::fill_n(step.ahead_right.begin() + firstAhead, step.ahead, 0.0f);
    step.frames = 0;
    step.left = 0;
    step.gain_left = step.gain_right = 0;
    step.begun = false;
    step.held_releases = 0;
    step.held = 0;
    step.ahead = 0;
}

bool Voice::SetUpVolume(std::uint8_t velocity) {
    const double velocityAttenuation = dim_region->GetVelocityAttenuation(velocity);
    const float releaseAttenuation =
        voice_type == voice_type_release_trigger ? ReleaseTriggerAttenuation() : 1;
    if (velocityAttenuation <= 0 || releaseAttenuation <= 0) return false;

    const double gain = std::min(kMaxGainFactor, dim_region->SampleAttenuation) *
                        engine_channel->volume * GLOBAL_VOLUME;
    const float volume =
        static_cast<float>(velocityAttenuation / FullScale(*sample) * gain) * releaseAttenuation;

    const int pan = std::clamp<int>(dim_region->Pan, -midi::kCentre, midi::kCentre - 1);
    pan_gain_left = Engine::PanCurve[midi::kCentre - pan] * volume;
    pan_gain_right = Engine::PanCurve[midi::kCentre + pan] * volume;
    return true;
}

float Voice::ReleaseTriggerAttenuation() const {
    const int doublings = kSlowestReleaseTriggerDecay - dim_region->ReleaseTriggerDecay;
    if (doublings < 0) return 1;

    const std::uint32_t heldFrames =
        engine->frame_time + start_delay - engine_channel->keys[note_key].note_on_time;
    const float heldSeconds = static_cast<float>(heldFrames) / sample_rate;
    return 1 - kReleaseTriggerFall * static_cast<float>(1 << doublings) * heldSeconds;
}

bool Voice::SetUpPlayback() {
    // Taken once: the cache may be replaced by a longer one, but this one outlives the voice.
    const ::gig::buffer_t cache = sample->GetCache();
    if (!sample->IsPlayable() || cache.Size < sample->FrameSize) return false;
    const std::uint32_t cachedFrames = cache.Size / sample->FrameSize;
    // Only the sample's own frames: behind the last one, a loop that ends there goes on from its
    // start, where the silence of the cache would click once a pass.
    ram = {static_cast<const std::byte*>(cache.pStart), cachedFrames};

    SetModeBit(mode_bit_stereo, sample->Channels == 2);
    SetModeBit(mode_bit_24bit, sample->BitsPerSample == 24);
    synthesis_params.Pos = nominal_pos = dim_region->SampleStartOffset;

    const std::optional<Loop> loop = PlayableLoop(*dim_region);
    loop_params = loop.value_or(Loop{});
    has_loop = loop.has_value();
    disk_voice = cachedFrames < sample->FrameCount;
    if (disk_voice) return SetUpStream(cachedFrames);

    ram_end_pos = cachedFrames;
    loop_in_ram = has_loop;
    return true;
}

bool Voice::SetUpStream(std::uint32_t cachedFrames) {
    // The voice changes over to its stream within a fragment, where its position reaches this
    // frame, so no part of the cache is held back for the rest of a fragment.
    ram_end_pos = cachedFrames - std::min(cachedFrames, kRamLookAheadFrames);
    loop_in_ram = has_loop && loop_params.End <= ram_end_pos;
    // A loop left to the stream is played from before its last frame, where RAM would read on
    // past the end instead of from the start.
    const bool loopInStream = has_loop && !loop_in_ram;
    if (loopInStream) ram_end_pos = std::min(ram_end_pos, loop_params.End - 1);
    // A start beyond the cache has nothing in RAM: the stream begins where the voice does.
    ram_end_pos = std::max(ram_end_pos, static_cast<std::uint32_t>(synthesis_params.Pos));

    const auto framesBefore = ram_end_pos - static_cast<std::uint32_t>(synthesis_params.Pos);
    if (disk_thread->OrderNewStream(&stream_ref, dim_region, ram_end_pos, loopInStream,
                                    pitch_base * pitch_bend * sample_rate, framesBefore) < 0) {
        Print("Disk stream order failed!\n");
        return false;
    }
    return true;
}

void Voice::SetUpPitch(int bend) {
    int cents = dim_region->FineTune + engine->scale_tuning[note_key % midi::kPitchClassCount];
    const int keysAboveRoot = note_key - dim_region->UnityNote;
    if (dim_region->PitchTrack && keysAboveRoot <= kMaxKeysAboveRoot) {
        cents += kCentsPerKey * keysAboveRoot;
    }
    const double rateRatio = static_cast<double>(sample->SamplesPerSecond) / sample_rate;
    pitch_base = static_cast<float>(rateRatio * RTMath::CentsToFreqRatio(cents));
    pitch_bend = BendRatio(bend);

    const auto startFrom = [&](double startCents, double seconds) {
        eg3.trigger(static_cast<float>(RTMath::CentsToFreqRatio(startCents)),
                    static_cast<float>(seconds), step_rate);
    };
    const EngineChannel& channel = *engine_channel;
    if (channel.portamento_on && channel.portamento_pos >= 0) {
        startFrom(kCentsPerKey * (channel.portamento_pos - note_key), channel.portamento_time);
    } else {
        startFrom(dim_region->EG3Depth, dim_region->EG3Attack);
    }
}

void Voice::SetUpEnvelopes(std::uint8_t velocity) {
    const ::gig::DimensionRegion& d = *dim_region;
    const auto volume = static_cast<float>(dim_region->GetVelocityAttenuation(velocity));
    const double byVelocity = 1 / dim_region->GetVelocityRelease(velocity);
    const auto fall = [&](double seconds, std::uint8_t influence, int value) {
        return static_cast<float>(Stretched(seconds, kStageStretch, influence, value) * byVelocity);
    };

    const int v1 =
        midi::InvertIf(d.EG1ControllerInvert, ControllerValue(d.EG1Controller, velocity));
    const double attack1 =
        Stretched(d.EG1Attack, kAmplitudeAttackStretch, d.EG1ControllerAttackInfluence, v1);
    eg1.trigger(d.EG1PreAttack, static_cast<float>(attack1), d.EG1Hold,
                fall(d.EG1Decay1, d.EG1ControllerDecayInfluence, v1),
                fall(d.EG1Decay2, d.EG1ControllerDecayInfluence, v1), d.EG1InfiniteSustain,
                d.EG1Sustain, fall(d.EG1Release, d.EG1ControllerReleaseInfluence, v1), volume,
                step_rate);

    const int v2 =
        midi::InvertIf(d.EG2ControllerInvert, ControllerValue(d.EG2Controller, velocity));
    const double attack2 =
        Stretched(d.EG2Attack, kStageStretch, d.EG2ControllerAttackInfluence, v2);
    eg2.trigger(d.EG2PreAttack, static_cast<float>(attack2), false,
                fall(d.EG2Decay1, d.EG2ControllerDecayInfluence, v2),
                fall(d.EG2Decay2, d.EG2ControllerDecayInfluence, v2), d.EG2InfiniteSustain,
                d.EG2Sustain, fall(d.EG2Release, d.EG2ControllerReleaseInfluence, v2), volume,
                step_rate);
}

void Voice::SetUpGains(std::uint8_t velocity) {
    using Source = ::gig::leverage_ctrl_t;
    const Source& source = dim_region->AttenuationController;
    const float crossfade =
        source.type == Source::type_none ? 1 : CrossfadeGain(ControllerValue(source, velocity));
    const auto volume = static_cast<float>(engine_channel->midi_volume);
    const float panLeft = engine_channel->pan_left;
    const float panRight = engine_channel->pan_right;

    const auto rate = static_cast<float>(step_rate);
    crossfade_smoother.trigger(crossfade, rate);
    volume_smoother.trigger(volume, rate);
    pan_left_smoother.trigger(panLeft, rate);
    pan_right_smoother.trigger(panRight, rate);

    const float gain = volume * crossfade * eg1.getLevel();
    synthesis_params.GainLeft = pan_gain_left * gain * panLeft;
    synthesis_params.GainRight = pan_gain_right * gain * panRight;
}

void Voice::SetUpLfos() {
    const ::gig::DimensionRegion& d = *dim_region;
    const auto start = [&](auto& lfo, const LfoSource& source, double frequency,
                           start_level_t level, int controllerDepth, bool invert) {
        lfo.DepthController = source.controller;
        lfo.trigger(static_cast<float>(frequency), level, source.fixedDepth, controllerDepth,
                    invert, step_rate);
        lfo.update(source.controller == midi::kNoController ? 0
                                                            : ControllerValue(source.controller));
    };

    const LfoSource amplitude(d.LFO1Controller, midi::kBreath, d.LFO1InternalDepth);
    lfo1_on = amplitude.IsEnabled(d.LFO1ControlDepth != 0);
    start(lfo1, amplitude, d.LFO1Frequency, lfo_start_min, d.LFO1ControlDepth, d.LFO1FlipPhase);

    const LfoSource cutoff(d.LFO2Controller, midi::kFoot, d.LFO2InternalDepth);
    lfo2_on = cutoff.IsEnabled(d.LFO2ControlDepth != 0);
    start(lfo2, cutoff, d.LFO2Frequency, lfo_start_max, d.LFO2ControlDepth, d.LFO2FlipPhase);

    const LfoSource pitch(d.LFO3Controller, midi::kAftertouch, d.LFO3InternalDepth);
    lfo3_on =
        pitch.IsEnabled(d.LFO3ControlDepth > 0 || d.LFO3Controller == ::gig::lfo3_ctrl_aftertouch);
    start(lfo3, pitch, d.LFO3Frequency, lfo_start_mid, d.LFO3ControlDepth, false);
}

void Voice::SetUpFilter(std::uint8_t velocity) {
    const ::gig::DimensionRegion& d = *dim_region;
    SetModeBit(mode_bit_filter, d.VCFEnabled);
    cutoff_source = resonance_source = {};
    if (!d.VCFEnabled) return;

    for (Filter* filter : {&synthesis_params.LeftFilter, &synthesis_params.RightFilter}) {
        filter->SetType(d.VCFType);
        filter->SetFullScale(FullScale(*sample));
    }

    cutoff_factor = static_cast<float>(dim_region->GetVelocityCutoff(velocity));
    if (d.VCFKeyboardTracking) {
        const int keys = note_key - d.VCFKeyboardTrackingBreakpoint;
        cutoff_factor *= std::exp(kCutoffExponentPerKey * static_cast<float>(keys));
    }

    cutoff_source.controller = CutoffController(d.VCFCutoffController);
    cutoff_source.last_value = ControllerValue(cutoff_source.controller);
    cutoff_source.current_value = cutoff_source.controller == midi::kNoController
                                      ? ScaledCutoff(d.VCFCutoff)
                                      : ControlledCutoff(cutoff_source.last_value);

    resonance_source.controller = ResonanceController(d.VCFResonanceController);
    resonance_source.last_value = ControllerValue(resonance_source.controller);
    resonance_source.current_value = resonance_source.controller == midi::kNoController
                                         ? d.VCFResonance
                                         : resonance_source.last_value;
}

}  // namespace Varnox::gig
