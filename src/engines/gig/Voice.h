#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/Pool.h"
#include "engines/common/Event.h"
#include "engines/common/LFO.h"
#include "engines/gig/EGADSR.h"
#include "engines/gig/EGDecay.h"
#include "engines/gig/SmoothVolume.h"
#include "engines/gig/Stream.h"
#include "engines/gig/SubFragment.h"
#include "engines/gig/Synthesizer.h"
#include "sorvel/gig.h"

namespace Varnox::gig {

class DiskThread;
class Engine;
class EngineChannel;

/// One sounding layer of a note: one dimension region played at one key. It plays the cached start
/// of its sample, and the rest from a disk stream that it orders when it is triggered.
///
/// Voices are pooled by their engine. Only the audio thread calls them, or a control thread while
/// the engine is disabled. Nothing in a voice allocates, locks or throws, and it keeps no reference
/// to an event.
class Voice {
public:
    enum type_t {
        voice_type_normal,
        voice_type_release_trigger_pending,  ///< Its note-off launches release-trigger voices.
        voice_type_release_trigger,
    };

    enum playback_state_t {
        playback_state_end,
        playback_state_init,  ///< Triggered, and not yet rendered.
        playback_state_ram,
        playback_state_disk,
    };

    Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    /// Also takes the engine's disk thread, so it is called again when that is replaced.
    void SetEngine(Engine* owner);

    /// Ends the voice and forgets its stream, without a word to the disk thread.
    void Reset();

    /// Starts the voice at the note-on's position. The key is 0 to 127, and the dimension region
    /// has a sample. Returns 0, or -1 if there is nothing to play; the voice then has no stream.
    int Trigger(EngineChannel* channel, Event& noteOn, int bend, ::gig::DimensionRegion* dimRegion,
                type_t type, int keyGroup);

    /// Adds one fragment to the channel's buffers. The voice may have ended afterwards.
    void Render(unsigned samples);

    /// Fades the voice out from the event's position in this fragment, unless the voice does not
    /// heed the event or an earlier kill of the fragment has it fade out sooner.
    void Kill(Event& event);

    /// Before the voice's first fragment: as a release on the first frame of its note.
    void Release();

    /// Ends the voice without a fade-out. Returns its stream's handle if the disk thread took an
    /// order to delete one, else 0. With `notify` the disk thread will confirm that order.
    std::uint32_t KillImmediately(bool notify = false);

    /// Tells the channel where this voice's glide stands, for the next glide to start from.
    void UpdatePortamentoPos(Event& noteOff);

    /// Until its first fragment is rendered, a voice heeds only the events that came after its
    /// note-on: it took from its channel the state that the earlier ones had left.
    bool Heeds(const Event& event) const {
        return !trigger_event || static_cast<std::int32_t>(event.sequence - *trigger_event) > 0;
    }

    bool IsActive() const { return playback_state != playback_state_end; }
    /// From the kill to the end of its fade-out, which may outlast the fragment.
    bool IsKillPending() const { return kill_event.has_value() || fading_after_kill; }
    bool IsStealable() const {
        return !IsKillPending() &&
               (playback_state == playback_state_ram || playback_state == playback_state_disk);
    }
    /// Whether the voice has moved on to its stream and still holds it.
    bool IsStreaming() const { return playback_state == playback_state_disk && HasStream(); }

    type_t voice_type = voice_type_normal;
    playback_state_t playback_state = playback_state_end;
    int note_key = 0;
    int key_group = 0;  ///< 0 for none.
    /// Set by the engine when the channel's instrument is replaced under the voice.
    bool orphan = false;
    ::gig::DimensionRegion* dim_region = nullptr;
    DiskThread* disk_thread = nullptr;
    Stream::reference_t stream_ref;
    EGADSR eg1;  ///< Amplitude. Its end is the voice's end.

private:
    using EventCursor = RTList<Event>::Iterator;

    static constexpr int kCentsPerKey = 100;

