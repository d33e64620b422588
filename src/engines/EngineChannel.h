#pragma once

#include <cstdint>

#include "common/ListenerList.h"
#include "common/Listeners.h"
#include "common/Relaxed.h"
#include "common/global.h"
#include "common/midi.h"

namespace Varnox {

class AudioOutputDevice;
class Engine;
class FxSend;
class MidiInputPort;
class Sampler;
class SamplerChannel;
class VirtualMidiDevice;

/// An engine's side of one sampler channel: it receives the channel's MIDI, holds its instrument
/// and routes its audio. Made and destroyed by EngineChannelFactory.
///
/// Virtual operations run under the control lock unless they name another thread. The state that
/// this base class keeps is atomic: any thread may read it, and may see a value one cycle old.
class EngineChannel {
public:
    EngineChannel() = default;
    EngineChannel(const EngineChannel&) = delete;
    EngineChannel& operator=(const EngineChannel&) = delete;
    /// Runs on the loader's thread if the channel was destroyed during a background load.
    virtual ~EngineChannel() = default;

    // The instrument

    /// Also on the MIDI thread, for a program change. Only records what to load.
    virtual void PrepareLoadInstrument(const char* fileName, unsigned instrumentIndex) = 0;
    /// Also on the loader's thread, while any other operation runs. Slow; throws on failure.
    virtual void LoadInstrument() = 0;
    virtual String InstrumentFileName() const = 0;
    virtual String InstrumentName() const = 0;
    virtual int InstrumentIndex() const = 0;
    /// The progress of the load in percent, or a negative code for its failure.
    virtual int InstrumentStatus() const = 0;

    // MIDI thread. An event without a fragment position is placed by its time of arrival.

    virtual void SendNoteOn(uint8_t key, uint8_t velocity) = 0;
    virtual void SendNoteOn(uint8_t key, uint8_t velocity, int fragmentPos) = 0;
    virtual void SendNoteOff(uint8_t key, uint8_t velocity) = 0;
    virtual void SendNoteOff(uint8_t key, uint8_t velocity, int fragmentPos) = 0;
    virtual void SendPitchbend(int value) = 0;
    virtual void SendPitchbend(int value, int fragmentPos) = 0;
    virtual void SendControlChange(uint8_t controller, uint8_t value) = 0;
    virtual void SendControlChange(uint8_t controller, uint8_t value, int fragmentPos) = 0;

    /// Releases all voices and resets the MIDI controllers.
    virtual void Reset() = 0;

    /// Any thread. Exchanges the flag that says "what a client sees of this channel has changed".
    /// Setters raise it; the control server polls and clears it.
    virtual bool StatusChanged(bool newStatus) = 0;

    // Audio

    virtual float Volume() const = 0;
    /// Also on the MIDI thread, for a program change.
    virtual void Volume(float volume) = 0;
    virtual float Pan() const = 0;
    virtual void Pan(float pan) = 0;
    /// Any thread. The number of audio channels that this channel produces.
    virtual unsigned Channels() const = 0;

    /// Joins the device's engine, which is made on first use.
    virtual void Connect(AudioOutputDevice* device) = 0;
    /// Leaves the engine, which may be rendering. If no other channel uses the engine, takes it
    /// out of the device and deletes it.
    virtual void DisconnectAudioOutputDevice() = 0;
    virtual AudioOutputDevice* GetAudioOutputDevice() const = 0;
    /// Null without a device.
    virtual Engine* GetEngine() const = 0;
    virtual String EngineName() const = 0;
    virtual void SetOutputChannel(unsigned engineChannel, unsigned deviceChannel) = 0;
    virtual int OutputChannel(unsigned engineChannel) const = 0;

    /// Adding and removing a send calls fireFxSendCountChanged().
    virtual FxSend* AddFxSend(uint8_t midiController, String name) = 0;
    virtual void RemoveFxSend(FxSend* send) = 0;
    /// By position, not by id. Null past the end.
    virtual FxSend* GetFxSend(unsigned index) const = 0;
    virtual unsigned GetFxSendCount() const = 0;

    // MIDI input. Port and channel call each other back, so either side may start.

    /// Leaves any other port, records the new one and then calls its Connect().
    virtual void Connect(MidiInputPort* port, midi_chan_t midiChannel) = 0;
    /// Forgets the port and then calls its Disconnect().
    virtual void DisconnectMidiInputPort() = 0;
    virtual MidiInputPort* GetMidiInputPort() const = 0;
    virtual midi_chan_t MidiChannel() const = 0;

