/*
 * Keeps each record registered with the device list from construction to destruction. The list
 * passes every device's changes to every record, which forwards those of its own device to its
 * listeners.
 */
#include "drivers/audio/CAAudioDeviceModel.h"

#include "drivers/audio/CAAudioDeviceListModel.h"

namespace Varnox {

CAAudioDeviceModel::CAAudioDeviceModel(AudioDeviceID id) {
    facts.DeviceID = id;
    Init();
}

// Delegating registers the new object under its own address before the facts are copied; listeners
// are not.
CAAudioDeviceModel::CAAudioDeviceModel(const CAAudioDeviceModel& other)
    : CAAudioDeviceModel(other.GetID()) {
    *this = other;
}

CAAudioDeviceModel& CAAudioDeviceModel::operator=(const CAAudioDeviceModel& other) {
    // The hardware's thread may be comparing the ID.
    const std::lock_guard lock(CAListenerMutex());
    facts = other.facts;
    return *this;
}

CAAudioDeviceModel::~CAAudioDeviceModel() {
    CAAudioDeviceListModel::GetModel()->RemoveListener(this);
}

void CAAudioDeviceModel::Init() {
    CAAudioDeviceListModel::GetModel()->AddListener(this);
}

String CAAudioDeviceModel::GetStr(CFStringRef string) {
    if (!string) return "Undefined";
    const CFIndex length = CFStringGetLength(string);
    // ASCII needs one byte per character, and the terminator lands on the string's own.
    String text(length, '\0');
    return CFStringGetCString(string, text.data(), length + 1, kCFStringEncodingASCII) ? text : "";
}

void CAAudioDeviceModel::DeviceChanged(unsigned long deviceId) {
    if (deviceId == GetID()) FireDeviceChangedEvent();
}

void CAAudioDeviceModel::FireDeviceChangedEvent() {
    Notify(&CAAudioDeviceModelListener::DeviceChanged);
}

}  // namespace Varnox
