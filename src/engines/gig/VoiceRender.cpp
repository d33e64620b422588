// A voice's fragment: where its frames come from, and its modulation for each step.

#include <algorithm>
#include <cmath>

#include "common/Console.h"
#include "common/RTMath.h"
#include "drivers/AudioChannel.h"
#include "engines/gig/DiskThread.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/Voice.h"

namespace Varnox::gig {
namespace {

/// Within a cent of its own pitch a sample is played frame by frame.
constexpr float kOneCentDown = 0.99942255f;
constexpr float kOneCentUp = 1.0005778f;

/// What the interpolation may read beyond a fragment's last frame.
constexpr int kLookAheadWords = 6;

constexpr int kEndNotReached = -1;

/// Leaves silence behind, ready for the next time. The two may not overlap.
void MoveFrames(float* __restrict from, float* __restrict to, unsigned frames) {
    for (unsigned i = 0; i < frames; ++i) {
        to[i] += from[i];
        from[i] = 0;
    }
}

}  // namespace

void Voice::Render(unsigned samples) {
    switch (playback_state) {
        case playback_state_init: playback_state = playback_state_ram; [[fallthrough]];
        case playback_state_ram: RenderFromRam(samples); break;
        case playback_state_disk: RenderFromDisk(samples); break;
        case playback_state_end:
            PrintError("gig::Voice::Render(): entered with playback_state_end, this is a bug!\n");
            break;
    }
    start_delay = 0;
    trigger_event.reset();
    // A kill that no step of this fragment reached is due as the next one begins.
    if (kill_event) kill_event = 0;
    if (!IsActive() || !eg1.active()) KillImmediately();
}

void Voice::RenderFromRam(unsigned samples) {
    SetModeBit(mode_bit_loop, loop_in_ram);
    Synthesize(samples, ram, start_delay);

    if (!disk_voice) {
        if (synthesis_params.Pos >= ram_end_pos) playback_state = playback_state_end;
    } else if (playback_state == playback_state_disk) {
        NoteDryStream();
        ConsumeStream();
    }
}

void Voice::RenderFromDisk(unsigned samples) {
    // Bends and modulation change it.
    stream_ref.Stream->SetPace(synthesis_params.CurrentPitch * sample_rate);
    PadEndedStream();
    Synthesize(samples, StreamFrames(), 0);
    NoteDryStream();
    ConsumeStream();
}

/// Where the disk has not kept up, the synthesis has played silence in place of the frames not yet
/// read, and the voice goes on with them late. It says so once.
void Voice::NoteDryStream() {
    const bool playedPastData =
        static_cast<std::size_t>(synthesis_params.Pos) > synthesis_params.SourceFrames;
    if (!playedPastData || stream_ran_dry) return;
    stream_ran_dry = true;
    Print("Disk stream ran dry!\n");
}

Voice::Frames Voice::StreamFrames() {
    Stream& stream = *stream_ref.Stream;
    const auto frames = static_cast<std::size_t>(stream.GetContiguousReadSpace() / ChannelCount());
    return {reinterpret_cast<const std::byte*>(stream.GetReadPtr()), frames};
}

/// Where the voice leaves RAM, within a sub-fragment if need be: the stream takes over at
/// `ram_end_pos`, wherever that falls.
void Voice::ChangeToStream() {
    stream_ref.Stream = disk_thread->AskForCreatedStream(stream_ref.OrderId);
    if (!stream_ref.Stream) {
        Print("Disk stream not available in time!\n");
        playback_state = playback_state_end;
        return;
    }
    playback_state = playback_state_disk;
    words_left = kEndNotReached;
    stream_ran_dry = false;
    synthesis_params.Pos -= ram_end_pos;
    ConsumeStream();
    if (!IsActive()) return;

    PadEndedStream();
    const Frames frames = StreamFrames();
    synthesis_params.pSource = frames.start;
    synthesis_params.SourceFrames = frames.count;
    SetModeBit(mode_bit_loop, false);  // The stream delivers the sample already looped.
}

/// The output frames before the position reaches `ram_end_pos`, at least one. A loop in RAM may
/// turn the position back meanwhile, but never forward.
unsigned Voice::FramesBeforeStream(unsigned frames) const {
    const double step =
        synthesis_mode & mode_bit_interpolate ? double{synthesis_params.CurrentPitch} : 1.0;
    const double needed = std::ceil((ram_end_pos - synthesis_params.Pos) / step);
    return static_cast<unsigned>(std::clamp(needed, 1.0, static_cast<double>(frames)));
}

/// Once the rest of the sample could be used up within one fragment, notes how long it is and fills
/// the stream with silence behind it.
void Voice::PadEndedStream() {
    // The read space is final only if the end was seen first.
    if (stream_ref.State() != Stream::stream_state_end) return;
    const int readable = stream_ref.Stream->GetReadSpace();
    const int fragmentWords =
        ChannelCount() * static_cast<int>(engine->max_samples_per_cycle * kMaxPitchRatio) +
        kLookAheadWords;
    if (readable > fragmentWords) return;

    if (words_left == kEndNotReached) words_left = readable;
    stream_ref.Stream->WriteSilence(static_cast<unsigned>(fragmentWords - readable));
}

/// Moves the whole frames of the position over to the stream's read position.
void Voice::ConsumeStream() {
    const auto frames = static_cast<int>(synthesis_params.Pos);
    const int words = frames * ChannelCount();
    synthesis_params.Pos -= frames;
    stream_ref.Stream->IncrementReadPos(static_cast<unsigned>(words));

    // A drained stream has released itself, and may already belong to another voice.
    const bool lastWordsPlayed = words_left != kEndNotReached && (words_left -= words) <= 0;
    if (lastWordsPlayed || !HasStream()) playback_state = playback_state_end;
}

/// The next `frames` of the output from where the source stands, with the step's pitch and ramp.
inline void Voice::SynthesizeRun(unsigned frames) {
    synthesis_params.Remaining = frames;
    RunSynthesisFunction(synthesis_mode, &synthesis_params, &loop_params);
}

void Voice::Synthesize(unsigned samples, Frames source, unsigned skip) {
    synthesis_params.pSource = source.start;
    synthesis_params.SourceFrames = source.count;
    synthesis_params.pDestLeft = engine_channel->render_left->Buffer() + skip;
    synthesis_params.pDestRight = engine_channel->render_right->Buffer() + skip;

    FragmentEvents events{FirstEvent(*engine_channel->events),
                          FirstEvent(*engine_channel->keys[note_key].events)};
    events.any = events.channel || events.key || step.held > 0;
    // A kill's fade-out ends within this fragment where the fragment has room for it, since a note
    // may be waiting for the voice. Then the steps start with the fragment, one for each
    // sub-fragment however short, and a step that the last one began is cut short. A shorter
    // fragment leaves the steps as they are, and the fade-out goes on into the next fragments.
    const bool killed = kill_event.has_value() && FadeOutFitsIn(samples);
    kill_within_fragment = killed;
    unsigned frame = skip;
    if (step.left > 0 && !FinishCutStep(frame, samples, killed)) [[unlikely]] {
        return;
    }
    if (killed) ScheduleKill(samples);

    // A voice that has left RAM, or never needs to, cannot change its source within the fragment.
    const bool sourceFixed = !disk_voice || playback_state != playback_state_ram;
    if (sourceFixed && step.begun && !killed) [[likely]] {
        const unsigned plainEnd = events.any ? PlainStepsEnd(events, samples) : samples;
        if (!RunPlainSteps(frame, plainEnd)) return;
    }
    if (!RunSteps(events, frame, samples, killed)) return;
    // Where no step begins in the fragment, its events are taken now, for the next step: the lists
    // are emptied with every fragment. The envelopes' are held for it, since the step that runs
    // counts against the stage they are in.
    if (!events.any) return;
    if (events.channel) processCCEvents(events.channel, samples);
    if (events.key) HoldTransitions(events.key);
}

/// The step that the last fragment cut: played on, or ended for a kill, whose fade-out cannot wait
/// for the rest of a step rendered ahead. Returns false if the voice has ended.
inline bool Voice::FinishCutStep(unsigned& frame, unsigned samples, bool killed) {
    if (killed) {
        if (step.ahead > 0) TakeBackAhead();
        EndStep();
    } else if (step.ahead > 0) {
        frame += PlayAhead(samples);
    } else {
        const unsigned frames = std::min(step.left, samples - frame);
        if (!RunSynthesis(frames) || !eg1.active()) return false;
        frame += frames;
        step.left -= frames;
        if (step.left == 0) EndStep();
    }
    return true;
}

/// Where the steps that have nothing to heed end in a fragment with events: before the step of the
/// first that the voice has yet to take. Transitions held for the next step leave none.
unsigned Voice::PlainStepsEnd(FragmentEvents& events, unsigned samples) {
    if (step.held > 0) return 0;
    unsigned end = samples;
    if (events.channel) end = std::min(end, events.channel->FragmentPos());
    if (events.key) end = std::min(end, events.key->FragmentPos());
    return end;
}

/// Whole steps with nothing to heed but the voice's own modulation, most of them, as long as there
/// is room for one before `end`. They keep their length and progress in registers. Returns false if
/// the voice has ended.
inline bool Voice::RunPlainSteps(unsigned& frame, unsigned end) {
    for (; frame + kSubFragmentFrames <= end; frame += kSubFragmentFrames) {
        SetGainRamp(ModulateStep(frame + kSubFragmentFrames), kSubFragmentFrames);
        SynthesizeRun(kSubFragmentFrames);
        if (!eg1.active()) return false;
        EndWholeStep(kSubFragmentFrames);
    }
    return true;
}

/// The other steps from `frame`, to the one that the fragment's end cuts, which is rendered ahead
/// where it may be. Returns false if the voice has ended.
inline bool Voice::RunSteps(FragmentEvents& events, unsigned frame, unsigned samples, bool killed) {
    while (frame < samples) {
        const unsigned frames = BeginStep(events, frame, samples, killed);
        const unsigned room = samples - frame;
        if (frames > room) [[unlikely]] {
            return BeginCutStep(frames, room);
        }
        if (!RunSynthesis(frames) || !eg1.active()) return false;
        frame += frames;
        EndWholeStep(frames);
    }
    return true;
}

/// A step of `frames` of which the fragment has only `room`.
inline bool Voice::BeginCutStep(unsigned frames, unsigned room) {
    step.frames = frames;
    step.left = frames;
    if (MayRenderAhead()) {
        RenderAhead(room);
        return true;
    }
    if (!RunSynthesis(room) || !eg1.active()) return false;
    step.left -= room;
    return true;
}

void Voice::HoldTransitions(EventCursor& keyEvent) {
    constexpr unsigned kMostHeld = 32;
    for (; keyEvent; ++keyEvent) {
        const bool release = keyEvent->type == Event::evt_release;
        if (!release && keyEvent->type != Event::evt_cancel_release) continue;
        // A key that changes its mind more often than this within one step loses only its oldest
        // change's timing.
        if (step.held == kMostHeld) TakeOldestHeldTransition();
        step.held_releases |= std::uint32_t{release} << step.held++;
    }
}

inline void Voice::TakeHeldTransitions() {
    while (step.held > 0) TakeOldestHeldTransition();
}

inline void Voice::TakeOldestHeldTransition() {
    processTransition(step.held_releases & 1 ? EGADSR::eg_event_release
                                             : EGADSR::eg_event_cancel_release);
    step.held_releases >>= 1;
    --step.held;
}

/// Sets the modulation of the step that begins at `frame`, after the events before its end within
/// this fragment, and returns its length. Later events wait for the next step.
inline unsigned Voice::BeginStep(FragmentEvents& events, unsigned frame, unsigned samples,
                                 bool killed) {
    const unsigned end = std::min(frame + kSubFragmentFrames, samples);
    if (events.any) [[unlikely]] {
        if (events.channel) processCCEvents(events.channel, end);
        if (step.held > 0) TakeHeldTransitions();
        if (events.key) processTransitionEvents(events.key, end);
        events.any = events.channel || events.key;
    }
    const float volume = ModulateStep(end);
    // A step that the voice may not outlive ends with the fragment, and its ramp with it. A note's
    // first step ends where the fragment's would, so that in blocks of a multiple of 32 frames the
    // steps keep to the blocks and none is cut.
    unsigned frames = kSubFragmentFrames;
    if (killed || !eg1.active()) [[unlikely]] {
        frames = end - frame;
    } else if (!step.begun) [[unlikely]] {
        frames = kSubFragmentFrames - frame % kSubFragmentFrames;
    }
    step.begun = true;
    SetGainRamp(volume, frames);
    return frames;
}

/// After the last frame of a step, or when a kill cuts one short.
inline void Voice::EndStep() {
    if (step.left == 0) {
        // Without the ramp's rounding error, which on the way to silence would decay into
        // denormals.
        synthesis_params.GainLeft = step.gain_left;
        synthesis_params.GainRight = step.gain_right;
    }
    AdvanceEnvelopes(step.frames - step.left);
    step.left = 0;
}

/// After the last frame of a step that one fragment rendered whole, and so never had to note its
/// progress.
inline void Voice::EndWholeStep(unsigned frames) {
    synthesis_params.GainLeft = step.gain_left;
    synthesis_params.GainRight = step.gain_right;
    AdvanceEnvelopes(frames);
}

/// Whether the step may be rendered whole although the fragment ends within it: from RAM, and
/// not so near the end of what RAM holds that the voice might end or change over to its stream
/// within the step.
inline bool Voice::MayRenderAhead() const {
    constexpr double kFurthestReach = kSubFragmentFrames * kMaxPitchRatio;
    return playback_state == playback_state_ram &&
           synthesis_params.Pos + kFurthestReach < static_cast<double>(ram_end_pos);
}

/// Renders the whole step that the fragment's end cuts, so that the synthesis takes it in one run:
/// its first `now` frames go out at once, the others with the next fragment.
void Voice::RenderAhead(unsigned now) {
    SynthesisParam& params = synthesis_params;
    step.start.pos = params.Pos;
    step.start.pitch = params.CurrentPitch;
    step.start.gain_left = params.GainLeft;
    step.start.gain_right = params.GainRight;
    step.start.cycles_left = loop_params.CyclesLeft;
    if (IsFiltered()) {
        step.start.left_filter = params.LeftFilter;
        step.start.right_filter = params.RightFilter;
    }

    float* const left = synthesis_params.pDestLeft;
    float* const right = synthesis_params.pDestRight;
    synthesis_params.pDestLeft = step.ahead_left.data();
    synthesis_params.pDestRight = step.ahead_right.data();
    RunSynthesis(step.frames);

    MoveFrames(step.ahead_left.data(), left, now);
    MoveFrames(step.ahead_right.data(), right, now);
    synthesis_params.pDestLeft = left + now;
    synthesis_params.pDestRight = right + now;
    step.left -= now;
    step.ahead = step.left;
}

/// Adds what the last fragment rendered of its last step, and returns how many frames that was.
unsigned Voice::PlayAhead(unsigned samples) {
    const unsigned frames = std::min(step.ahead, samples);
    const unsigned first = step.frames - step.ahead;
    MoveFrames(&step.ahead_left[first], synthesis_params.pDestLeft, frames);
    MoveFrames(&step.ahead_right[first], synthesis_params.pDestRight, frames);
    synthesis_params.pDestLeft += frames;
    synthesis_params.pDestRight += frames;
    step.ahead -= frames;
    step.left -= frames;
    if (step.left == 0) EndStep();
    return frames;
}

/// Renders again only the frames of the step that were played, as if the step had not been
/// rendered ahead.
void Voice::TakeBackAhead() {
    SynthesisParam& params = synthesis_params;
    params.Pos = step.start.pos;
    params.CurrentPitch = step.start.pitch;
    params.GainLeft = step.start.gain_left;
    params.GainRight = step.start.gain_right;
    loop_params.CyclesLeft = step.start.cycles_left;
    if (IsFiltered()) {
        params.LeftFilter = step.start.left_filter;
        params.RightFilter = step.start.right_filter;
    }

    float* const left = params.pDestLeft;
    float* const right = params.pDestRight;
    params.pDestLeft = step.ahead_left.data();
    params.pDestRight = step.ahead_right.data();
    RunSynthesis(step.frames - step.ahead);
    params.pDestLeft = left;
    params.pDestRight = right;
    step.ahead = 0;
    step.ahead_left.fill(0);
    step.ahead_right.fill(0);
}

/// A new voice took its settings from the channel, and heeds only the events after its note-on.
Voice::EventCursor Voice::FirstEvent(RTList<Event>& events) const {
    EventCursor cursor = events.first();
    while (trigger_event && cursor && !Heeds(*cursor)) ++cursor;
    return cursor;
}

bool Voice::FadeOutFitsIn(unsigned samples) const {
    return static_cast<int>(samples) >= engine->min_fade_out_samples;
}

/// Early enough for the fade-out to end within this fragment.
void Voice::ScheduleKill(unsigned samples) {
    const auto latestStart = samples - static_cast<unsigned>(engine->min_fade_out_samples);
    kill_event = std::min(*kill_event, latestStart);
}

/// The pitch, the filter and the volume of a step that ends at `end`, after its events.
inline float Voice::ModulateStep(unsigned end) {
    StartFadeOutIfDue(end);
    ModulatePitch();
    if (IsFiltered()) ModulateFilter();
    return ModulateVolume();
}

inline void Voice::StartFadeOutIfDue(unsigned end) {
    const bool killDue = kill_event && end >= *kill_event;
    if (killDue || (IsFiltered() && !eg2.active())) [[unlikely]] {
        // A fade-out that outlasts the fragment cannot count on the fragment to end its last ramp.
        if (killDue && !kill_within_fragment) {
            eg1.enterFadeOutToSilence();
        } else {
            eg1.enterFadeOutStage();
        }
        kill_event.reset();
        fading_after_kill |= killDue;
    }
}

/// A step plays the last bend that reached it: the wheel's position, not the sum of its moves.
inline void Voice::ModulatePitch() {
    float pitch = pitch_base * pitch_bend;
    if (eg3.active()) pitch *= eg3.render();
    if (lfo3_on) pitch *= static_cast<float>(RTMath::CentsToFreqRatio(lfo3.render()));
    synthesis_params.CurrentPitch = LimitPitch(pitch);
    SetModeBit(mode_bit_interpolate, pitch > kOneCentUp || pitch < kOneCentDown);
}

inline void Voice::ModulateFilter() {
    float current_cutoff = cutoff_source.current_value * eg2.process();
    if (lfo2_on) current_cutoff *= lfo2.render();
    const float current_resonance = resonance_source.current_value;

    synthesis_params.LeftFilter.SetParameters(current_cutoff, current_resonance, sample_rate);
    if (ChannelCount() == 2) {
        synthesis_params.RightFilter.SetParameters(current_cutoff, current_resonance, sample_rate);
    }
}

inline float Voice::ModulateVolume() {
    const float volume = volume_smoother.render() * crossfade_smoother.render() * eg1.process();
    return lfo1_on ? volume * (1 - lfo1.render()) : volume;
}

/// The gains move in a line over the step's `frames`, to those of `volume`.
inline void Voice::SetGainRamp(float volume, unsigned frames) {
    SynthesisParam& params = synthesis_params;
    step.gain_left = pan_gain_left * volume * pan_left_smoother.render();
    step.gain_right = pan_gain_right * volume * pan_right_smoother.render();
    if (frames == kSubFragmentFrames) [[likely]] {
        // The same as a division, since the length is a power of two, and far quicker.
        constexpr float kPerFrame = 1.0f / kSubFragmentFrames;
        params.GainStepLeft = (step.gain_left - params.GainLeft) * kPerFrame;
        params.GainStepRight = (step.gain_right - params.GainRight) * kPerFrame;
    } else {
        params.GainStepLeft = (step.gain_left - params.GainLeft) / static_cast<float>(frames);
        params.GainStepRight = (step.gain_right - params.GainRight) / static_cast<float>(frames);
    }
}

/// A disk voice leaves RAM within these frames if its position reaches `ram_end_pos` there.
/// Returns false if it found no stream, and so has ended.
inline bool Voice::RunSynthesis(unsigned frames) {
    if (!disk_voice || playback_state != playback_state_ram) [[likely]] {
        SynthesizeRun(frames);
        return true;
    }
    while (playback_state == playback_state_ram && frames > 0) {
        if (synthesis_params.Pos < ram_end_pos) {
            const unsigned beforeStream = FramesBeforeStream(frames);
            SynthesizeRun(beforeStream);
            frames -= beforeStream;
        } else {
            ChangeToStream();
            if (!IsActive()) return false;
        }
    }
    if (frames > 0) SynthesizeRun(frames);
    return true;
}

inline void Voice::AdvanceEnvelopes(unsigned frames) {
    const double before = nominal_pos;
    nominal_pos += synthesis_params.CurrentPitch * static_cast<float>(frames);
    if (has_loop && before <= loop_params.Start && loop_params.Start < nominal_pos) {
        eg1.update(EGADSR::eg_event_hold_end, step_rate);
    }
    eg1.advance(step_rate);
    if (IsFiltered()) eg2.advance(step_rate);

    eg3.increment(1);
    if (eg3.toEndLeft() == 0) eg3.update();
}

}  // namespace Varnox::gig