    /// Also on an editor's thread. Once Disconnect() returns, the device is no longer used.
    virtual void Connect(VirtualMidiDevice* device) = 0;
    virtual void Disconnect(VirtualMidiDevice* device) = 0;

    // Mute and solo

    static constexpr int kMutedBySolo = -1;
    static constexpr int kNotMuted = 0;
    static constexpr int kMuted = 1;

    int GetMute() const { return mute; }
    /// Throws for anything but the three states.
    void SetMute(int state);
    bool GetSolo() const { return solo; }
    void SetSolo(bool on);

    // Bank and program, set on the MIDI thread. The first bank byte after a program change starts
    // a new selection. A lone byte of either kind counts as the low byte of the bank number.

    uint8_t GetMidiProgram() const { return program; }
    void SetMidiProgram(uint8_t newProgram);
    uint8_t GetMidiBankMsb() const;
    void SetMidiBankMsb(uint8_t value);
    uint8_t GetMidiBankLsb() const;
    void SetMidiBankLsb(uint8_t value);

    // The selected registered parameter, set on the audio thread

    /// MSB * 256 + LSB, or -1 when none is selected.
    int GetMidiRpnController() const;
    void SetMidiRpnControllerMsb(uint8_t value);
    void SetMidiRpnControllerLsb(uint8_t value);
    void ResetMidiRpnController();

    // The MIDI instrument map that program changes consult

    static constexpr int kNoMap = -1;
    static constexpr int kDefaultMap = -2;

    bool UsesNoMidiInstrumentMap() const { return map == kNoMap; }
    bool UsesDefaultMidiInstrumentMap() const { return map == kDefaultMap; }
    void SetMidiInstrumentMapToNone() { ChangeMap(kNoMap); }
    void SetMidiInstrumentMapToDefault() { ChangeMap(kDefaultMap); }
    /// Throws if there is no such map.
    void SetMidiInstrumentMap(int mapId);
    /// Answers false instead of throwing. The audio thread may call it with an id from 0 to 127.
    bool TrySetMidiInstrumentMap(int mapId);
    /// Throws unless the channel has a map of its own. If that map has been removed, the channel
    /// falls back to none.
    int GetMidiInstrumentMap();

    /// How channels learn whether a map exists; until the mapper has handed this over, none does.
    /// For ids from 0 to 127 the callback must neither lock nor allocate.
    static void SetMapExistsCallback(bool (*mapExists)(int mapId));

    // Statistics, set on the audio thread

    unsigned GetVoiceCount() const { return voiceCount; }
    void SetVoiceCount(unsigned count) { voiceCount = count; }
    unsigned GetDiskStreamCount() const { return diskStreamCount; }
    void SetDiskStreamCount(unsigned count) { diskStreamCount = count; }

    // The owner

    void SetSamplerChannel(SamplerChannel* channel, Sampler* itsSampler = nullptr);
    /// Complains on the console when there is none.
    SamplerChannel* GetSamplerChannel() const;
    bool BelongsTo(const SamplerChannel* channel) const { return samplerChannel == channel; }
    Sampler* GetSampler() const { return sampler; }

    // Under the control lock

    void AddFxSendCountListener(FxSendCountListener* listener);
    void RemoveFxSendCountListener(FxSendCountListener* listener);
    void RemoveAllFxSendCountListeners();
    void fireFxSendCountChanged(int channelIndex, int newCount);

private:
    void ChangeMap(int newMap);

    Relaxed<int> mute = kNotMuted;
    Relaxed<bool> solo = false;

    Relaxed<uint8_t> program = 0;
    Relaxed<uint8_t> bankMsb = 0;
    Relaxed<uint8_t> bankLsb = 0;
    Relaxed<bool> bankMsbReceived = false;
    Relaxed<bool> bankLsbReceived = false;
    Relaxed<bool> programReceived = false;

    Relaxed<uint8_t> rpnMsb = 0;
    Relaxed<uint8_t> rpnLsb = 0;
    Relaxed<bool> rpnSelected = false;

    Relaxed<int> map = kNoMap;
    Relaxed<unsigned> voiceCount = 0;
    Relaxed<unsigned> diskStreamCount = 0;

    Relaxed<SamplerChannel*> samplerChannel = nullptr;
    Relaxed<Sampler*> sampler = nullptr;
    ListenerList<FxSendCountListener*> fxSendCountListeners;
};

}  // namespace Varnox
