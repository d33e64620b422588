// Note-ons and note-offs: what they do to the keys, in poly and in mono mode.

#include "common/Console.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/EventLists.h"
#include "sorvel/gig.h"

namespace Varnox::gig {
namespace {

/// False for a note that would lie off the keyboard.
bool Transpose(Event& note, int semitones) {
    const int key = note.key + semitones;
    if (key < 0 || key >= kMidiKeyCount) return false;
    note.key = static_cast<std::uint8_t>(key);
    return true;
}

/// The end of a cycle empties the lists of active keys only.
void DropIfUnheard(midi_key_info_t& key, RTList<Event>::Iterator event) {
    if (!key.IsSounding()) key.events->free(event);
}

}  // namespace

void Engine::ProcessEvents(EngineChannel& channel, unsigned samples) {
    channel.ImportEvents(*event_generator, samples);
    for (EventIterator next = channel.events->first(); next;) {
        const EventIterator event = next++;  // A note moves on to its key's list.
        switch (event->type) {
            case Event::evt_note_on: ProcessNoteOn(channel, event); break;
            case Event::evt_note_off: ProcessNoteOff(channel, event); break;
            case Event::evt_pitchbend: ProcessPitchbend(channel, *event); break;
            case Event::evt_control_change: ProcessControlChange(channel, *event); break;
            default: break;
        }
    }
    ClearTheftBookmarks();
}

void Engine::ProcessNoteOn(EngineChannel& channel, EventIterator event) {
    if (channel.muted || !channel.instrument || !Transpose(*event, channel.transpose)) return;
    const int number = event->key;
    midi_key_info_t& key = channel.keys[number];
    event = event.moveToEndOf(&*key.events);

    if (channel.mono_mode) TakeOverSoloKey(channel, *event);
    FollowKeySwitch(channel, number);
    key.pressed = true;
    key.velocity = event->velocity;
    key.note_on_time = frame_time + event->FragmentPos();
    if (key.active && !channel.sustain_pedal) {
        AppendEvent(*key.events, *event, Event::evt_cancel_release);
    }

    LaunchLayers(channel, *event, Launch::kNoteOn);
    DropIfUnheard(key, event);

    if (!channel.mono_mode || channel.portamento_pos < 0) {
        channel.portamento_pos = static_cast<float>(number);
    }
    ++key.round_robin;
}

/// Mono mode: the note takes over from all that the solo line sounds. That is more than the newest
/// active key: a held key that the solo line went back to keeps its place among them, ahead of the
/// note it gave way to while that one dies away.
void Engine::TakeOverSoloKey(EngineChannel& channel, Event& noteOn) {
    if (channel.portamento_on) {
        if (const VoiceIterator voice = SoloLineVoice(channel)) voice->UpdatePortamentoPos(noteOn);
    }
    for (const unsigned number : channel.active_keys.items()) {
        channel.keys[number].KillNoteVoices(noteOn);
    }
    for (midi_key_info_t& key : channel.keys) key.KillQueuedLayers(noteOn);
    channel.solo_key = noteOn.key;
}

/// The voice whose pitch the next note glides from: the solo key's newest, or, once that key was
/// let go, the newest of the key that sounded last.
Engine::VoiceIterator Engine::SoloLineVoice(EngineChannel& channel) {
    if (channel.solo_key != EngineChannel::kNoKey) {
        if (const VoiceIterator voice = channel.keys[channel.solo_key].voices->last()) return voice;
    }
    const auto newestKey = channel.active_keys.last();
    return newestKey ? channel.keys[*newestKey].voices->last() : VoiceIterator{};
}

void Engine::FollowKeySwitch(EngineChannel& channel, int key) {
    const int low = channel.instrument->DimensionKeyRange.low;
    const int high = channel.instrument->DimensionKeyRange.high;
    if (key < low || key > high) return;
    channel.current_key_dimension =
        static_cast<float>(key - low) / static_cast<float>(high - low + 1);
}

/// Also on a muted channel, so that it brings back only the keys still held when it is heard again.
void Engine::ProcessNoteOff(EngineChannel& channel, EventIterator event) {
    if (!Transpose(*event, channel.transpose)) return;
    midi_key_info_t& key = channel.keys[event->key];
    key.pressed = false;
    event = event.moveToEndOf(&*key.events);

    bool release = key.IsSounding() && ShouldReleaseVoice(channel, event->key);
    if (channel.mono_mode && channel.instrument) {
        if (!ReturnToHeldKey(channel, *event)) {
            channel.portamento_pos = EngineChannel::kNoKey;
        } else if (key.active) {
            key.KillNoteVoices(*event);
            // A voice that is yet to be launched cannot be killed, but it can be released.
            release = release && key.thefts_queued > 0;
        }
    }
    if (release) ReleaseKey(channel, *event);
    DropIfUnheard(key, event);
}

/// Mono mode: when the solo key is let go, the highest key that is still held sounds again.
/// Returns whether one does.
bool Engine::ReturnToHeldKey(EngineChannel& channel, Event& noteOff) {
    if (noteOff.key != channel.solo_key) return false;
    channel.solo_key = channel.HighestPressedKey();
    if (channel.solo_key == EngineChannel::kNoKey) return false;

    const VoiceIterator oldestVoice = channel.keys[noteOff.key].voices->first();
    if (channel.portamento_on && oldestVoice) oldestVoice->UpdatePortamentoPos(noteOff);

    midi_key_info_t& held = channel.keys[channel.solo_key];
    const EventIterator noteOn = held.events->allocAppend();
    if (!noteOn) {
        Print("Could not respawn voice, no free event left\n");
        return true;
    }
    *noteOn = noteOff;
    noteOn->type = Event::evt_note_on;
    noteOn->key = static_cast<std::uint8_t>(channel.solo_key);
    noteOn->velocity = held.velocity;
    LaunchLayers(channel, *noteOn, Launch::kReturnToKey);
    DropIfUnheard(held, noteOn);
    return true;
}

void Engine::ReleaseKey(EngineChannel& channel, Event& noteOff) {
    noteOff.type = Event::evt_release;

    midi_key_info_t& key = channel.keys[noteOff.key];
    if (!key.release_trigger_pending || !channel.instrument) return;
    key.release_trigger_pending = false;
    // Unheard, its sound would have passed before the channel is heard again.
    if (channel.muted) return;
    noteOff.velocity = key.velocity;
    LaunchLayers(channel, noteOff, Launch::kReleaseTrigger);
}

bool Engine::ShouldReleaseVoice(const EngineChannel& channel, int key) {
    return !channel.sustain_pedal && !(channel.sostenuto_pedal && channel.sostenuto_keys[key]);
}

void Engine::KillAllVoices(EngineChannel& channel, Event& event) {
    channel.ForEachVoice([&](VoiceIterator voice) {
        voice->Kill(event);
        --voice_budget;
    });
    for (midi_key_info_t& key : channel.keys) key.KillQueuedLayers(event);
}

void Engine::ReleaseAllVoices(EngineChannel& channel, const Event& event) {
    for (midi_key_info_t& key : channel.keys) {
        if (key.IsSounding()) AppendEvent(*key.events, event, Event::evt_release);
    }
}

}  // namespace Varnox::gig
