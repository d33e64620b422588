/*
 * Plays constants instead of sounds, so that a test can tell from sample values what was routed
 * where. MIDI events reach an engine channel, which journals them and counts its held notes; a
 * cycle then has each connected channel add its level to two device channels and to the
 * destinations of its effect sends. The first channel to connect to an audio device creates the
 * engine, later ones join it, and the last one to leave destroys it. Instrument loads go through
 * one shared manager, which a test can stop halfway to look at the state in between.
 */
#include "support/FakeEngine.h"

#include <algorithm>
#include <span>

#include "SamplerChannel.h"
#include "common/Immortal.h"
#include "common/global_private.h"
#include "drivers/audio/AudioOutputDevice.h"
#include "drivers/midi/MidiInputPort.h"
#include "effects/EffectChain.h"
#include "engines/EngineFactory.h"
#include "engines/EngineType.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

// Adds rather than overwrites, so that engine channels and sends with the same destination sum up.
// A null channel is skipped.
void AddTo(AudioChannel* channel, float level, unsigned samples) {
    if (!channel) return;
    for (float& sample : std::span(channel->Buffer(), samples)) sample += level;
}

AudioChannel* DestinationOf(const FxSend& send, int output, AudioOutputDevice& device) {
    const int chain = send.DestinationMasterEffectChain();
    // A negative chain number means that the send goes straight to a device channel; from 0 on it
    // selects a master effect chain, and the send feeds an input of one of its effects.
    if (chain < 0) return device.Channel(send.DestinationChannel(output));
    const Effect* effect =
        device.MasterEffectChain(chain)->GetEffect(send.DestinationMasterEffect());
    return effect->InputChannel(output);
}

}  // namespace

void RegisterFakeEngine() {
    EngineType::Register<FakeEngine, FakeEngineChannel>("FAKE", "FakeEngine");
}

FakeInstrumentManager& FakeInstrumentManager::Instance() {
    static Immortal<FakeInstrumentManager> manager;
    return *manager;
}

void FakeInstrumentManager::HoldLoads() {
    const std::lock_guard guard(mutex);
    held = true;
}

void FakeInstrumentManager::ReleaseLoads() {
    const std::lock_guard guard(mutex);
    held = false;
    released.notify_all();
}

void FakeInstrumentManager::WaitWhileHeld() {
    std::unique_lock lock(mutex);
    // The wait gives the mutex up, so ReleaseLoads() can get in to clear the flag.
    released.wait(lock, [&] { return !held; });
}

bool FakeInstrumentManager::WaitFor(const String& line) const {
    return WaitUntil([&] { return std::ranges::count(journal.Read(), line) > 0; });
}

void FakeInstrumentManager::Load(const instrument_id_t& id) {
    journal.Add("loading", id.FileName, id.Index);
    // Sits between the two journal lines: while loads are held, "loading" is there and "loaded" is
    // not. A load of "missing" also waits here before it throws.
    WaitWhileHeld();
    if (id.FileName == "missing") throw InstrumentManagerException("No such file: missing");
    journal.Add("loaded", id.FileName, id.Index);
}

InstrumentManager::mode_t FakeInstrumentManager::GetMode(const instrument_id_t& id) {
    const std::lock_guard guard(mutex);
    // Looks first, because modes[id] alone would add an entry for an instrument whose mode was
    // never set.
    return modes.contains(id) ? modes[id] : ON_DEMAND;
}

void FakeInstrumentManager::SetMode(const instrument_id_t& id, mode_t mode) {
    // Must come before the guard: it locks the same mutex, which is not recursive.
    WaitWhileHeld();
    const std::lock_guard guard(mutex);
    modes[id] = mode;
    journal.Add("mode", id.FileName, id.Index, mode);
}

FakeEngine::~FakeEngine() {
    Unregister();
    // Connect() added the engine as a listener. It has to leave while its journal still exists,
    // since SendSysex() writes there.
    MidiInputPort::RemoveSysexListener(this);
}

