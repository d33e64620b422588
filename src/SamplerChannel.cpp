/*
 * Wires an engine channel to one audio device and one MIDI port, and rewires it when one of the
 * three is replaced. Until there is an engine channel, choices are only stored, in audioDevice and
 * wantedMidi; SetEngineType() then applies them. From then on the engine channel itself is asked
 * for the MIDI wiring. A rewiring leaves the MIDI port first and joins it last, and an error from
 * the audio device is held back until the port has had its turn.
 */
#include "SamplerChannel.h"

#include <exception>

#include "common/Exception.h"
#include "common/global_private.h"
#include "drivers/audio/AudioOutputDevice.h"
#include "drivers/midi/MidiInputDevice.h"
#include "engines/EngineType.h"

namespace Varnox {
namespace {

/// Lets a rewiring run to its end when one of its steps fails, and reports the failure afterwards.
class FirstFailure {
public:
    template <class Step>
    void Try(Step step) {
        try {
            step();
        } catch (...) {
            // Only the first failure is kept; later ones are dropped.
            if (!failure) failure = std::current_exception();
        }
    }

    void Rethrow() const {
        if (failure) std::rethrow_exception(failure);
    }

private:
    std::exception_ptr failure;
};

}  // namespace

// The connected MIDI port must still exist here, because it is called to let the engine channel
// go.
SamplerChannel::~SamplerChannel() {
    DropEngineChannel();
}

void SamplerChannel::SetEngineType(const String& type) {
    if (engineChannel && EngineType::SameName(engineChannel->EngineName(), type)) return;

    // Created before the old one is dropped, so a throw here leaves the channel as it was.
    EngineChannelPtr replacement(EngineChannelFactory::Create(type));
    replacement->SetSamplerChannel(this, sampler);
    // Port and MIDI channel come from the old engine channel, or from wantedMidi if there is none,
    // so they must be read before both are cleared below.
    MidiInputPort* const port = CurrentPort();
    const midi_chan_t midiChannel = GetMidiInputChannel();

    fireEngineToBeChanged();
    DropEngineChannel();
    engineChannel = std::move(replacement);
    wantedMidi = {};

    FirstFailure failure;
    // The device is passed by value, which matters because JoinAudioDevice() clears the member
    // first.
    if (audioDevice) failure.Try([&] { JoinAudioDevice(audioDevice); });
    if (port) failure.Try([&] { port->Connect(engineChannel.get(), midiChannel); });
    engineChannel->StatusChanged(true);
    fireEngineChanged();
    failure.Rethrow();
}

// Does nothing without an engine channel. The audioDevice member keeps its value, which lets
// SetEngineType() join the replacement to the same device.
void SamplerChannel::DropEngineChannel() {
    if (!engineChannel) return;
    LeaveMidiPort();
    engineChannel->DisconnectAudioOutputDevice();
    engineChannel.reset();
}

void SamplerChannel::SetAudioOutputDevice(AudioOutputDevice* device) {
    if (device == audioDevice) return;
    if (!engineChannel) {
        audioDevice = device;
        return;
    }

    // A note that arrived during the move would go to an engine that is being deleted.
    MidiInputPort* const port = CurrentPort();
    const midi_chan_t midiChannel = GetMidiInputChannel();
    LeaveMidiPort();

    // The old engine stays in its device. Leaving it can take as long as an instrument load, and
    // the other channels on that device have to sound meanwhile.
    FirstFailure failure;
    failure.Try([&] {
        engineChannel->DisconnectAudioOutputDevice();
        JoinAudioDevice(device);
    });
    // Runs even when the new device was refused, so the channel keeps its MIDI input.
    if (port) port->Connect(engineChannel.get(), midiChannel);
    failure.Rethrow();
}

// The member stays null until both sides have connected, so a failure on either side leaves the
// channel without a device. The engine is fetched only after the engine channel has connected,
// since an engine channel can be without one.
void SamplerChannel::JoinAudioDevice(AudioOutputDevice* device) {
    audioDevice = nullptr;
    try {
        engineChannel->Connect(device);
        device->Connect(engineChannel->GetEngine());
    } catch (...) {
        engineChannel->DisconnectAudioOutputDevice();
        throw;
    }
    audioDevice = device;
}

void SamplerChannel::SetMidiInput(MidiInputDevice* device, int port, midi_chan_t channel) {
    if (!device) throw Exception("No MIDI input device assigned.");
    MidiInputPort* const newPort = device->GetPort(port);
    // Checked before anything changes, so a refused MIDI channel leaves the old wiring in place.
    MidiInputPort::CheckMidiChannel(channel);

    if (engineChannel) {
        // Must be read before the port is left. For example, a channel on port 2 that is sent to a
        // missing port 9 ends up on no port, and GetMidiInputPort() still answers 2.
        wantedMidi.port = GetMidiInputPort();  // Still reported if the channel ends up on no port.
        LeaveMidiPort();
        if (newPort) newPort->Connect(engineChannel.get(), channel);
    } else {
        wantedMidi = {device, port, channel};
    }
    // Thrown last: by now the old port has been left, or the choice stored in wantedMidi.
    if (!newPort) throw Exception("There is no MIDI input port with index " + ToString(port) + ".");
}

void SamplerChannel::SetMidiInputDevice(MidiInputDevice* device) {
    SetMidiInput(device, 0, GetMidiInputChannel());
}

void SamplerChannel::SetMidiInputPort(int port) {
    SetMidiInput(GetMidiInputDevice(), port, GetMidiInputChannel());
}

void SamplerChannel::SetMidiInputChannel(midi_chan_t channel) {
    SetMidiInput(GetMidiInputDevice(), GetMidiInputPort(), channel);
}

MidiInputDevice* SamplerChannel::GetMidiInputDevice() const {
    if (!engineChannel) return wantedMidi.device;
    const MidiInputPort* port = CurrentPort();
    return port ? port->GetDevice() : nullptr;
}

int SamplerChannel::GetMidiInputPort() const {
    const MidiInputPort* port = engineChannel ? CurrentPort() : nullptr;
    return port ? port->GetPortNumber() : wantedMidi.port;
}

midi_chan_t SamplerChannel::GetMidiInputChannel() const {
    return engineChannel ? engineChannel->MidiChannel() : wantedMidi.channel;
}

MidiInputPort* SamplerChannel::CurrentPort() const {
    if (engineChannel) return engineChannel->GetMidiInputPort();
    return wantedMidi.device ? wantedMidi.device->GetPort(wantedMidi.port) : nullptr;
}

// Callers make sure that there is an engine channel; without one, CurrentPort() would answer with
// the port that is merely wanted.
void SamplerChannel::LeaveMidiPort() {
    if (MidiInputPort* port = CurrentPort()) port->Disconnect(engineChannel.get());
}

void SamplerChannel::AddEngineChangeListener(EngineChangeListener* listener) {
    engineChangeListeners.AddListener(listener);
}

void SamplerChannel::RemoveEngineChangeListener(EngineChangeListener* listener) {
    engineChangeListeners.RemoveListener(listener);
}

void SamplerChannel::RemoveAllEngineChangeListeners() {
    engineChangeListeners.RemoveAllListeners();
}

void SamplerChannel::fireEngineToBeChanged() {
    engineChangeListeners.Notify(&EngineChangeListener::EngineToBeChanged, index);
}

void SamplerChannel::fireEngineChanged() {
    engineChangeListeners.Notify(&EngineChangeListener::EngineChanged, index);
}

}  // namespace Varnox
