/*
 * Turns the audio output commands into calls on the sampler and its devices, and the results into
 * answers. Clients name a device by its index in the sampler's device map and a channel by its
 * number, so commands on an existing device start with the lookups at the top, which throw when
 * nothing is found. The two commands that set a parameter notify subscribers afterwards, so a
 * change that throws is not announced.
 */
#include "Sampler.h"
#include "drivers/audio/AudioOutputDeviceFactory.h"
#include "network/DeviceIndex.h"
#include "network/Notifier.h"
#include "network/VXCPHandler.h"
#include "network/commands/Devices.h"

namespace Varnox {

namespace {

using Factory = AudioOutputDeviceFactory;

AudioOutputDevice& GetDevice(const Sampler& sampler, unsigned device) {
    return FindDevice(sampler.GetAudioOutputDevices(), device, "audio output");
}

// The plain `auto` makes the returned map the caller's own, while the pointers in it still lead to
// the channel's parameters.
auto ChannelParameters(const Sampler& sampler, unsigned device, unsigned channel) {
    const AudioChannel* found = GetDevice(sampler, device).Channel(channel);
    if (!found)
        throw Exception("Audio output device does not have audio channel " + ToString(channel) +
                        '.');
    return found->ChannelParameters();
}

// The map searched here is a temporary and gone on return. The reference stays good because it
// leads to the parameter itself and not into the map.
DeviceRuntimeParameter& ChannelParameter(const Sampler& sampler, unsigned device, unsigned channel,
                                         const String& name) {
    return FindOrThrow(ChannelParameters(sampler, device, channel), name,
                       "Audio channel does not provide a parameter '" + name + "'.");
}

}  // namespace

// Has to cope with null, since `GetChannelInfo` passes the device of a sampler channel that may
// not have one.
int VXCPHandler::GetAudioOutputDeviceIndex(const AudioOutputDevice* device) const {
    return DeviceIndex(sampler.GetAudioOutputDevices(), device);
}

VXCPResultSet VXCPHandler::GetAvailableAudioOutputDrivers() {
    return NumberAnswer(Factory::AvailableDrivers().size());
}

VXCPResultSet VXCPHandler::ListAvailableAudioOutputDrivers() {
    return Answer(Factory::AvailableDriversAsString());
}

VXCPResultSet VXCPHandler::GetAudioOutputDriverInfo(const String& driver) {
    return DescribeDriver<Factory>(driver);
}

// Passing the dependencies selects the overload for creation parameters, whose default and limits
// are worked out from the values given for other parameters.
VXCPResultSet VXCPHandler::GetAudioOutputDriverParameterInfo(const String& driver,
                                                             const String& name,
                                                             const KeyValues& dependencies) {
    return DescribeParameter(*Factory::GetDriverParameter(driver, name), dependencies);
}

// Answers with the index of the new device, the number that later commands take as `device`.
VXCPResultSet VXCPHandler::CreateAudioOutputDevice(const String& driver,
                                                   const KeyValues& parameters) {
    return Answer(GetAudioOutputDeviceIndex(sampler.CreateAudioOutputDevice(driver, parameters)));
}

void VXCPHandler::DestroyAudioOutputDevice(unsigned device) {
    sampler.DestroyAudioOutputDevice(&GetDevice(sampler, device));
}

VXCPResultSet VXCPHandler::GetAudioOutputDeviceCount() {
    return NumberAnswer(sampler.AudioOutputDevices());
}

VXCPResultSet VXCPHandler::GetAudioOutputDevices() {
    return IndexListAnswer(sampler.GetAudioOutputDevices());
}

VXCPResultSet VXCPHandler::GetAudioOutputDeviceInfo(unsigned device) {
    return DescribeDevice(GetDevice(sampler, device));
}

void VXCPHandler::SetAudioOutputDeviceParameter(unsigned device, const String& name,
                                                const String& value) {
    SetDeviceParameter(GetDevice(sampler, device), "Audio output device " + ToString(device), name,
                       value);
    notifier.SendVXCPNotify(VXCPEvent::AUDIO_OUTPUT_DEVICE_INFO, device);
}

VXCPResultSet VXCPHandler::GetAudioOutputChannelInfo(unsigned device, unsigned channel) {
    return DescribeValues(ChannelParameters(sampler, device, channel));
}

VXCPResultSet VXCPHandler::GetAudioOutputChannelParameterInfo(unsigned device, unsigned channel,
                                                              const String& name) {
    return DescribeParameter(ChannelParameter(sampler, device, channel, name));
}

// The event carries the device only, so a client that wants to know which channel changed has to
// ask again.
void VXCPHandler::SetAudioOutputChannelParameter(unsigned device, unsigned channel,
                                                 const String& name, const String& value) {
    ChannelParameter(sampler, device, channel, name).SetValue(value);
    notifier.SendVXCPNotify(VXCPEvent::AUDIO_OUTPUT_DEVICE_INFO, device);
}

void VXCPHandler::SetAudioOutputDevice(unsigned device, unsigned samplerChannel) {
    GetSamplerChannel(samplerChannel).SetAudioOutputDevice(&GetDevice(sampler, device));
}

// Connects the channel to the lowest-numbered device of the driver, and creates one without
// parameters if there is none. With device 0 on JACK and devices 1 and 3 on ALSA, "Alsa" picks
// device 1.
void VXCPHandler::SetAudioOutputType(String driver, unsigned samplerChannel) {
    // Looked up first because it throws for a bad number; further down, a device might already
    // have been created for nothing.
    SamplerChannel& channel = GetSamplerChannel(samplerChannel);
    // Spellings that older front-ends send.
    if (driver == "Alsa") driver = "ALSA";
    if (driver == "Jack") driver = "JACK";
    AudioOutputDevice* device = FindDeviceOfDriver(sampler.GetAudioOutputDevices(), driver);
    channel.SetAudioOutputDevice(device ? device : sampler.CreateAudioOutputDevice(driver, {}));
}

}  // namespace Varnox
