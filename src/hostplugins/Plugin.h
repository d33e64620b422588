#pragma once

#include <vector>

#include "common/SynchronizedConfig.h"
#include "common/global.h"
#include "common/midi.h"

namespace Varnox {

class AudioOutputDevicePlugin;
class MidiInputDevicePlugin;
class PluginGlobal;
class SamplerChannel;

/// One plug-in instance, whatever the kind of host: its two devices, and the sampler channels that
/// play through its audio device.
///
/// The public operations are for a control thread that does not hold the control lock.
class Plugin {
public:
    explicit Plugin(bool preInit);
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    /// Counts this instance, once. The first one of the process starts the sampler and its server;
    /// they end with the last.
    void PreInit();

    /// The master volume, then two lines for each channel:
    ///
    ///     MIDI-CHANNEL VOLUME FILE
    ///     INDEX SOLO MUTE
    String GetState();

    /// Replaces the instance's channels by those in the text, as far as it can be read, and waits
    /// for their instruments. A master volume that SET VOLUME refuses leaves the text unread. A
    /// load that fails throws. Always true.
    bool SetState(const String& state);

protected:
    // Under the control lock, after `PreInit`.

    /// Creates the devices; those of an earlier call must be gone. With `channels` 0 the driver
    /// decides.
    void Init(int sampleRate, int fragmentSize, int channels);
    /// Adds the one channel that a new instance has.
    void InitState();
    /// Also removes those that a front-end has wired to the audio device.
    void RemoveChannels();
    /// Throws while a channel uses one of them.
    void DestroyDevices();

    /// A front-end can have either device destroyed at any time, which leaves null here.
    struct Devices {
        AudioOutputDevicePlugin* audio_device = nullptr;
        MidiInputDevicePlugin* midi_device = nullptr;
    };
    using DevicesInUse = SynchronizedConfig<Devices>::ReadGuard;

    // Wait-free. The devices stay alive for as long as the result does.
    DevicesInUse UseDevicesToRender() { return DevicesInUse(renderReader); }
    DevicesInUse UseDevicesForMidi() { return DevicesInUse(midiReader); }

    /// Null while no instance is counted.
    static PluginGlobal* global;

private:
    // Under the control lock.
    const Devices& OwnDevices() const { return devices.GetConfigForUpdate(); }
    template <class Device>
    void Adopt(Device* Devices::*slot, Device* device);
    void ReleaseDevices();
    std::vector<SamplerChannel*> OwnChannels() const;
    SamplerChannel* AddChannel(midi_chan_t midiChannel);

    SynchronizedConfig<Devices> devices;
    SynchronizedConfig<Devices>::Reader renderReader{devices};
    SynchronizedConfig<Devices>::Reader midiReader{devices};
    bool pre_init_done = false;
};

}  // namespace Varnox
