/*
 * Builds a plug-in's audio output from its parameters: the rate and the cycle limit are fixed
 * before the channels are acquired, and CreateChannel hands that limit to each channel it makes.
 */
#include "drivers/audio/AudioOutputDevicePlugin.h"

namespace Varnox {

AudioOutputDevicePlugin::AudioOutputDevicePlugin(DriverParameters parameters)
    : AudioOutputDevice(std::move(parameters)),
      sample_rate(Parameter<ParameterSampleRate>().ValueAsInt()),
      max_samples_per_cycle(Parameter<ParameterFragmentSize>().ValueAsInt()) {
    AcquireChannels(Parameter<ParameterChannels>().ValueAsInt());
}

std::unique_ptr<AudioChannel> AudioOutputDevicePlugin::CreateChannel(unsigned channelNr) {
    return std::make_unique<AudioChannelPlugin>(channelNr, max_samples_per_cycle);
}

}  // namespace Varnox
