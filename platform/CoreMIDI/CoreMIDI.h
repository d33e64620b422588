#pragma once

// A stand-in for as much of CoreMIDI as Varnox uses. No other program can reach its destinations.
//
// Any thread but the MIDI thread, on which the procedures are called, one call at a time.

#include <CoreAudio/CoreAudioTypes.h>
#include <CoreFoundation/CFString.h>

#include <cstddef>

using MIDIClientRef = struct MIDIClient*;
using MIDIEndpointRef = struct MIDIEndpoint*;

/// Only `length` bytes of the data exist, and there may be more than the array has.
struct [[gnu::packed]] MIDIPacket {
    uint64_t timeStamp;
    uint16_t length;
    uint8_t data[256];
};

/// The packets follow each other without padding.
struct [[gnu::packed]] MIDIPacketList {
    uint32_t numPackets;
    MIDIPacket packet[1];
};

inline const MIDIPacket* MIDIPacketNext(const MIDIPacket* packet) {
    const auto* const start = reinterpret_cast<const uint8_t*>(packet);
    return reinterpret_cast<const MIDIPacket*>(start + offsetof(MIDIPacket, data) + packet->length);
}

enum : int32_t { kMIDIMsgSetupChanged = 1 };

struct MIDINotification {
    int32_t messageID;
};

using MIDINotifyProc = void (*)(const MIDINotification*, void* reference);
using MIDIReadProc = void (*)(const MIDIPacketList*, void* reference, void* sourceReference);

// A call that fails leaves the last argument as it is.
OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc notify, void* reference,
                          MIDIClientRef* client);
OSStatus MIDIDestinationCreate(MIDIClientRef client, CFStringRef name, MIDIReadProc read,
                               void* reference, MIDIEndpointRef* destination);

// When these return, the object's procedure is not running and never will be again. A client's
// destinations go first.
OSStatus MIDIEndpointDispose(MIDIEndpointRef destination);
OSStatus MIDIClientDispose(MIDIClientRef client);