int FakeEngine::RenderAudio(unsigned samples) {
    // Held for the whole cycle, so that no channel or send comes or goes while the loops run over
    // them.
    const std::lock_guard guard(mutex);
    for (FakeEngineChannel* channel : channels) channel->Render(*device, samples);
    ++cycles;
    return renderResult;
}

void FakeEngine::SendSysex(const void* data, unsigned size, MidiInputPort*) {
    journal.Add("sysex", String(static_cast<const char*>(data), size));
}

InstrumentManager* FakeEngine::GetInstrumentManager() {
    return &FakeInstrumentManager::Instance();
}

FakeEngineChannel::~FakeEngineChannel() {
    // MIDI goes first: the next call clears the engine pointer, which the note handlers read
    // without a lock.
    DisconnectMidiInputPort();
    DisconnectAudioOutputDevice();
    // Written last, so a test that finds this line knows that both connections are gone.
    FakeInstrumentManager::Instance().journal.Add("channel deleted");
}

void FakeEngineChannel::SendNoteOn(uint8_t key, uint8_t velocity) {
    // The unary plus turns the bytes into int, so that the journal gets numbers and not
    // characters.
    midi.Add("on", +key, +velocity);
    CountNotes(1);
}

void FakeEngineChannel::SendNoteOn(uint8_t key, uint8_t velocity, int fragmentPos) {
    midi.Add("on", +key, +velocity, "at", fragmentPos);
    CountNotes(1);
}

void FakeEngineChannel::SendNoteOff(uint8_t key, uint8_t velocity) {
    midi.Add("off", +key, +velocity);
    CountNotes(-1);
}

void FakeEngineChannel::SendNoteOff(uint8_t key, uint8_t velocity, int fragmentPos) {
    midi.Add("off", +key, +velocity, "at", fragmentPos);
    CountNotes(-1);
}

void FakeEngineChannel::SendPitchbend(int value) {
    midi.Add("bend", value);
}

void FakeEngineChannel::SendPitchbend(int value, int fragmentPos) {
    midi.Add("bend", value, "at", fragmentPos);
}

void FakeEngineChannel::SendControlChange(uint8_t controller, uint8_t value) {
    midi.Add("cc", +controller, +value);
}

void FakeEngineChannel::SendControlChange(uint8_t controller, uint8_t value, int fragmentPos) {
    midi.Add("cc", +controller, +value, "at", fragmentPos);
}

void FakeEngineChannel::CountNotes(int change) {
    // Nothing is counted without an engine, and a change that would take the count below 0 is
    // dropped whole: a note-off with no note held leaves it at 0.
    if (!engine || heldNotes + change < 0) return;
    SetVoiceCount(heldNotes += change);
    // Gets the same change as the channel, so it stays the sum over the engine's channels: 2 held
    // notes in one and 1 in another make 3 voices.
    engine->voices += change;
}

void FakeEngineChannel::Render(AudioOutputDevice& device, unsigned samples) {
    // A volume of 0.5 and 3 held notes give 1.5; a send with level 0.5 then adds 0.75 to its
    // destination.
    const float level = volume * static_cast<float>(heldNotes);
    for (int output = 0; output < 2; ++output) {
        AddTo(device.Channel(outputs[output]), level, samples);
        for (const auto& send : sends) {
            AddTo(DestinationOf(*send, output, device), level * send->Level(), samples);
        }
    }
}

void FakeEngineChannel::PrepareLoadInstrument(const char* fileName, unsigned instrumentIndex) {
    const std::lock_guard guard(preparedMutex);
    prepared = {fileName, instrumentIndex};
    status = 0;
}

InstrumentManager::instrument_id_t FakeEngineChannel::Prepared() const {
    const std::lock_guard guard(preparedMutex);
    return prepared;
}

void FakeEngineChannel::LoadInstrument() {
    // Works on a copy, so preparedMutex is free during a load that may be held for long, and the
    // file name can still be read. If the load throws, the status stays at 0.
    FakeInstrumentManager::Instance().Load(Prepared());
    status = 100;
}