    /// Sample data that may be read.
    struct Frames {
        const std::byte* start = nullptr;
        std::size_t count = 0;
    };

    /// A fragment's events that the voice has yet to take.
    struct FragmentEvents {
        EventCursor channel;
        EventCursor key;
        /// Most fragments bring a voice none, and then its steps need not look.
        bool any = false;
    };

    /// The MIDI controller that moves the cutoff or the resonance.
    struct filter_source_t {
        std::uint8_t controller = 0;  ///< 0 for none, 128 for channel aftertouch.
        std::uint8_t last_value = 0;
        float current_value = 0;
    };

    bool HasStream() const { return stream_ref.State() != Stream::stream_state_unused; }
    bool IsFiltered() const { return synthesis_mode & mode_bit_filter; }
    int ChannelCount() const { return synthesis_mode & mode_bit_stereo ? 2 : 1; }
    void SetModeBit(int bit, bool on) {
        synthesis_mode = on ? synthesis_mode | bit : synthesis_mode & ~bit;
    }

    // VoiceTrigger.cpp
    void SetUpStep();
    bool SetUpVolume(std::uint8_t velocity);
    float ReleaseTriggerAttenuation() const;
    bool SetUpPlayback();
    bool SetUpStream(std::uint32_t cachedFrames);
    void SetUpPitch(int bend);
    void SetUpEnvelopes(std::uint8_t velocity);
    void SetUpGains(std::uint8_t velocity);
    void SetUpLfos();
    void SetUpFilter(std::uint8_t velocity);

    // VoiceControllers.cpp
    std::uint8_t ControllerValue(std::uint32_t controller) const;
    std::uint8_t ControllerValue(const ::gig::leverage_ctrl_t& source, std::uint8_t velocity) const;
    int CrossfadeAttenuation(std::uint8_t value) const;
    float CrossfadeGain(std::uint8_t value) const;
    float ScaledCutoff(int cutoff) const;
    float ControlledCutoff(std::uint8_t value) const;
    static float BendRatio(int bend);
    void processCCEvents(EventCursor& cursor, unsigned end);
    void processTransitionEvents(EventCursor& cursor, unsigned end);
    void processTransition(EGADSR::event_t event);
    void processControlChange(std::uint8_t controller, std::uint8_t value);
    void processCutoffEvent(std::uint8_t value);
    void processResonanceEvent(std::uint8_t value);
    void processPitchEvent(int bend);

    // VoiceRender.cpp
    void RenderFromRam(unsigned samples);
    void RenderFromDisk(unsigned samples);
    Frames StreamFrames();
    void ChangeToStream();
    unsigned FramesBeforeStream(unsigned frames) const;
    void PadEndedStream();
    void ConsumeStream();
    void NoteDryStream();
    void Synthesize(unsigned samples, Frames source, unsigned skip);
    EventCursor FirstEvent(RTList<Event>& events) const;
    bool FinishCutStep(unsigned& frame, unsigned samples, bool killed);
    unsigned PlainStepsEnd(FragmentEvents& events, unsigned samples);
    bool RunPlainSteps(unsigned& frame, unsigned end);
    bool RunSteps(FragmentEvents& events, unsigned frame, unsigned samples, bool killed);
    bool BeginCutStep(unsigned frames, unsigned room);
    unsigned BeginStep(FragmentEvents& events, unsigned frame, unsigned samples, bool killed);
    void EndStep();
    void EndWholeStep(unsigned frames);
    void HoldTransitions(EventCursor& keyEvent);
    void TakeHeldTransitions();
    void TakeOldestHeldTransition();
    bool MayRenderAhead() const;
    void RenderAhead(unsigned now);
    unsigned PlayAhead(unsigned samples);
    void TakeBackAhead();
    bool FadeOutFitsIn(unsigned samples) const;
    void ScheduleKill(unsigned samples);
    float ModulateStep(unsigned end);
    void StartFadeOutIfDue(unsigned end);
    float ModulateVolume();
    void ModulatePitch();
    void ModulateFilter();
    void SetGainRamp(float volume, unsigned frames);
    void SynthesizeRun(unsigned frames);
    bool RunSynthesis(unsigned frames);
    void AdvanceEnvelopes(unsigned frames);

