#pragma once

#include <atomic>
#include <vector>

#include "common/Mutex.h"
#include "drivers/audio/CAAudioDeviceModel.h"

namespace Varnox {

/// The output devices of the audio hardware, in the hardware's order, and the relay of its
/// notifications. Any thread. What cannot be read from the hardware is printed, never thrown.
///
/// The hardware may have the list scanned again at any time, after which an index can name another
/// device or none.
class CAAudioDeviceListModel : public CAListenerList<CAAudioDeviceListModelListener> {
public:
    /// The first call scans the hardware. The list lasts as long as the process.
    static CAAudioDeviceListModel* GetModel();

    unsigned GetOutputDeviceCount() const;
    AudioDeviceID GetDefaultOutputDeviceID() const { return DefaultOutputDeviceID; }

    // These three throw Exception when the list has no such device.
    CAAudioDeviceModel GetOutputDevice(unsigned long index) const;
    CAAudioDeviceModel GetOutputDeviceByID(unsigned long deviceId) const;
    unsigned GetOutputDeviceIndex(unsigned long deviceId) const;

    /// Lists the devices that are alive and have an output channel.
    void RescanDevices();
    void UpdateDefaultOutputDevice();

    /// With the hardware, and with each device that is listed now.
    void InstallListeners();
    void UninstallListeners();

    void FireDeviceListChangedEvent();
    void FireDefaultOutputDeviceChangedEvent(unsigned long deviceId);
    void FireDeviceChangedEvent(unsigned long deviceId);

private:
    CAAudioDeviceListModel() = default;

    static OSStatus AudioHardwarePropertyListenerCallback(AudioHardwarePropertyID property, void*);
    static OSStatus AudioDevicePropertyListenerCallback(AudioDeviceID device, uint32_t channel,
                                                        bool isInput,
                                                        AudioDevicePropertyID property, void*);

    std::vector<AudioDeviceID> OutputDeviceIDs() const;

    void ScanDevice(AudioDeviceID id);
    static void GetChannels(CAAudioDeviceModel* device);
    static void GetSamplerates(CAAudioDeviceModel* device);

    /// Guards the devices, and is held while a notification is passed on.
    mutable Mutex ListMutex;
    std::vector<CAAudioDeviceModel> OutputDevices;
    std::atomic<AudioDeviceID> DefaultOutputDeviceID = 0;
};

}  // namespace Varnox