void FakeEngineChannel::Connect(AudioOutputDevice* device) {
    // Keeps the engine and the held notes when the device is the current one.
    if (device == GetAudioOutputDevice()) return;
    DisconnectAudioOutputDevice();

    for (Engine* candidate : EngineFactory::EngineInstances()) {
        auto* fake = dynamic_cast<FakeEngine*>(candidate);
        // Channels on one device share an engine. Engines of other types turn into null in the
        // cast and are passed over.
        if (fake && fake->device == device) engine = fake;
    }
    if (!engine) {
        engine = static_cast<FakeEngine*>(EngineFactory::Create("FAKE"));
        engine->device = device;
        MidiInputPort::AddSysexListener(engine);
    }
    {
        // Locks the engine chosen above, which may be in the middle of a cycle for its other
        // channels.
        const auto pause = PauseEngine();
        engine->channels.insert(this);
    }
    device->AcquireChannels(Channels());
}

void FakeEngineChannel::DisconnectAudioOutputDevice() {
    if (!engine) return;
    // Needs the engine: CountNotes() does nothing without one, and the held notes would stay in
    // the voices of an engine that other channels go on using.
    Reset();
    {
        // The block ends the lock before the engine is destroyed below, as the mutex is a member
        // of it.
        const auto pause = PauseEngine();
        engine->channels.erase(this);
    }
    if (engine->channels.empty()) {
        engine->device->Disconnect(engine);
        EngineFactory::Destroy(engine);
    }
    engine = nullptr;
}

AudioOutputDevice* FakeEngineChannel::GetAudioOutputDevice() const {
    return engine ? engine->device : nullptr;
}

void FakeEngineChannel::SetOutputChannel(unsigned output, unsigned deviceChannel) {
    if (output >= Channels()) throw Exception("Invalid engine audio channel " + ToString(output));
    outputs[output] = static_cast<int>(deviceChannel);
}

std::unique_lock<std::mutex> FakeEngineChannel::PauseEngine() {
    // Without an engine the lock is empty, since no cycle can reach the channel then.
    return engine ? std::unique_lock(engine->mutex) : std::unique_lock<std::mutex>();
}

FxSend* FakeEngineChannel::AddFxSend(uint8_t midiController, String name) {
    // A cycle walks through the vector, which may move its elements when it grows. The sends
    // themselves stay where they are, so pointers handed out earlier remain valid.
    const auto pause = PauseEngine();
    sends.push_back(std::make_unique<FxSend>(this, midiController, std::move(name)));
    ReportSendCount();
    return sends.back().get();
}

void FakeEngineChannel::RemoveFxSend(FxSend* send) {
    const auto pause = PauseEngine();
    // Deletes the send, so the pointer is dead afterwards. An unknown pointer removes nothing, but
    // the count is reported all the same.
    std::erase_if(sends, [&](const auto& candidate) { return candidate.get() == send; });
    ReportSendCount();
}

FxSend* FakeEngineChannel::GetFxSend(unsigned index) const {
    return index < sends.size() ? sends[index].get() : nullptr;
}

void FakeEngineChannel::ReportSendCount() {
    // The event carries the index of the sampler channel, so a channel that belongs to none
    // reports nothing.
    if (BelongsTo(nullptr)) return;
    fireFxSendCountChanged(GetSamplerChannel()->Index(), static_cast<int>(sends.size()));
}

void FakeEngineChannel::Connect(MidiInputPort* newPort, midi_chan_t channel) {
    if (!newPort || newPort == port) return;
    DisconnectMidiInputPort();
    port = newPort;
    midiChannel = channel;
    port->Connect(this, channel);
}

void FakeEngineChannel::DisconnectMidiInputPort() {
    // Clears the member before the call, so a repeated or nested disconnect finds null and does
    // nothing.
    if (MidiInputPort* left = std::exchange(port, nullptr)) left->Disconnect(this);
}

}  // namespace Varnox::test
