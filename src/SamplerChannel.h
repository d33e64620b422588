#pragma once

#include "common/ListenerList.h"
#include "common/Listeners.h"
#include "common/global.h"
#include "common/midi.h"
#include "engines/EngineChannelFactory.h"

namespace Varnox {

class AudioOutputDevice;
class MidiInputDevice;
class MidiInputPort;
class Sampler;

/// One instrument slot as a user sees it. It keeps an engine channel wired to one audio output
/// device and one MIDI input port; the three may be chosen in any order. Use it under the control
/// lock.
class SamplerChannel {
public:
    ~SamplerChannel();
    SamplerChannel(const SamplerChannel&) = delete;
    SamplerChannel& operator=(const SamplerChannel&) = delete;

    int Index() const { return index; }
    Sampler* GetSampler() const { return sampler; }

    /// Replaces the engine channel, and with it the instrument, unless `type` is its EngineName().
    /// An unknown type changes nothing. If the device or the port refuses the new engine channel,
    /// the channel is left without that one and the error is passed on.
    void SetEngineType(const String& type);
    /// Null until an engine type is set.
    EngineChannel* GetEngineChannel() const { return engineChannel.get(); }

    /// If the engine cannot use `device`, the channel is left without any and the error is passed
    /// on.
    void SetAudioOutputDevice(AudioOutputDevice* device);
    AudioOutputDevice* GetAudioOutputDevice() const { return audioDevice; }

    void SetMidiInput(MidiInputDevice* device, int port, midi_chan_t channel);
    /// Starts at port 0 and keeps the MIDI channel.
    void SetMidiInputDevice(MidiInputDevice* device);
    void SetMidiInputPort(int port);
    void SetMidiInputChannel(midi_chan_t channel);
    MidiInputDevice* GetMidiInputDevice() const;
    int GetMidiInputPort() const;
    midi_chan_t GetMidiInputChannel() const;

    void AddEngineChangeListener(EngineChangeListener* listener);
    void RemoveEngineChangeListener(EngineChangeListener* listener);
    void RemoveAllEngineChangeListeners();
    void fireEngineToBeChanged();
    void fireEngineChanged();

private:
    friend class Sampler;

    struct MidiInput {
        MidiInputDevice* device = nullptr;
        int port = 0;
        midi_chan_t channel = midi_chan_all;
    };

    SamplerChannel(Sampler* sampler, int index) : sampler(sampler), index(index) {}

    MidiInputPort* CurrentPort() const;
    void JoinAudioDevice(AudioOutputDevice* device);
    void LeaveMidiPort();
    void DropEngineChannel();

    Sampler* const sampler;
    const int index;
    EngineChannelPtr engineChannel;
    AudioOutputDevice* audioDevice = nullptr;
    /// Holds until there is an engine channel, which then knows the real wiring.
    MidiInput wantedMidi;

    ListenerList<EngineChangeListener*> engineChangeListeners;
};

}  // namespace Varnox
