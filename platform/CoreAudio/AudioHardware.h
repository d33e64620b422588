#pragma once

// Any thread. Listeners are called on a thread of the hardware's.

#include <CoreAudio/CoreAudioTypes.h>

using AudioDeviceID = uint32_t;
using AudioHardwarePropertyID = uint32_t;
using AudioDevicePropertyID = uint32_t;

struct AudioValueRange {
    double mMinimum;
    double mMaximum;
};

// The properties, each with the type of its value.
enum : uint32_t {
    kAudioHardwarePropertyDevices = 1,          ///< AudioDeviceID[]
    kAudioHardwarePropertyDefaultOutputDevice,  ///< AudioDeviceID
    kAudioDevicePropertyDeviceIsAlive,          ///< uint32_t
    kAudioDevicePropertyDeviceNameCFString,     ///< CFStringRef, which the caller releases
    kAudioDevicePropertyDeviceUID,              ///< CFStringRef, which the caller releases
    kAudioDevicePropertyStreamConfiguration,    ///< AudioBufferList, and its buffers behind it
    kAudioDevicePropertyNominalSampleRate,      ///< double
    kAudioDevicePropertyAvailableNominalSampleRates,  ///< AudioValueRange[]
    kAudioDevicePropertyDeviceHasChanged,             ///< None: it is only listened to
};

enum : OSStatus {
    kAudioHardwareUnknownPropertyError = -21001,
    kAudioHardwareBadPropertySizeError = -21002,
    kAudioHardwareBadDeviceError = -21003,
};

// `size` is in bytes: the room in `data` before a read, and what was written after it. An array is
// cut to fit. `writable` may be null.

OSStatus AudioHardwareGetPropertyInfo(AudioHardwarePropertyID property, uint32_t* size,
                                      bool* writable);
OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID property, uint32_t* size, void* data);

OSStatus AudioDeviceGetPropertyInfo(AudioDeviceID device, uint32_t channel, bool isInput,
                                    AudioDevicePropertyID property, uint32_t* size, bool* writable);
OSStatus AudioDeviceGetProperty(AudioDeviceID device, uint32_t channel, bool isInput,
                                AudioDevicePropertyID property, uint32_t* size, void* data);

using AudioHardwarePropertyListenerProc = OSStatus (*)(AudioHardwarePropertyID, void* client);
using AudioDevicePropertyListenerProc = OSStatus (*)(AudioDeviceID, uint32_t channel, bool isInput,
                                                     AudioDevicePropertyID, void* client);

OSStatus AudioHardwareAddPropertyListener(AudioHardwarePropertyID property,
                                          AudioHardwarePropertyListenerProc listener, void* client);
OSStatus AudioHardwareRemovePropertyListener(AudioHardwarePropertyID property,
                                             AudioHardwarePropertyListenerProc listener);

OSStatus AudioDeviceAddPropertyListener(AudioDeviceID device, uint32_t channel, bool isInput,
                                        AudioDevicePropertyID property,
                                        AudioDevicePropertyListenerProc listener, void* client);
OSStatus AudioDeviceRemovePropertyListener(AudioDeviceID device, uint32_t channel, bool isInput,
                                           AudioDevicePropertyID property,
                                           AudioDevicePropertyListenerProc listener);
