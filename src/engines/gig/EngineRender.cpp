// The render cycle, and the freeing of voices and keys.

#include <algorithm>
#include <utility>

#include "common/Console.h"
#include "engines/gig/DiskThread.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"

namespace Varnox::gig {
namespace {

/// The last of the key's releases that `reaches` takes, unless a cancellation that it takes
/// followed; `before` if the list has neither.
template <class Reaches>
std::optional<Event> LastRelease(RTList<Event>& keyEvents, std::optional<Event> before,
                                 Reaches reaches) {
    for (const Event& event : keyEvents.items()) {
        if (!reaches(event)) continue;
        if (event.type == Event::evt_release) before = event;
        if (event.type == Event::evt_cancel_release) before.reset();
    }
    return before;
}

/// Whether the last of the key's releases and cancellations that reach the voice is a release.
bool IsReleased(const Voice& voice, RTList<Event>& keyEvents) {
    return LastRelease(keyEvents, {}, [&](const Event& event) { return voice.Heeds(event); })
        .has_value();
}

}  // namespace

int Engine::RenderAudio(unsigned samples) {
    if (!disabled.Pop()) RenderCycle(samples);
    disabled.RttDone();
    return 0;
}

void Engine::RenderCycle(unsigned samples) {
    event_generator->UpdateFragmentTime(samples);
    voice_budget = voice_pool->poolSize();

    BeginChannels();
    ProcessSuspensionsChanges();
    ImportEvents(samples);

    // Every channel's events come before any channel's voices: a note may steal from a channel
    // before its own, and the victim has to fade out in this very fragment.
    for (EngineChannel* channel : channels) ProcessEvents(*channel, samples);
    for (EngineChannel* channel : channels) RenderActiveVoices(*channel, samples);
    RenderStolenVoices(samples);

    for (EngineChannel* channel : channels) {
        if (!channel->fx_sends.empty()) RouteAudio(*channel, samples);
        PostProcess(*channel);
    }
    ClearEventLists();
    PublishCounts();
    ProcessPendingStreamDeletions();

    for (EngineChannel* channel : channels) channel->EndCycle();
    frame_time += samples;
}

void Engine::BeginChannels() {
    for (EngineChannel* channel : channels) {
        if (channel->BeginCycle()) ResetSuspendedRegions();
        channel->muted = channel->GetMute() != 0;
        channel->ChooseRenderBuffers(*audio_device);
        channel->voices_this_cycle = 0;
        channel->streams_this_cycle = 0;
    }
}

void Engine::RenderActiveVoices(EngineChannel& channel, unsigned samples) {
    if (channel.muted) {
        channel.ForEachVoice([&](VoiceIterator voice) { HoldMutedVoice(channel, voice); });
    } else {
        channel.ForEachVoice([&](VoiceIterator voice) { RenderVoice(channel, voice, samples); });
    }
}

/// A muted channel's voices stand still. So one that was killed would never fade out, and a note
/// that stole it would wait for ever; and one that was released would sound its release when the
/// channel is heard again, long after its note was let go. Either ends at once.
void Engine::HoldMutedVoice(EngineChannel& channel, VoiceIterator voice) {
    const bool held = voice->IsActive() && !voice->IsKillPending() &&
                      !IsReleased(*voice, *channel.keys[voice->note_key].events);
    if (held) return;
    voice->KillImmediately(false);
    FreeVoice(channel, voice);
}

/// A note whose victim still fades out, as it may in a fragment too short for its fade-out, waits
/// for the next fragment.
void Engine::RenderStolenVoices(unsigned samples) {
    bool victimsFading = false;
    bool victimsLookedFor = false;
    for (EventIterator next = stolen_note_queue.first(); next;) {
        EventIterator noteOn = next++;
        auto& channel = static_cast<EngineChannel&>(*noteOn->engine_channel);
        midi_key_info_t& key = channel.keys[noteOn->key];
        if (key.voices->poolIsEmpty() && channel.instrument && !channel.muted) {
            if (!std::exchange(victimsLookedFor, true)) victimsFading = AnyKilledVoiceFading();
            if (victimsFading) {
                key.queued_layers_release = LastRelease(*key.events, key.queued_layers_release,
                                                        [](const Event&) { return true; });
                continue;
            }
        }
        LaunchStolenNote(channel, key, *noteOn, samples);
        stolen_note_queue.free(noteOn);
    }
}

void Engine::LaunchStolenNote(EngineChannel& channel, midi_key_info_t& key, Event& noteOn,
                              unsigned samples) {
    // A channel muted or emptied meanwhile drops its notes, as it would a new one.
    const bool playable = channel.instrument && !channel.muted;
    if (const auto voice = playable
                               ? LaunchVoice(channel, noteOn, noteOn.layer, Launch::kAfterTheft)
                               : VoiceIterator{}) {
        // As a voice that had been free would be: not by a kill before its note.
        if (key.queued_layers_kill) voice->Kill(*key.queued_layers_kill);
        const std::optional<Event>& release = key.queued_layers_release;
        if (release && voice->Heeds(*release)) voice->Release();
        RenderVoice(channel, voice, samples);
    } else if (playable) {
        Print("gig::Engine: ERROR, voice stealing didn't work out!\n");
    }

    if (--key.thefts_queued == 0) {
        key.queued_layers_kill.reset();
        key.queued_layers_release.reset();
    }
    if (!key.IsSounding()) key.events->clear();
}

midi_key_info_t& Engine::WaitingKey(const Event& noteOn) {
    return static_cast<EngineChannel&>(*noteOn.engine_channel).keys[noteOn.key];
}

bool Engine::AnyKilledVoiceFading() {
    bool fading = false;
    for (EngineChannel* channel : channels) {
        channel->ForEachVoice([&](VoiceIterator voice) { fading |= voice->IsKillPending(); });
    }
    return fading;
}

/// The notes that wait go on to the next fragment from its first frame, with the kill that reached
/// them in this one. Their keys' lists start anew.
void Engine::CarryWaitingNotes() {
    for (Event& noteOn : stolen_note_queue.items()) {
        midi_key_info_t& key = WaitingKey(noteOn);
        noteOn.fragment_pos = 0;
        if (key.queued_layers_kill) key.queued_layers_kill->fragment_pos = 0;
        key.events->clear();
    }
}

/// On a reset, with every voice.
void Engine::DropWaitingNotes() {
    for (Event& noteOn : stolen_note_queue.items()) {
        midi_key_info_t& key = WaitingKey(noteOn);
        key.thefts_queued = 0;
        key.queued_layers_kill.reset();
        key.queued_layers_release.reset();
        if (!key.IsSounding()) key.events->clear();
    }
    stolen_note_queue.clear();
}

void Engine::RenderVoice(EngineChannel& channel, VoiceIterator voice, unsigned samples) {
    if (voice->IsActive()) voice->Render(samples);
    if (!voice->IsActive()) {
        FreeVoice(channel, voice);
        return;
    }
    ++channel.voices_this_cycle;
    if (voice->IsStreaming()) ++channel.streams_this_cycle;
}

void Engine::PostProcess(EngineChannel& channel) {
    FreeEmptyKeys(channel);
    channel.ClearEventLists();
}

void Engine::ClearEventLists() {
    global_events.clear();
    CarryWaitingNotes();
}

void Engine::PublishCounts() {
    int voices = 0;
    for (EngineChannel* channel : channels) {
        if (channel->muted) continue;
        channel->SetVoiceCount(channel->voices_this_cycle);
        channel->SetDiskStreamCount(channel->streams_this_cycle);
        voices += channel->voices_this_cycle;
    }
    voice_count = voices;
    voice_count_max = std::max(voices, VoiceCountMax());
}

/// The only way out of its key for a voice that has sounded, and so the one place where an orphan
/// gives up its dimension region. Only between the channel's `BeginCycle` and `EndCycle`.
void Engine::FreeVoice(EngineChannel& channel, VoiceIterator voice) {
    if (!voice) {
        PrintError("Couldn't release voice! (!itVoice)\n");
        return;
    }
    if (std::exchange(voice->orphan, false)) disk_thread->OrderDeletionOfDimreg(voice->dim_region);
    channel.keys[voice->note_key].voices->free(voice);
}

void Engine::FreeEmptyKeys(EngineChannel& channel) {
    for (auto entry = channel.active_keys.first(); entry;) {
        const int key = static_cast<int>(*entry++);
        if (channel.keys[key].voices->isEmpty()) FreeKey(channel, key);
    }
}

void Engine::FreeKey(EngineChannel& channel, int number) {
    midi_key_info_t& key = channel.keys[number];
    if (!key.voices->isEmpty()) {
        Print("gig::Engine: Oops, tried to free a key which contains voices.\n");
        return;
    }
    key.active = false;
    key.release_trigger_pending = false;
    key.events->clear();
    channel.active_keys.free(key.active_entry);
    key.active_entry = {};
    // A layer that waits for its voice stands for the note in its group.
    if (key.thefts_queued == 0) channel.key_group_owner.Release(number);
}

/// A cycle without sound, for the thread that has paused the engine. Afterwards no stream and no
/// order names the sample of an ended voice.
void Engine::FreeEndedVoices() {
    for (EngineChannel* channel : channels) {
        if (channel->BeginCycle()) ResetSuspendedRegions();
        channel->ForEachVoice([&](VoiceIterator voice) {
            if (!voice->IsActive()) FreeVoice(*channel, voice);
        });
        FreeEmptyKeys(*channel);
        channel->EndCycle();
    }
    if (!disk_thread) return;
    disk_thread->ServeOrders();
    ProcessPendingStreamDeletions();
}

void Engine::EndAllVoices() {
    DropWaitingNotes();
    for (EngineChannel* channel : channels) {
        channel->ForEachVoice([](VoiceIterator voice) { voice->KillImmediately(false); });
        channel->SetVoiceCount(0);
        channel->SetDiskStreamCount(0);
    }
    FreeEndedVoices();
    voice_count = 0;
}

}  // namespace Varnox::gig
