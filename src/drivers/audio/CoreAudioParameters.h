#pragma once

#include "drivers/audio/AudioOutputDeviceCoreAudio.h"

namespace Varnox {

/// A hardware device, as its place in the device list and its name: "1 Line Out". Only the number
/// counts.
class AudioOutputDeviceCoreAudio::ParameterDevice : public DeviceCreationParameterString {
public:
    using DeviceCreationParameterString::DeviceCreationParameterString;
    ParameterDevice() { InitWithDefault(); }
    static String Name() { return "DEVICE"; }
    String Description() const override { return "Output device to be used"; }
    bool Fix() const override { return true; }
    /// The system's default output. Throws Exception when that is not in the list.
    optional<String> DefaultAsString(const ParameterTexts&) const override;
    std::vector<String> PossibilitiesAsString(const ParameterTexts&) const override;

    /// -1 for an empty text and for a number below 1. Throws Exception when it is no number.
    int GetDeviceIndex() const;
    static String CreateDeviceName(int index);
};

/// Offers what the given DEVICE does.
class AudioOutputDeviceCoreAudio::ParameterSampleRate
    : public AudioOutputDevice::ParameterSampleRate {
    using Common = AudioOutputDevice::ParameterSampleRate;

public:
    using Common::Common;
    std::map<String, DeviceCreationParameter*> DependsAsParameters() const override;
    optional<int> DefaultAsInt(const ParameterTexts& given) const override;
    std::vector<int> PossibilitiesAsInt(const ParameterTexts& given) const override;
};

/// Offers what the given DEVICE does. It declares no dependency on it, though, so a device that is
/// made without CHANNELS is stereo on any hardware.
class AudioOutputDeviceCoreAudio::ParameterChannels : public AudioOutputDevice::ParameterChannels {
    using Common = AudioOutputDevice::ParameterChannels;

public:
    using Common::Common;
    optional<int> DefaultAsInt(const ParameterTexts& given) const override;
    std::vector<int> PossibilitiesAsInt(const ParameterTexts& given) const override;
};

class AudioOutputDeviceCoreAudio::ParameterBuffers : public DeviceCreationParameterInt {
public:
    using DeviceCreationParameterInt::DeviceCreationParameterInt;
    ParameterBuffers() { InitWithDefault(); }
    static String Name() { return "BUFFERS"; }
    String Description() const override { return "Number of audio buffer"; }
    bool Fix() const override { return true; }
    optional<int> DefaultAsInt(const ParameterTexts&) const override { return 3; }
    optional<int> RangeMinAsInt(const ParameterTexts&) const override { return 2; }
    optional<int> RangeMaxAsInt(const ParameterTexts&) const override { return 16; }
};

class AudioOutputDeviceCoreAudio::ParameterBufferSize : public DeviceCreationParameterInt {
public:
    using DeviceCreationParameterInt::DeviceCreationParameterInt;
    ParameterBufferSize() { InitWithDefault(); }
    static String Name() { return "BUFFERSIZE"; }
    String Description() const override { return "Size of the audio buffer in sample frames"; }
    bool Fix() const override { return true; }
    optional<int> DefaultAsInt(const ParameterTexts&) const override { return 128; }
    optional<int> RangeMinAsInt(const ParameterTexts&) const override { return 32; }
    optional<int> RangeMaxAsInt(const ParameterTexts&) const override { return 4096; }
};

}  // namespace Varnox
