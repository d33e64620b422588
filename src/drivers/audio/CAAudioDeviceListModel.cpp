// The list's look-ups and notifications. How it is filled is in CAAudioDeviceListScan.cpp.

#include "drivers/audio/CAAudioDeviceListModel.h"

#include <algorithm>

#include "common/Exception.h"
#include "common/global_private.h"

namespace Varnox {
namespace {

using Listener = CAAudioDeviceListModelListener;

// InstallListeners and UninstallListeners both walk this table, which keeps them matched. A
// property added here also needs a branch in AudioHardwarePropertyListenerCallback, which ignores
// those it does not know.
constexpr AudioHardwarePropertyID kWatchedProperties[] = {
    kAudioHardwarePropertyDevices,
    kAudioHardwarePropertyDefaultOutputDevice,
};

}  // namespace

CAAudioDeviceListModel* CAAudioDeviceListModel::GetModel() {
    // Records ask for the model while ListMutex is held, so once it is complete they get it without
    // a lock.
    static constinit std::atomic<CAAudioDeviceListModel*> complete = nullptr;
    if (CAAudioDeviceListModel* const model = complete) return model;

    // The records of the first scan come back here, which a static's own guard would not survive.
    static Immortal<std::recursive_mutex> creationMutex;
    static CAAudioDeviceListModel* pModel = nullptr;
    const std::lock_guard lock(*creationMutex);
    if (!pModel) {
        // The pointer is set before the scan because each scanned record calls GetModel to
        // register itself. That call re-enters on the same thread, finds pModel set and gets the
        // unfinished list instead of building a second one.
        pModel = new CAAudioDeviceListModel;
        pModel->RescanDevices();
        pModel->InstallListeners();
        // Published last, so that other threads wait at creationMutex until the scan is done and
        // the listeners are installed.
        complete = pModel;
    }
    return pModel;
}

unsigned CAAudioDeviceListModel::GetOutputDeviceCount() const {
    const LockGuard guard(ListMutex);
    return static_cast<unsigned>(OutputDevices.size());
}

CAAudioDeviceModel CAAudioDeviceListModel::GetOutputDevice(unsigned long index) const {
    const LockGuard guard(ListMutex);
    if (index >= OutputDevices.size()) throw Exception("Device index out of bounds");
    // The returned copy is made before the guard is released, so a rescan cannot clear the vector
    // while it is being read. The copy registers itself as a listener of its own.
    return OutputDevices[index];
}

CAAudioDeviceModel CAAudioDeviceListModel::GetOutputDeviceByID(unsigned long deviceId) const {
    // Held across both the look-up and the access, since a rescan in between could leave the index
    // pointing at another device or past the end.
    const LockGuard guard(ListMutex);
    return OutputDevices[GetOutputDeviceIndex(deviceId)];
}

unsigned CAAudioDeviceListModel::GetOutputDeviceIndex(unsigned long deviceId) const {
    // With listed IDs 40, 52 and 61, looking for 52 gives 1. The lock is released once the IDs are
    // copied, so a caller that goes on to use the index has to hold ListMutex itself.
    const std::vector<AudioDeviceID> ids = OutputDeviceIDs();
    const auto found = std::ranges::find(ids, deviceId);
    if (found == ids.end()) throw Exception("Unknown audio device ID: " + ToString(deviceId));
    return static_cast<unsigned>(found - ids.begin());
}

std::vector<AudioDeviceID> CAAudioDeviceListModel::OutputDeviceIDs() const {
    const LockGuard guard(ListMutex);
    std::vector<AudioDeviceID> ids;
    for (const CAAudioDeviceModel& device : OutputDevices) ids.push_back(device.GetID());
    return ids;
}

void CAAudioDeviceListModel::InstallListeners() {
    for (const AudioHardwarePropertyID property : kWatchedProperties)
        AudioHardwareAddPropertyListener(property, AudioHardwarePropertyListenerCallback, nullptr);
    // Walks a copy of the IDs, so this function does not hold ListMutex while it calls the
    // hardware.
    for (const AudioDeviceID id : OutputDeviceIDs()) {
        AudioDeviceAddPropertyListener(id, 0, false, kAudioDevicePropertyDeviceHasChanged,
                                       AudioDevicePropertyListenerCallback, nullptr);
    }
}

void CAAudioDeviceListModel::UninstallListeners() {
    for (const AudioHardwarePropertyID property : kWatchedProperties)
        AudioHardwareRemovePropertyListener(property, AudioHardwarePropertyListenerCallback);
    for (const AudioDeviceID id : OutputDeviceIDs()) {
        AudioDeviceRemovePropertyListener(id, 0, false, kAudioDevicePropertyDeviceHasChanged,
                                          AudioDevicePropertyListenerCallback);
    }
}

OSStatus CAAudioDeviceListModel::AudioHardwarePropertyListenerCallback(
    AudioHardwarePropertyID property, void*) {
    CAAudioDeviceListModel* const model = GetModel();
    if (property == kAudioHardwarePropertyDevices) {
        // RescanDevices does its own notifying, so nothing is fired here.
        model->RescanDevices();
    } else if (property == kAudioHardwarePropertyDefaultOutputDevice) {
        // The new default has to be stored before the event is fired, because the event carries
        // the stored ID. If it cannot be read, the event carries the previous one.
        model->UpdateDefaultOutputDevice();
        model->FireDefaultOutputDeviceChangedEvent(model->GetDefaultOutputDeviceID());
    }
    return noErr;
}

OSStatus CAAudioDeviceListModel::AudioDevicePropertyListenerCallback(AudioDeviceID device, uint32_t,
                                                                     bool,
                                                                     AudioDevicePropertyID property,
                                                                     void*) {
    if (property == kAudioDevicePropertyDeviceHasChanged)
        GetModel()->FireDeviceChangedEvent(device);
    return noErr;
}

void CAAudioDeviceListModel::FireDeviceListChangedEvent() {
    // ListMutex comes before the listener mutex that Notify takes. A rescan locks in the same
    // order when its records register, and the reverse order on another thread could deadlock.
    const LockGuard guard(ListMutex);
    Notify(&Listener::DeviceListChanged);
}

void CAAudioDeviceListModel::FireDefaultOutputDeviceChangedEvent(unsigned long deviceId) {
    const LockGuard guard(ListMutex);
    Notify(&Listener::DefaultOutputDeviceChanged, deviceId);
}

void CAAudioDeviceListModel::FireDeviceChangedEvent(unsigned long deviceId) {
    const LockGuard guard(ListMutex);
    // Reaches every record, whatever its device; CAAudioDeviceModel::DeviceChanged drops the IDs
    // that are not its own.
    Notify(&Listener::DeviceChanged, deviceId);
}

}  // namespace Varnox
