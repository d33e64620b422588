#pragma once

#include <span>
#include <vector>

#include "drivers/audio/AudioOutputDeviceFactory.h"

namespace Varnox::test {

/// An audio device without a clock: a test runs its cycles by hand and reads the channels.
class FakeAudioDevice : public AudioOutputDevice {
public:
    class ParameterFragmentSize : public DeviceCreationParameterInt {
    public:
        using DeviceCreationParameterInt::DeviceCreationParameterInt;
        ParameterFragmentSize() { InitWithDefault(); }
        static String Name() { return "FRAGMENTSIZE"; }
        String Description() const override { return "Most frames in a cycle"; }
        bool Fix() const override { return true; }
        optional<int> DefaultAsInt(const ParameterTexts&) const override { return 256; }
    };

    static String Name() { return "FAKE"; }
    static String Description() { return "Fake audio output"; }
    static String Version() { return "1.0"; }

    explicit FakeAudioDevice(DriverParameters parameters);

    /// The device behind a pointer that a sampler or the factory has handed out.
    static FakeAudioDevice& Of(AudioOutputDevice* device) {
        return dynamic_cast<FakeAudioDevice&>(*device);
    }

    /// One cycle of at most MaxSamplesPerCycle() frames, playing or not. Allocates nothing.
    int Render(unsigned frames);
    int Render() { return Render(fragmentSize); }
    /// What the last cycle left in a channel.
    std::span<const float> Samples(unsigned channel) const;
    /// Runs as many cycles as `frames` takes and returns the samples of each channel.
    std::vector<std::vector<float>> Record(size_t frames);

    void Play() override { playing = true; }
    bool IsPlaying() const override { return playing; }
    void Stop() override { playing = false; }
    unsigned MaxSamplesPerCycle() const override { return fragmentSize; }
    unsigned SampleRate() const override { return sampleRate; }
    String Driver() const override { return Name(); }

    unsigned sampleRate;
    /// The driver refuses to have more channels than this.
    unsigned channelLimit = kMaxChannels;

protected:
    std::unique_ptr<AudioChannel> CreateChannel(unsigned channelNr) override;

private:
    const unsigned fragmentSize;
    unsigned renderedFrames = 0;
    bool playing;
};

/// While it lives, the audio driver "FAKE" is registered, with ACTIVE, CHANNELS (2), FRAGMENTSIZE
/// (256) and SAMPLERATE (44100).
class FakeAudioDriver
    : AudioOutputDeviceFactory::DriverRegistrator<
          FakeAudioDevice, AudioOutputDevice::ParameterActive, AudioOutputDevice::ParameterChannels,
          AudioOutputDevice::ParameterSampleRate, FakeAudioDevice::ParameterFragmentSize> {
public:
    FakeAudioDriver();

    /// A device that belongs to no sampler.
    std::unique_ptr<FakeAudioDevice> Create(const ParameterTexts& given = {}) const;
};

}  // namespace Varnox::test
