#pragma once

// How the audio hardware's notifications are passed on. A listener is called on the hardware's
// thread with the device list locked, so it must not ask the list anything, nor take the control
// lock.

#include <mutex>

#include "common/Immortal.h"
#include "common/ListenerList.h"

namespace Varnox {

class CAAudioDeviceModelListener {
public:
    /// The watched device has changed its configuration.
    virtual void DeviceChanged() {}

protected:
    ~CAAudioDeviceModelListener() = default;
};

class CAAudioDeviceListModelListener {
public:
    virtual void DeviceChanged(unsigned long /*deviceId*/) {}
    virtual void DeviceListChanged() {}
    virtual void DefaultOutputDeviceChanged(unsigned long /*deviceId*/) {}

protected:
    ~CAAudioDeviceListModelListener() = default;
};

/// Guards every CAListenerList. It is taken after the device list's mutex, and is recursive because
/// a notification passes through the device list's listeners into those of a device.
inline std::recursive_mutex& CAListenerMutex() {
    static Immortal<std::recursive_mutex> mutex;
    return *mutex;
}

/// Listeners that come and go on any thread while the hardware's thread notifies.
template <class Listener>
class CAListenerList {
public:
    void AddListener(Listener* listener) {
        const std::lock_guard lock(CAListenerMutex());
        listeners.AddListener(listener);
    }

    /// When this returns, no other thread is calling the listener.
    void RemoveListener(Listener* listener) {
        const std::lock_guard lock(CAListenerMutex());
        listeners.RemoveListener(listener);
    }

protected:
    template <class Operation, class... Args>
    void Notify(Operation operation, const Args&... args) const {
        const std::lock_guard lock(CAListenerMutex());
        listeners.Notify(operation, args...);
    }

private:
    ListenerList<Listener*> listeners;
};

}  // namespace Varnox