    Engine* engine = nullptr;
    EngineChannel* engine_channel = nullptr;
    ::gig::Sample* sample = nullptr;
    float sample_rate = 1;
    unsigned step_rate = 1;  ///< Steps per second.

    /// The note-on's `sequence` until the first fragment is rendered, and the fragment position of
    /// the pending kill. The events themselves may be back in their pool by the time the voice
    /// renders.
    std::optional<std::uint32_t> trigger_event;
    std::optional<unsigned> kill_event;
    bool fading_after_kill = false;
    bool kill_within_fragment = false;  ///< The fragment under way has room for the fade-out.
    unsigned start_delay = 0;

    Frames ram;               ///< The sample's frames in its cache.
    bool disk_voice = false;  ///< The sample is longer than its cache.
    bool has_loop = false;
    bool loop_in_ram = false;
    /// Where the stream begins. A disk voice plays from RAM only the frames before it.
    std::uint32_t ram_end_pos = 0;
    int words_left = -1;  ///< Still to play, once the stream has reached the sample's end.
    bool stream_ran_dry = false;
    double nominal_pos = 0;  ///< The position if there were no loop; it ends the hold of `eg1`.

    float pan_gain_left = 0;
    float pan_gain_right = 0;
    SmoothVolume crossfade_smoother;
    SmoothVolume volume_smoother;
    SmoothVolume pan_left_smoother;
    SmoothVolume pan_right_smoother;

    float pitch_base = 1;
    float pitch_bend = 1;
    EGDecay eg3;  ///< Pitch, or the portamento glide.

    bool lfo1_on = false;
    bool lfo2_on = false;
    bool lfo3_on = false;

    /// The modulation moves on every `kSubFragmentFrames` frames, whatever the fragments: a step
    /// that one fragment begins, the next one finishes.
    struct Step {
        /// Shorter only for a note's first, and where the voice may end within it.
        unsigned frames = 0;
        unsigned left = 0;    ///< Still to render, 0 between steps.
        float gain_left = 0;  ///< Where the gains arrive at its end.
        float gain_right = 0;
        bool begun = false;  ///< The note has had its first step.
        /// The releases and cancelled releases of fragments in which no step begins, in their
        /// order, the oldest in the lowest bit: 1 for a release. The next step takes them first.
        std::uint32_t held_releases = 0;
        unsigned held = 0;
        /// The frames at the end of `ahead_left` and `ahead_right` that are rendered and not yet
        /// played: the step was rendered whole, in the fragment that began it.
        unsigned ahead = 0;
        alignas(32) std::array<float, kSubFragmentFrames> ahead_left{};
        alignas(32) std::array<float, kSubFragmentFrames> ahead_right{};
        /// The synthesis where that step began, for a kill to take the voice back to the frames
        /// played.
        struct Start {
            double pos = 0;
            float pitch = 1;
            float gain_left = 0;
            float gain_right = 0;
            std::uint32_t cycles_left = 0;
            Filter left_filter;
            Filter right_filter;
        } start;
    } step;

    int synthesis_mode = 0;
    Loop loop_params;
    SynthesisParam synthesis_params;

    float cutoff_factor = 1;
    filter_source_t cutoff_source;
    filter_source_t resonance_source;
    EGADSR eg2;  ///< Cutoff.

    LFOTriangleIntAbsMath<lfo_range_unsigned> lfo1{1};   ///< Amplitude.
    LFOTriangleIntAbsMath<lfo_range_unsigned> lfo2{1};   ///< Cutoff.
    LFOTriangleIntAbsMath<lfo_range_signed> lfo3{1200};  ///< Pitch, in cents.
};

}  // namespace Varnox::gig
