#pragma once

// A stand-in for the output queue of AudioToolbox. It plays at the pace of its format, into
// nothing.
//
// Any thread. A started queue plays the buffers that were enqueued, in order, and returns each
// through its callback: only from inside its run loop, never from one of these calls.

#include <CoreAudio/CoreAudioTypes.h>
#include <CoreFoundation/CFRunLoop.h>

using AudioQueueRef = struct AudioQueue*;
using AudioQueuePropertyID = uint32_t;
using AudioQueueParameterID = uint32_t;

struct AudioQueueBuffer {
    const uint32_t mAudioDataBytesCapacity;
    void* const mAudioData;
    uint32_t mAudioDataByteSize;
};
using AudioQueueBufferRef = AudioQueueBuffer*;

enum : AudioQueuePropertyID {
    kAudioQueueProperty_CurrentDevice = 1,  ///< The device's UID, as a CFStringRef.
    kAudioQueueProperty_IsRunning,
};

enum : AudioQueueParameterID { kAudioQueueParam_Volume = 1 };

enum : OSStatus {
    kAudioQueueErr_InvalidFormat = -22001,
    kAudioQueueErr_InvalidProperty = -22002,
    kAudioQueueErr_InvalidDevice = -22003,
    kAudioQueueErr_InvalidBuffer = -22004,
};

using AudioQueueOutputCallback = void (*)(void* userData, AudioQueueRef, AudioQueueBufferRef);
using AudioQueuePropertyListenerProc = void (*)(void* userData, AudioQueueRef,
                                                AudioQueuePropertyID);

/// Takes linear PCM only, and needs a run loop.
OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription* format,
                             AudioQueueOutputCallback callback, void* userData,
                             CFRunLoopRef runLoop, CFStringRef mode, uint32_t flags,
                             AudioQueueRef* queue);
/// The buffers go with the queue.
OSStatus AudioQueueDispose(AudioQueueRef queue, bool immediate);

OSStatus AudioQueueSetProperty(AudioQueueRef queue, AudioQueuePropertyID property, const void* data,
                               uint32_t size);
/// The stand-in never calls the listener.
OSStatus AudioQueueAddPropertyListener(AudioQueueRef queue, AudioQueuePropertyID property,
                                       AudioQueuePropertyListenerProc listener, void* userData);
OSStatus AudioQueueSetParameter(AudioQueueRef queue, AudioQueueParameterID parameter, float value);

OSStatus AudioQueueAllocateBuffer(AudioQueueRef queue, uint32_t bytes, AudioQueueBufferRef* buffer);
/// Refuses a buffer that is empty, overfull, enqueued already or another queue's.
OSStatus AudioQueueEnqueueBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer,
                                 uint32_t packetCount, const void* packetDescriptions);

OSStatus AudioQueuePrime(AudioQueueRef queue, uint32_t frames, uint32_t* framesPrepared);
OSStatus AudioQueueStart(AudioQueueRef queue, const AudioTimeStamp* startTime);
/// Keeps what is enqueued.
OSStatus AudioQueuePause(AudioQueueRef queue);
OSStatus AudioQueueFlush(AudioQueueRef queue);
/// Drops what is enqueued. Stopping and disposing are always immediate.
OSStatus AudioQueueStop(AudioQueueRef queue, bool immediate);
