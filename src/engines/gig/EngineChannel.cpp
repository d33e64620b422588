// A channel's place in its engine, its resets, and its volume and pan.

#include "engines/gig/EngineChannel.h"

#include <algorithm>
#include <cmath>

#include "FxSend.h"
#include "drivers/AudioChannel.h"
#include "drivers/midi/MidiInputPort.h"
#include "engines/gig/Engine.h"

namespace Varnox::gig {

EngineChannel::EngineChannel() = default;

EngineChannel::~EngineChannel() {
    ReleaseInstrument();
}

void EngineChannel::AttachToEngine(AudioOutputDevice* device) {
    if (!fx_sends.empty()) fx_buffers = MakeFxBuffers(*device);

    Engine* owner = Engine::AcquireEngine(this, device);
    const Engine::Pause pause(owner, std::adopt_lock);
    engine = owner;
    events.emplace(&owner->event_pool);
    for (midi_key_info_t& key : keys) {
        key.voices.emplace(owner->voice_pool.get());
        key.events.emplace(&owner->event_pool);
    }
    output_left = kLeft;
    output_right = kRight;
    ReserveInUseList(owner->MaxVoices());
    ResetInternal();
    MidiInputPort::AddSysexListener(owner);
}

void EngineChannel::DetachFromEngine() {
    Engine* owner = engine;
    if (!owner) return;

    owner->DisableAndLock();
    ResetInternal();
    events.reset();
    for (midi_key_info_t& key : keys) {
        key.voices.reset();
        key.events.reset();
    }
    output_left = kNoOutput;
    output_right = kNoOutput;
    fx_buffers = {};
    engine = nullptr;
    Engine::FreeEngine(this, owner->audio_device);
}

Varnox::Engine* EngineChannel::GetEngine() const {
    return engine;
}

AudioOutputDevice* EngineChannel::GetAudioOutputDevice() const {
    const Engine* owner = engine;
    return owner ? owner->audio_device : nullptr;
}

String EngineChannel::EngineName() const {
    return Engine::kName;
}

void EngineChannel::Reset() {
    Engine* owner = engine;
    const Engine::Pause pause(owner);
    ResetInternal();
    ResetControllers();
    if (owner) owner->Reset();
}

/// Round robins, the keys' velocities and all controllers stay as they are.
void EngineChannel::ResetInternal() {
    StatusChanged(true);

    // A channel leaves its engine clean, and has no pause then to keep two resets apart.
    Engine* owner = engine;
    if (!owner) return;

    // This frees every voice, and with them every active key and its place in a key group.
    owner->ResetInternal();
    for (midi_key_info_t& key : keys) key.pressed = false;
    current_key_dimension = 0;
    solo_key = kNoKey;
    portamento_pos = kNoKey;
    event_queue.Drain([](const Event&) {});
}

/// Mono mode and the portamento settings stay as they are.
void EngineChannel::ResetControllers() {
    controller_values.fill(0);
    pitch = 0;
    transpose = 0;
    sustain_pedal = false;
    sostenuto_pedal = false;
    volume = 1;
    midi_volume = 1;
    pan_left = 1;
    pan_right = 1;
    last_pan = midi::kCentre;
    for (const auto& send : fx_sends) send->Reset();
}

void EngineChannel::ActivateKey(int number) {
    midi_key_info_t& key = keys[number];
    if (key.active) return;
    key.active = true;
    key.active_entry = active_keys.allocAppend();  // Cannot fail: there is an entry for each key.
    *key.active_entry = number;
}

int EngineChannel::HighestPressedKey() const {
    for (int key = kMidiKeyCount - 1; key >= 0; --key) {
        if (keys[key].pressed) return key;
    }
    return kNoKey;
}

bool EngineChannel::StatusChanged(bool changed) {
    return status_changed.exchange(changed);
}

float EngineChannel::Volume() const {
    return static_cast<float>(volume);
}

void EngineChannel::Volume(float value) {
    volume = value;
    StatusChanged(true);
}

float EngineChannel::Pan() const {
    return static_cast<float>(last_pan - midi::kCentre) / midi::kCentre;
}

void EngineChannel::Pan(float value) {
    // Limited as a float, so that no value, NaN included, is out of range for the conversion.
    const float position = std::trunc(value * midi::kCentre) + midi::kCentre;
    SetPanPosition(static_cast<int>(std::fmin(std::fmax(position, 0.0f), kMaxMidiValue)));
}

void EngineChannel::SetPanPosition(int position) {
    pan_left = Engine::PanCurve[2 * midi::kCentre - position];
    pan_right = Engine::PanCurve[position];
    last_pan = position;
}

}  // namespace Varnox::gig
