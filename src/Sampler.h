#pragma once

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "SamplerChannel.h"
#include "common/ListenerList.h"
#include "common/Listeners.h"
#include "common/global.h"

namespace Varnox {

class AudioOutputDevice;
class MidiInputDevice;

/// The root of the object model: it owns the sampler channels and the devices, and reports their
/// changes. A process has one sampler at a time.
///
/// The sampler takes no lock but in fireStatistics(). Wherever a second thread can reach it,
/// callers hold the ControlLock, also while they use the channels and devices that it hands out.
class Sampler {
public:
    Sampler();
    virtual ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    /// Removes all channels, devices and MIDI instrument maps and closes the editor plug-ins.
    /// Listeners stay. A failure ends the process with status 1.
    void Reset();

    // Channels. A new one gets the index after the highest in use.

    SamplerChannel* AddSamplerChannel();
    unsigned SamplerChannels() const { return channels.size(); }
    /// Null if no channel has that index.
    SamplerChannel* GetSamplerChannel(unsigned index) const;
    std::map<unsigned, SamplerChannel*> GetSamplerChannels() const;
    /// Both ignore a channel that the sampler does not hold.
    void RemoveSamplerChannel(SamplerChannel* channel);
    void RemoveSamplerChannel(unsigned index);
    void RemoveAllSamplerChannels();

    // Devices. A new one gets the lowest free index. Destroying throws while a channel uses the
    // device, and ignores a device that the sampler does not hold.

    AudioOutputDevice* CreateAudioOutputDevice(const String& driver,
                                               const std::map<String, String>& parameters);
    unsigned AudioOutputDevices() const { return audioDevices.size(); }
    std::map<unsigned, AudioOutputDevice*> GetAudioOutputDevices() const;
    void DestroyAudioOutputDevice(AudioOutputDevice* device);
    void DestroyAllAudioOutputDevices();

    MidiInputDevice* CreateMidiInputDevice(const String& driver,
                                           const std::map<String, String>& parameters);
    unsigned MidiInputDevices() const { return midiDevices.size(); }
    std::map<unsigned, MidiInputDevice*> GetMidiInputDevices() const;
    void DestroyMidiInputDevice(MidiInputDevice* device);
    void DestroyAllMidiInputDevices();

    static std::vector<String> AvailableAudioOutputDrivers();
    static std::vector<String> AvailableMidiInputDrivers();
    static std::vector<String> AvailableEngineTypes();
    static bool EnableDenormalsAreZeroMode();

    // Statistics

    /// Summed over all engines.
    int GetVoiceCount() const;
    int GetDiskStreamCount() const;

    /// One statistics pass. It takes the control lock itself, so call it without.
    void fireStatistics();

    /// A pass is skipped when `anyoneSubscribed`, called under the control lock, answers false.
    /// Without a callback every pass runs.
    void SetStatisticsSubscribedCallback(std::function<bool()> anyoneSubscribed);

    // Listeners are borrowed: remove one before it dies.

    void AddChannelCountListener(ChannelCountListener* l) { Add(l); }
    void RemoveChannelCountListener(ChannelCountListener* l) { Remove(l); }
    void AddAudioDeviceCountListener(AudioDeviceCountListener* l) { Add(l); }
    void RemoveAudioDeviceCountListener(AudioDeviceCountListener* l) { Remove(l); }
    void AddMidiDeviceCountListener(MidiDeviceCountListener* l) { Add(l); }
    void RemoveMidiDeviceCountListener(MidiDeviceCountListener* l) { Remove(l); }
    void AddVoiceCountListener(VoiceCountListener* l) { Add(l); }
    void RemoveVoiceCountListener(VoiceCountListener* l) { Remove(l); }
    void AddStreamCountListener(StreamCountListener* l) { Add(l); }
    void RemoveStreamCountListener(StreamCountListener* l) { Remove(l); }
    void AddBufferFillListener(BufferFillListener* l) { Add(l); }
    void RemoveBufferFillListener(BufferFillListener* l) { Remove(l); }
    void AddTotalStreamCountListener(TotalStreamCountListener* l) { Add(l); }
    void RemoveTotalStreamCountListener(TotalStreamCountListener* l) { Remove(l); }
    void AddTotalVoiceCountListener(TotalVoiceCountListener* l) { Add(l); }
    void RemoveTotalVoiceCountListener(TotalVoiceCountListener* l) { Remove(l); }
    void AddFxSendCountListener(FxSendCountListener* l) { Add(l); }
    void RemoveFxSendCountListener(FxSendCountListener* l) { Remove(l); }

    void fireChannelCountChanged(int count);
    void fireChannelAdded(SamplerChannel* channel);
    void fireChannelToBeRemoved(SamplerChannel* channel);
    void fireAudioDeviceCountChanged(int count);
    void fireMidiDeviceCountChanged(int count);
    void fireMidiDeviceToBeDestroyed(MidiInputDevice* device);
    void fireMidiDeviceCreated(MidiInputDevice* device);
    void fireFxSendCountChanged(int channel, int count);
    void fireBufferFillChanged(int channel, const String& fill);

    // These four keep quiet when the count is the one last sent. The totals start from 0; a
    // channel's first count is always sent.

    void fireVoiceCountChanged(int channel, int count);
    void fireStreamCountChanged(int channel, int count);
    void fireTotalStreamCountChanged(int count);
    void fireTotalVoiceCountChanged(int count);

private:
    /// Passes on the FX send counts of every engine channel that a sampler channel gets.
    class EventHandler : public EngineChangeListener, public FxSendCountListener {
    public:
        explicit EventHandler(Sampler& sampler) : sampler(sampler) {}
        void EngineToBeChanged(int) override {}
        void EngineChanged(int channelIndex) override;
        void FxSendCountChanged(int channelIndex, int newCount) override;

    private:
        Sampler& sampler;
    };

    template <class Listener>
    ListenerList<Listener*>& ListOf() {
        return std::get<ListenerList<Listener*>>(listeners);
    }
    template <class Listener>
    void Add(Listener* listener) {
        ListOf<Listener>().AddListener(listener);
    }
    template <class Listener>
    void Remove(Listener* listener) {
        ListOf<Listener>().RemoveListener(listener);
    }
    template <class Listener, class... Parameters, class... Args>
    void Notify(void (Listener::*operation)(Parameters...), const Args&... args) {
        ListOf<Listener>().Notify(operation, args...);
    }

    std::map<unsigned, std::unique_ptr<SamplerChannel>> channels;
    std::map<unsigned, std::unique_ptr<AudioOutputDevice>> audioDevices;
    std::map<unsigned, std::unique_ptr<MidiInputDevice>> midiDevices;

    std::function<bool()> statisticsSubscribed;
    std::map<int, int> lastVoiceCounts;  ///< By channel index.
    std::map<int, int> lastStreamCounts;
    int lastTotalVoiceCount = 0;
    int lastTotalStreamCount = 0;

    std::tuple<ListenerList<ChannelCountListener*>, ListenerList<AudioDeviceCountListener*>,
               ListenerList<MidiDeviceCountListener*>, ListenerList<VoiceCountListener*>,
               ListenerList<StreamCountListener*>, ListenerList<BufferFillListener*>,
               ListenerList<TotalStreamCountListener*>, ListenerList<TotalVoiceCountListener*>,
               ListenerList<FxSendCountListener*>>
        listeners;
    EventHandler eventHandler{*this};
};

}  // namespace Varnox
