#pragma once

#include <map>
#include <memory>
#include <vector>

#include "common/Listeners.h"

namespace Varnox {

class EngineChannel;
class Notifier;
class Sampler;
class VirtualMidiDevice;

/// Turns the changes of a sampler into notifications: those that it is told of, and those that it
/// has to look for. Notes are watched through a virtual MIDI device on every engine channel and
/// every MIDI port.
///
/// The public operations take the control lock themselves, unless they say otherwise.
class EventHandler final : ChannelCountListener,
                           AudioDeviceCountListener,
                           MidiDeviceCountListener,
                           MidiInstrumentCountListener,
                           MidiInstrumentInfoListener,
                           MidiInstrumentMapCountListener,
                           MidiInstrumentMapInfoListener,
                           FxSendCountListener,
                           VoiceCountListener,
                           StreamCountListener,
                           BufferFillListener,
                           TotalStreamCountListener,
                           TotalVoiceCountListener,
                           EngineChangeListener,
                           MidiPortCountListener {
public:
    EventHandler(Sampler& sampler, Notifier& notifier);
    ~EventHandler() override;

    /// Before the sampler has channels or devices.
    void AddListeners();

    /// Leaves nothing of this object in the sampler, and does not touch the sampler again.
    void RemoveListeners();

    /// Reports what the audio and MIDI threads cannot, since they take no lock.
    void Poll();

    /// Under the control lock. Null for a channel without an engine.
    VirtualMidiDevice* ChannelMonitor(int channel) const;

private:
    struct midi_listener_entry {
        EngineChannel* engineChannel;
        std::unique_ptr<VirtualMidiDevice> monitor;
    };

    struct device_midi_listener_entry {
        MidiInputPort* port;
        std::unique_ptr<VirtualMidiDevice> monitor;
        int deviceId;
    };

    void ChannelCountChanged(int count) override;
    void AudioDeviceCountChanged(int count) override;
    void MidiDeviceCountChanged(int count) override;
    void MidiPortCountChanged(int) override {}
    void MidiInstrumentCountChanged(int map, int count) override;
    void MidiInstrumentInfoChanged(int map, int bank, int program) override;
    void MidiInstrumentMapCountChanged(int count) override;
    void MidiInstrumentMapInfoChanged(int map) override;
    void FxSendCountChanged(int channel, int count) override;
    void VoiceCountChanged(int channel, int count) override;
    void StreamCountChanged(int channel, int count) override;
    void BufferFillChanged(int channel, String fill) override;
    void TotalVoiceCountChanged(int count) override;
    void TotalStreamCountChanged(int count) override;

    void ChannelAdded(SamplerChannel* channel) override;
    void ChannelToBeRemoved(SamplerChannel* channel) override;
    void EngineToBeChanged(int channel) override;
    void EngineChanged(int channel) override;
    void MidiDeviceCreated(MidiInputDevice* device) override;
    void MidiDeviceToBeDestroyed(MidiInputDevice* device) override;
    void MidiPortAdded(MidiInputPort* port) override;
    void MidiPortToBeRemoved(MidiInputPort* port) override;

    void PollEngineChannel(int index, EngineChannel& channel);
    void EndSoloIfGone();

    Sampler& sampler;
    Notifier& notifier;
    bool listening = false;
    std::map<int, midi_listener_entry> channelMidiMonitors;  ///< by sampler channel
    std::vector<device_midi_listener_entry> portMidiMonitors;
};

}  // namespace Varnox
