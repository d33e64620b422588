// Reading the device list from the hardware.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>

#include "drivers/PlatformString.h"
#include "drivers/audio/CAAudioDeviceListModel.h"
#include "drivers/audio/CAStatus.h"

namespace Varnox {
namespace {

// Has the same Size and Read as DeviceProperty, so ReadValue and ReadArray work with either. In
// Read, `bytes` is the room at `data` on entry and the amount written on return.
struct MachineProperty {
    AudioHardwarePropertyID id;

    OSStatus Size(uint32_t& bytes) const {
        return AudioHardwareGetPropertyInfo(id, &bytes, nullptr);
    }
    OSStatus Read(uint32_t& bytes, void* data) const {
        return AudioHardwareGetProperty(id, &bytes, data);
    }
};

/// Of the device's output side as a whole.
struct DeviceProperty {
    AudioDeviceID device;
    AudioDevicePropertyID id;

    OSStatus Size(uint32_t& bytes) const {
        // Channel 0 stands for the device as a whole, and false selects output rather than input.
        return AudioDeviceGetPropertyInfo(device, 0, false, id, &bytes, nullptr);
    }
    OSStatus Read(uint32_t& bytes, void* data) const {
        return AudioDeviceGetProperty(device, 0, false, id, &bytes, data);
    }
};

// Hands the status back unprinted and leaves the choice to the caller: IsAlive takes a failure as
// not alive, ScanDevice goes on without the string, and the others print it.
template <class Property, class T>
OSStatus ReadValue(const Property& property, T& value) {
    uint32_t bytes = sizeof(T);
    return property.Read(bytes, &value);
}

/// What is printed when an array cannot be had.
struct ArrayMessages {
    const char* noSize;
    const char* empty;
    const char* oddSize;
    const char* noData;
};

constexpr ArrayMessages kDeviceMessages = {
    .noSize = "Failed to get device list: ",
    .empty = "No audio devices found",
    .oddSize = "Invalid device size. This is a bug!",
    .noData = "Failed to get device IDs: ",
};

constexpr ArrayMessages kSamplerateMessages = {
    .noSize = "Failed to get nominal samplerates: ",
    .empty = "No nominal samplerates found",
    .oddSize = "Invalid AudioValueRange size. This is a bug!",
    .noData = "Failed to get samplerate ranges: ",
};

/// Empty when it cannot be had.
template <class T, class Property>
std::vector<T> ReadArray(const Property& property, const ArrayMessages& messages) {
    uint32_t bytes = 0;
    if (PrintIfFailed(property.Size(bytes), messages.noSize)) return {};
    std::vector<T> items(bytes / sizeof(T));
    // For 4-byte items, 10 bytes make two items with 2 left over and count as an odd size, while 0
    // to 3 bytes make no item and count as empty.
    if (items.empty() || bytes % sizeof(T) != 0) {
        PrintError("%s\n", items.empty() ? messages.empty : messages.oddSize);
        return {};
    }
    // Read lowers `bytes` to what it delivered: if 12 bytes were announced and 8 arrive, three
    // 4-byte items shrink to two.
    if (PrintIfFailed(property.Read(bytes, items.data()), messages.noData)) return {};
    // The hardware may have lost some since it told the size.
    items.resize(bytes / sizeof(T));
    return items;
}

bool IsAlive(AudioDeviceID id) {
    uint32_t alive = 0;
    return ReadValue(DeviceProperty{id, kAudioDevicePropertyDeviceIsAlive}, alive) == noErr &&
           alive;
}

int WholeHertz(double rate) {
    constexpr double kHighest = std::numeric_limits<int>::max();
    // The cap comes before the cast because converting a double beyond the range of int is
    // undefined. NaN fails the comparison and gives 0, as negative rates do; 44100.5 gives 44100.
    return rate > 0 ? static_cast<int>(std::min(rate, kHighest)) : 0;
}

}  // namespace

void CAAudioDeviceListModel::RescanDevices() {
    // Held for the whole scan, so other threads see the list before or after it but not half
    // filled. Clearing the list also unregisters the old records, through their destructors.
    const LockGuard guard(ListMutex);
    OutputDevices.clear();
    UpdateDefaultOutputDevice();

    const auto ids =
        ReadArray<AudioDeviceID>(MachineProperty{kAudioHardwarePropertyDevices}, kDeviceMessages);
    if (ids.empty()) return;
    for (const AudioDeviceID id : ids) ScanDevice(id);
    FireDeviceListChangedEvent();
}

void CAAudioDeviceListModel::UpdateDefaultOutputDevice() {
    // Read into a local first, so that a failure leaves the previous default in place.
    AudioDeviceID id = 0;
    const OSStatus status =
        ReadValue(MachineProperty{kAudioHardwarePropertyDefaultOutputDevice}, id);
    if (!PrintIfFailed(status, "Failed to get default output device: ")) DefaultOutputDeviceID = id;
}

void CAAudioDeviceListModel::ScanDevice(AudioDeviceID id) {
    if (!IsAlive(id)) return;
    // Constructing the record already registers it with the list. The copy stored below registers
    // itself separately, and this one unregisters when it goes out of scope.
    CAAudioDeviceModel device(id);

    // A read that fails leaves its string null, which the record takes too.
    PlatformString name, uid;
    ReadValue(DeviceProperty{id, kAudioDevicePropertyDeviceNameCFString}, name.Slot());
    ReadValue(DeviceProperty{id, kAudioDevicePropertyDeviceUID}, uid.Slot());
    device.SetName(name.Get());
    device.SetUID(uid.Get());

    GetChannels(&device);
    GetSamplerates(&device);
    // Has to follow GetChannels, whose count decides here: a device without output channels adds
    // up to 0 and is left out.
    if (device.GetChannelNumber() > 0) OutputDevices.push_back(device);
}

void CAAudioDeviceListModel::GetChannels(CAAudioDeviceModel* device) {
    const DeviceProperty streams{device->GetID(), kAudioDevicePropertyStreamConfiguration};
    uint32_t bytes = 0;
    if (PrintIfFailed(streams.Size(bytes), "Failed to get stream config: ") || bytes == 0) return;

    // The list is as long as the hardware says, not as its type does.
    const std::unique_ptr<AudioBufferList, void (*)(void*)> list(
        static_cast<AudioBufferList*>(std::malloc(bytes)), std::free);
    if (!list) return std::perror(nullptr);
    if (PrintIfFailed(streams.Read(bytes, list.get()), "Failed to get channel number: ")) return;

    // Reset only once the configuration has been read. After an earlier return the record keeps
    // its initial count of 2, so the device is still listed.
    device->facts.ChannelNumber = 0;
    // Streams of 2 and 6 channels make a device of 8.
    for (const AudioBuffer& stream : std::span(list->mBuffers, list->mNumberBuffers))
        device->facts.ChannelNumber += static_cast<int>(stream.mNumberChannels);
}

void CAAudioDeviceListModel::GetSamplerates(CAAudioDeviceModel* device) {
    const DeviceProperty current{device->GetID(), kAudioDevicePropertyNominalSampleRate};
    double rate = 0;
    // On failure the record keeps its initial 44100.
    if (!PrintIfFailed(ReadValue(current, rate), "Failed to get default samplerate: "))
        device->facts.DefaultSamplerate = WholeHertz(rate);

    const DeviceProperty offered{device->GetID(), kAudioDevicePropertyAvailableNominalSampleRates};
    for (const AudioValueRange& range : ReadArray<AudioValueRange>(offered, kSamplerateMessages)) {
        const int lowest = WholeHertz(range.mMinimum);
        const int highest = WholeHertz(range.mMaximum);
        device->facts.NominalSamplerates.push_back(lowest);
        // A range of 48000 to 48000 is a single rate and is added once; 8000 to 96000 adds both
        // ends.
        if (highest != lowest) device->facts.NominalSamplerates.push_back(highest);
    }
}

}  // namespace Varnox
