/*
 * Derives the defaults and choices of the CoreAudio parameters from the scanned device list. A
 * DEVICE text starts with a number one above the list index; CreateDeviceName writes it and
 * GetDeviceIndex reads it back. SAMPLERATE and CHANNELS look the given device up through
 * GivenDevice and use the common defaults when there is none.
 */
#include "drivers/audio/CoreAudioParameters.h"

#include <algorithm>
#include <numeric>

#include "common/global_private.h"
#include "drivers/audio/CAAudioDeviceListModel.h"

namespace Varnox {
namespace {

using CoreAudio = AudioOutputDeviceCoreAudio;

const CAAudioDeviceListModel& DeviceList() {
    return *CAAudioDeviceListModel::GetModel();
}

/// Nothing when `given` names no listed device.
std::optional<CAAudioDeviceModel> GivenDevice(const ParameterTexts& given) {
    const auto text = given.find(CoreAudio::ParameterDevice::Name());
    if (text == given.end()) return {};
    try {
        // An index of -1 becomes a huge unsigned number here, so GetOutputDevice rejects it as out
        // of bounds. That and a text without a number both end in the catch below.
        return DeviceList().GetOutputDevice(
            CoreAudio::ParameterDevice(text->second).GetDeviceIndex());
    } catch (const Exception&) {
        return {};
    }
}

}  // namespace

optional<String> CoreAudio::ParameterDevice::DefaultAsString(const ParameterTexts&) const {
    const CAAudioDeviceListModel& list = DeviceList();
    if (list.GetOutputDeviceCount() == 0)
        throw Exception("AudioOutputDeviceCoreAudio: Can't find any output device");
    return CreateDeviceName(list.GetOutputDeviceIndex(list.GetDefaultOutputDeviceID()));
}

std::vector<String> CoreAudio::ParameterDevice::PossibilitiesAsString(const ParameterTexts&) const {
    std::vector<String> names;
    for (unsigned index = 0; index < DeviceList().GetOutputDeviceCount(); ++index)
        names.push_back(CreateDeviceName(index));
    return names;
}

int CoreAudio::ParameterDevice::GetDeviceIndex() const {
    const String text = ValueAsString();
    // "2 Line Out" is cut at the first space to "2" and gives index 1. Without a space the whole
    // text is taken. Empty text counts as 0 and so gives -1.
    const int number = text.empty() ? 0 : ToInt(text.substr(0, text.find(' ')));
    return std::max(number, 0) - 1;
}

String CoreAudio::ParameterDevice::CreateDeviceName(int index) {
    return ToString(index + 1) + " " + DeviceList().GetOutputDevice(index).GetName();
}

std::map<String, DeviceCreationParameter*> CoreAudio::ParameterSampleRate::DependsAsParameters()
    const {
    // The map carries a bare pointer, so the prototype has to outlive every caller that holds one.
    static Immortal<ParameterDevice> prototype;
    return {{ParameterDevice::Name(), &*prototype}};
}

optional<int> CoreAudio::ParameterSampleRate::DefaultAsInt(const ParameterTexts& given) const {
    if (const auto device = GivenDevice(given)) return device->GetDefaultSamplerate();
    return Common::DefaultAsInt(given);
}

std::vector<int> CoreAudio::ParameterSampleRate::PossibilitiesAsInt(
    const ParameterTexts& given) const {
    if (const auto device = GivenDevice(given)) return device->GetNominalSamplerates();
    return {};
}

optional<int> CoreAudio::ParameterChannels::DefaultAsInt(const ParameterTexts& given) const {
    if (const auto device = GivenDevice(given)) return device->GetChannelNumber();
    return Common::DefaultAsInt(given);
}

std::vector<int> CoreAudio::ParameterChannels::PossibilitiesAsInt(
    const ParameterTexts& given) const {
    const auto device = GivenDevice(given);
    // A device with 4 channels offers 1, 2, 3 and 4; no device offers nothing.
    std::vector<int> counts(device ? device->GetChannelNumber() : 0);
    std::iota(counts.begin(), counts.end(), 1);
    return counts;
}

}  // namespace Varnox
