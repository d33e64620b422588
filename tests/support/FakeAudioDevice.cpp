/*
 * Lets a test drive audio cycles by hand and read what they left in the channels. The constructor
 * takes its settings from the driver parameters and then acquires the channels. Render() runs one
 * cycle and notes its length, which Samples() uses to size its view. Record() repeats both until
 * it has the frames it was asked for.
 */
#include "support/FakeAudioDevice.h"

#include <algorithm>
#include <stdexcept>

namespace Varnox::test {

FakeAudioDevice::FakeAudioDevice(DriverParameters parameters)
    : AudioOutputDevice(std::move(parameters)),
      sampleRate(Parameter<ParameterSampleRate>().ValueAsInt()),
      fragmentSize(Parameter<ParameterFragmentSize>().ValueAsInt()),
      playing(Parameter<ParameterActive>().ValueAsBool()) {
    // Comes last because CreateChannel() reads fragmentSize and channelLimit, which are set by
    // now.
    AcquireChannels(Parameter<ParameterChannels>().ValueAsInt());
}

int FakeAudioDevice::Render(unsigned frames) {
    if (frames > fragmentSize) throw std::logic_error("The cycle is longer than FRAGMENTSIZE");
    renderedFrames = frames;
    return RenderAudio(frames);
}

std::span<const float> FakeAudioDevice::Samples(unsigned channel) const {
    if (channel >= ChannelCount()) throw std::logic_error("There is no such channel");
    return {Channel(channel)->Buffer(), renderedFrames};
}

std::vector<std::vector<float>> FakeAudioDevice::Record(size_t frames) {
    std::vector<std::vector<float>> recording(ChannelCount());
    for (size_t done = 0; done < frames; done += renderedFrames) {
        // The last cycle is cut to what is left: 600 frames at a fragment size of 256 run as 256,
        // 256 and 88. A fragment size of 0 is raised to 1, so that Render() throws instead of the
        // loop spinning.
        Render(static_cast<unsigned>(std::clamp<size_t>(fragmentSize, 1, frames - done)));
        for (unsigned channel = 0; channel < recording.size(); ++channel) {
            const auto samples = Samples(channel);
            recording[channel].insert(recording[channel].end(), samples.begin(), samples.end());
        }
    }
    return recording;
}

std::unique_ptr<AudioChannel> FakeAudioDevice::CreateChannel(unsigned channelNr) {
    if (channelNr >= channelLimit) throw AudioOutputException("No more channels");
    return std::make_unique<AudioChannel>(channelNr, fragmentSize);
}

FakeAudioDriver::FakeAudioDriver() = default;

std::unique_ptr<FakeAudioDevice> FakeAudioDriver::Create(const ParameterTexts& given) const {
    auto device = AudioOutputDeviceFactory::Create(FakeAudioDevice::Name(), given);
    return std::unique_ptr<FakeAudioDevice>(&FakeAudioDevice::Of(device.release()));
}

}  // namespace Varnox::test
