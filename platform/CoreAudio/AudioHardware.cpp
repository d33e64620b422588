#include <CoreAudio/AudioHardware.h>
#include <CoreFoundation/CFString.h>
#include <Simulator/Control.h>
#include <Simulator/Internals.h>

#include <algorithm>
#include <mutex>

using namespace simulator;

namespace {

/// Stands for the machine as a whole, where a device is asked for.
constexpr AudioDeviceID kNoDevice = 0;

/// One of the two procedures is set.
struct Listener {
    AudioDeviceID device = kNoDevice;
    uint32_t property = 0;
    AudioHardwarePropertyListenerProc onHardware = nullptr;
    AudioDevicePropertyListenerProc onDevice = nullptr;

    bool operator==(const Listener&) const = default;
};

struct Registration {
    Listener listener;
    void* client;
};

struct Machine {
    std::vector<AudioDevice> devices = std::vector<AudioDevice>(1);
    AudioDeviceID defaultOutput = devices.front().id;
    std::vector<Registration> registrations;
};

struct SharedMachine {
    std::mutex mutex;
    Machine machine;
};

template <class Edit>
OSStatus Change(Edit edit) {
    auto& [mutex, machine] = The<SharedMachine>();
    const std::lock_guard lock(mutex);
    edit(machine);
    return noErr;
}

/// Calls work on a copy, and so hold no lock.
Machine Snapshot() {
    auto& [mutex, machine] = The<SharedMachine>();
    const std::lock_guard lock(mutex);
    return machine;
}

/// Where a property's value goes. Without `data`, only its size is wanted.
struct Answer {
    uint32_t& size;
    void* data;

    template <class T>
    OSStatus Value(T value) const {
        return Write(sizeof value, [&] { *static_cast<T*>(data) = value; });
    }

    OSStatus Text(const std::string& text) const {
        return Write(sizeof(CFStringRef), [&] {
            *static_cast<CFStringRef*>(data) =
                CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
        });
    }

    template <class T>
    OSStatus Array(const std::vector<T>& items) const {
        const size_t count = data ? std::min(items.size(), size / sizeof(T)) : items.size();
        return Write(count * sizeof(T),
                     [&] { std::copy_n(items.begin(), count, static_cast<T*>(data)); });
    }

