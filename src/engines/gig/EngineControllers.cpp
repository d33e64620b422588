// What controllers and the pitch wheel do to a channel. Its voices read the same events, each at
// its position, while they render.

#include <algorithm>

#include "FxSend.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/EventLists.h"
#include "sorvel/gig.h"

namespace Varnox::gig {
namespace {

using Trigger = ::gig::MidiRuleCtrlTrigger::trigger_t;

constexpr float kShortestPortamento = 0.1f;  // Seconds.
constexpr float kPortamentoPerStep = 0.2519685f;

constexpr int kRpnCoarseTuning = 2;
constexpr int kMaxTranspose = 24;

constexpr std::uint8_t kTriggerWithoutVelocity = 255;
constexpr std::uint8_t kDefaultTriggerVelocity = 100;

bool Fires(const Trigger& trigger, int from, int to) {
    const int point = trigger.TriggerPoint;
    return trigger.Descending ? from > point && point >= to : from < point && point <= to;
}

/// The trigger's note, at the moment of `cause`, and after the notes that fired before it.
Event NoteOf(const Trigger& trigger, Event cause, std::uint32_t firedBefore) {
    cause.sequence += std::min(firedBefore + 1, Event::kSequenceStep - 1);
    const bool noteOff = trigger.NoteOff || trigger.Velocity == 0;
    cause.type = noteOff ? Event::evt_note_off : Event::evt_note_on;
    cause.key = trigger.Key;
    cause.velocity = noteOff || trigger.Velocity == kTriggerWithoutVelocity
                         ? kDefaultTriggerVelocity
                         : std::min(trigger.Velocity, kMaxMidiValue);
    return cause;
}

bool IsPedal(int controller) {
    return controller == midi::kSustain || controller == midi::kSostenuto;
}

bool IsOn(const Event& event) {
    return event.controller_value >= midi::kCentre;
}

}  // namespace

void Engine::ProcessPitchbend(EngineChannel& channel, const Event& event) {
    channel.pitch = event.pitch;
}

void Engine::ProcessControlChange(EngineChannel& channel, Event& event) {
    if (channel.instrument) ApplyMidiRules(channel, event);
    channel.controller_values[event.controller] = event.controller_value;

    if (IsPedal(event.controller)) {
        MovePedal(channel, event.controller, IsOn(event), event);
    } else {
        ApplyController(channel, event);
    }

    for (const auto& send : channel.fx_sends) {
        if (send->MidiController() == event.controller) send->SetLevel(event.controller_value);
    }
}

/// Before the controller's new value is stored: a trigger fires on the way from the old one.
void Engine::ApplyMidiRules(EngineChannel& channel, const Event& event) {
    const int from = channel.controller_values[event.controller];
    std::uint32_t fired = 0;
    for (int i = 0; const ::gig::MidiRule* anyRule = channel.instrument->GetMidiRule(i); ++i) {
        const auto* rule = dynamic_cast<const ::gig::MidiRuleCtrlTrigger*>(anyRule);
        if (!rule || rule->ControllerNumber != event.controller) continue;

        for (const Trigger& trigger : std::span(std::data(rule->pTriggers), rule->Triggers)) {
            if (!Fires(trigger, from, event.controller_value)) continue;
            const EventIterator note = AppendEvent(global_events, NoteOf(trigger, event, fired++));
            if (!note) continue;
            if (note->type == Event::evt_note_on) {
                ProcessNoteOn(channel, note);
            } else {
                ProcessNoteOff(channel, note);
            }
        }
    }
}

void Engine::ApplyController(EngineChannel& channel, Event& event) {
    const std::uint8_t value = event.controller_value;
    switch (event.controller) {
        case midi::kPortamentoTime:
            channel.portamento_time = kShortestPortamento + value * kPortamentoPerStep;
            break;
        case midi::kDataEntry: ApplyDataEntry(channel, event); break;
        case midi::kVolume:
            channel.midi_volume = VolumeCurve[value];
            channel.StatusChanged(true);
            break;
        case midi::kPan: channel.SetPanPosition(value); break;
        case midi::kPortamento:
            SwitchMode(channel, channel.portamento_on, IsOn(event), event);
            break;
        case midi::kRpnLsb: channel.SetMidiRpnControllerLsb(value); break;
        case midi::kRpnMsb: channel.SetMidiRpnControllerMsb(value); break;
        case midi::kAllSoundOff: KillAllVoices(channel, event); break;
        case midi::kResetAllControllers: ResetControllers(channel, event); break;
        case midi::kAllNotesOff: ReleaseAllVoices(channel, event); break;
        case midi::kMonoModeOn: SwitchMode(channel, channel.mono_mode, true, event); break;
        case midi::kPolyModeOn: SwitchMode(channel, channel.mono_mode, false, event); break;
        default: break;
    }
}

void Engine::ApplyDataEntry(EngineChannel& channel, const Event& event) {
    if (channel.GetMidiRpnController() == kRpnCoarseTuning) {
        channel.transpose =
            std::clamp(event.controller_value - midi::kCentre, -kMaxTranspose, kMaxTranspose);
        // The note-offs of the sounding notes will arrive at other keys now.
        ReleaseAllVoices(channel, event);
    }
    channel.ResetMidiRpnController();
}

/// Also on a muted channel, so that it brings back only what the pedals still hold when it is heard
/// again.
void Engine::MovePedal(EngineChannel& channel, int controller, bool down, const Event& event) {
    const bool sustain = controller == midi::kSustain;
    bool& pedal = sustain ? channel.sustain_pedal : channel.sostenuto_pedal;
    if (pedal == down) return;
    pedal = down;
    sustain ? FollowSustainPedal(channel, event) : FollowSostenutoPedal(channel, event);
}

/// The pedals go up as they would on their own, and let go of the notes that only they held. The
/// voices centre their bend as they meet the event.
void Engine::ResetControllers(EngineChannel& channel, const Event& event) {
    MovePedal(channel, midi::kSustain, false, event);
    MovePedal(channel, midi::kSostenuto, false, event);
    // As for a change of the coarse tuning.
    if (channel.transpose != 0) ReleaseAllVoices(channel, event);
    channel.ResetControllers();
}

void Engine::SwitchMode(EngineChannel& channel, bool& mode, bool on, Event& event) {
    if (mode != on) KillAllVoices(channel, event);
    mode = on;
}

/// Going down, the pedal also catches the notes that are already dying away.
void Engine::FollowSustainPedal(EngineChannel& channel, const Event& event) {
    for (int number = 0; number < kMidiKeyCount; ++number) {
        midi_key_info_t& key = channel.keys[number];
        if (!key.IsSounding() || key.pressed) continue;
        if (channel.sustain_pedal) {
            AppendEvent(*key.events, event, Event::evt_cancel_release);
        } else if (ShouldReleaseVoice(channel, number)) {
            AppendEvent(*key.events, event, Event::evt_release);
        }
    }
}

void Engine::FollowSostenutoPedal(EngineChannel& channel, const Event& event) {
    for (int number = 0; number < kMidiKeyCount; ++number) {
        midi_key_info_t& key = channel.keys[number];
        if (channel.sostenuto_pedal) {
            channel.sostenuto_keys[number] = key.IsSounding() && key.pressed;
        } else if (channel.sostenuto_keys[number] && key.IsSounding() && !key.pressed &&
                   !channel.sustain_pedal) {
            AppendEvent(*key.events, event, Event::evt_release);
        }
    }
}

}  // namespace Varnox::gig
