#pragma once

#include "drivers/PluginDriver.h"
#include "drivers/audio/AudioOutputDevice.h"

namespace Varnox {

/// The audio output of a plug-in instance. It has no thread and no clock: the host's render call
/// points the channels at the host's buffers and runs the cycle. One that a front-end makes is
/// never rendered.
class AudioOutputDevicePlugin : public AudioOutputDevice, public PluginDriver {
public:
    /// The most frames of one render call.
    class ParameterFragmentSize : public DeviceCreationParameterInt {
    public:
        using DeviceCreationParameterInt::DeviceCreationParameterInt;
        ParameterFragmentSize() { InitWithDefault(); }
        static String Name() { return "FRAGMENTSIZE"; }
        String Description() const override { return "Size of each buffer fragment"; }
        bool Fix() const override { return true; }
        bool Mandatory() const override { return true; }
    };

    /// Writes into a buffer of its own until it is given one of the host's. A front-end can add
    /// channels that the host knows nothing of.
    class AudioChannelPlugin : public AudioChannel {
    public:
        AudioChannelPlugin(unsigned channelNr, unsigned frames) : AudioChannel(channelNr, frames) {}
    };

    explicit AudioOutputDevicePlugin(DriverParameters parameters);
    ~AudioOutputDevicePlugin() override { LeaveOwner(); }

    /// The host's render thread. At most `MaxSamplesPerCycle` frames.
    int Render(unsigned frames) { return RenderAudio(frames); }

    void Play() override {}
    bool IsPlaying() const override { return true; }
    void Stop() override {}
    unsigned MaxSamplesPerCycle() const override { return max_samples_per_cycle; }
    unsigned SampleRate() const override { return sample_rate; }
    String Driver() const override { return Name(); }

protected:
    std::unique_ptr<AudioChannel> CreateChannel(unsigned channelNr) override;

private:
    const unsigned sample_rate;
    const unsigned max_samples_per_cycle;
};

}  // namespace Varnox