    OSStatus Streams(const std::vector<uint32_t>& streams) const {
        return Write(sizeof(AudioBufferList) + streams.size() * sizeof(AudioBuffer), [&] {
            auto* const list = static_cast<AudioBufferList*>(data);
            *list = {0, reinterpret_cast<AudioBuffer*>(list + 1)};
            for (const uint32_t channels : streams)
                list->mBuffers[list->mNumberBuffers++] = {channels, 0, nullptr};
        });
    }

private:
    template <class Store>
    OSStatus Write(size_t bytes, Store store) const {
        if (data && size < bytes) return kAudioHardwareBadPropertySizeError;
        if (data) store();
        size = static_cast<uint32_t>(bytes);
        return noErr;
    }
};

OSStatus ReadMachine(const char* call, uint32_t property, Answer answer) {
    if (const OSStatus status = PlannedFailure(call, property)) return status;
    const Machine machine = Snapshot();
    if (property == kAudioHardwarePropertyDefaultOutputDevice)
        return answer.Value(machine.defaultOutput);
    if (property != kAudioHardwarePropertyDevices) return kAudioHardwareUnknownPropertyError;

    std::vector<AudioDeviceID> ids;
    for (const AudioDevice& device : machine.devices) ids.push_back(device.id);
    return answer.Array(ids);
}

OSStatus ReadDevice(const char* call, AudioDeviceID id, bool isInput, uint32_t property,
                    Answer answer) {
    if (const OSStatus status = PlannedFailure(call, property)) return status;
    const Machine machine = Snapshot();
    const auto device = std::ranges::find(machine.devices, id, &AudioDevice::id);
    if (device == machine.devices.end()) return kAudioHardwareBadDeviceError;

    switch (property) {
        case kAudioDevicePropertyDeviceIsAlive: return answer.Value<uint32_t>(device->alive);
        case kAudioDevicePropertyDeviceNameCFString: return answer.Text(device->name);
        case kAudioDevicePropertyDeviceUID: return answer.Text(device->uid);
        case kAudioDevicePropertyStreamConfiguration:
            return isInput ? answer.Streams({}) : answer.Streams(device->outputStreams);
        case kAudioDevicePropertyNominalSampleRate: return answer.Value(device->sampleRate);
        case kAudioDevicePropertyAvailableNominalSampleRates:
            return answer.Array(device->sampleRates);
        default: return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus Add(Listener listener, void* client) {
    return Change([&](Machine& machine) { machine.registrations.push_back({listener, client}); });
}

OSStatus Remove(Listener listener) {
    const auto matches = [&](const Registration& entry) { return entry.listener == listener; };
    return Change([&](Machine& machine) { std::erase_if(machine.registrations, matches); });
}

void Signal(AudioDeviceID device, uint32_t property) {
    RunOnOwnThread([&] {
        const Machine machine = Snapshot();
        for (const auto& [listener, client] : machine.registrations) {
            if (listener.device != device || listener.property != property) continue;
            if (listener.onHardware) listener.onHardware(property, client);
            if (listener.onDevice) listener.onDevice(device, 0, false, property, client);
        }
    });
}

}  // namespace

OSStatus AudioHardwareGetPropertyInfo(AudioHardwarePropertyID property, uint32_t* size,
                                      bool* writable) {
    if (writable) *writable = false;
    return ReadMachine(__func__, property, {*size, nullptr});
}

OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID property, uint32_t* size, void* data) {
    return ReadMachine(__func__, property, {*size, data});
}

OSStatus AudioDeviceGetPropertyInfo(AudioDeviceID device, uint32_t, bool isInput,
                                    AudioDevicePropertyID property, uint32_t* size,
                                    bool* writable) {
    if (writable) *writable = false;
    return ReadDevice(__func__, device, isInput, property, {*size, nullptr});
}

OSStatus AudioDeviceGetProperty(AudioDeviceID device, uint32_t, bool isInput,
                                AudioDevicePropertyID property, uint32_t* size, void* data) {
    return ReadDevice(__func__, device, isInput, property, {*size, data});
}

OSStatus AudioHardwareAddPropertyListener(AudioHardwarePropertyID property,
                                          AudioHardwarePropertyListenerProc listener,
                                          void* client) {
    return Add({.property = property, .onHardware = listener}, client);
}

OSStatus AudioHardwareRemovePropertyListener(AudioHardwarePropertyID property,
                                             AudioHardwarePropertyListenerProc listener) {
    return Remove({.property = property, .onHardware = listener});
}

OSStatus AudioDeviceAddPropertyListener(AudioDeviceID device, uint32_t, bool,
                                        AudioDevicePropertyID property,
                                        AudioDevicePropertyListenerProc listener, void* client) {
    return Add({.device = device, .property = property, .onDevice = listener}, client);
}

OSStatus AudioDeviceRemovePropertyListener(AudioDeviceID device, uint32_t, bool,
                                           AudioDevicePropertyID property,
                                           AudioDevicePropertyListenerProc listener) {
    return Remove({.device = device, .property = property, .onDevice = listener});
}

namespace simulator {

void SetAudioDevices(std::vector<AudioDevice> devices, AudioDeviceID defaultOutput) {
    Change([&](Machine& machine) {
        machine.devices = std::move(devices);
        machine.defaultOutput = defaultOutput;
    });
}

bool HasAudioDevice(std::string_view uid) {
    return std::ranges::any_of(Snapshot().devices, [&](const AudioDevice& device) {
        return device.alive && device.uid == uid;
    });
}

void SignalDeviceListChanged() {
    Signal(kNoDevice, kAudioHardwarePropertyDevices);
}

void SignalDefaultOutputChanged() {
    Signal(kNoDevice, kAudioHardwarePropertyDefaultOutputDevice);
}

void SignalDeviceChanged(AudioDeviceID device) {
    Signal(device, kAudioDevicePropertyDeviceHasChanged);
}

}  // namespace simulator
