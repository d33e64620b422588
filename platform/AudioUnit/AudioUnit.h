/* All that a host needs to run the plug-in. Plain C.
 *
 * A host loads the bundle, looks up its entry and calls that with a parameter block. Opening fills
 * the `storage` of an instance record; every later call passes that storage along.
 *
 * One thread at a time renders an instance and one at a time sends it MIDI; they may be the same.
 * The other selectors come from a control thread, and neither of the two runs while the instance
 * is being initialised or closed. */
#pragma once

#include <CoreAudio/CoreAudioTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Selectors, each with the member of the parameter block that it reads. */
enum {
    kComponentOpenSelect = -1, /* instance */
    kComponentCloseSelect = -2,
    kComponentVersionSelect = -4, /* answers with the version in place of a status */
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertySelect = 3,   /* property */
    kAudioUnitSetPropertySelect = 4,   /* property */
    kAudioUnitRenderSelect = 5,        /* render */
    kMusicDeviceMIDIEventSelect = 101, /* midi */
    kMusicDeviceSysExSelect = 102,     /* sysex */
    kMusicDeviceStartNoteSelect = 103, /* note */
    kMusicDeviceStopNoteSelect = 104   /* note */
};

/* Statuses other than noErr. */
enum {
    kComponentErr_Failed = -1,
    kComponentErr_BadSelector = -4,
    kComponentErr_BadParameter = -50,
    kComponentErr_OutOfMemory = -108,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidProperty = -20001,
    kAudioUnitErr_InvalidScope = -20002,
    kAudioUnitErr_InvalidElement = -20003,
    kAudioUnitErr_InvalidPropertyValue = -20004,
    kAudioUnitErr_PropertyNotWritable = -20005,
    kAudioUnitErr_FormatNotSupported = -20006,
    kAudioUnitErr_TooManyFramesToProcess = -20007
};

enum {
    kAudioUnitScope_Global,
    kAudioUnitScope_Input,
    kAudioUnitScope_Output,
    kAudioUnitScope_Group,
    kAudioUnitScope_Part
};

/* Properties, each with the type of its value. */
enum {
    kAudioUnitProperty_ClassInfo,            /* AudioUnitClassInfo */
    kAudioUnitProperty_ParameterList,        /* uint32_t ids; there are none */
    kAudioUnitProperty_StreamFormat,         /* AudioStreamBasicDescription, of an output bus */
    kAudioUnitProperty_ElementCount,         /* uint32_t: the buses of a scope; read-only */
    kAudioUnitProperty_MaximumFramesPerSlice /* uint32_t, 1 to 65536; set it before Initialize */
};

/* What a host saves of a unit and hands back when it opens the song again. */
typedef struct AudioUnitClassInfo {
    char type[4];
    char subtype[4];
    char manufacturer[4];
    int32_t version;
    char presetName[64];
} AudioUnitClassInfo;

typedef struct ComponentInstanceRecord {
    void* storage;
} ComponentInstanceRecord;
typedef ComponentInstanceRecord* ComponentInstance;

typedef struct AudioUnitPropertyCall {
    uint32_t id;
    uint32_t scope;
    uint32_t element;
    void* data;
    uint32_t size; /* of `data`; getting replaces it by the size of the value */
} AudioUnitPropertyCall;

typedef struct AudioUnitRenderCall {
    uint32_t actionFlags;
    AudioTimeStamp timeStamp;
    uint32_t bus;
    uint32_t frames;
    AudioBufferList* buffers; /* the host's own, one for each channel */
} AudioUnitRenderCall;

typedef struct MusicDeviceMIDICall {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint32_t startFrame; /* within the next render call */
} MusicDeviceMIDICall;

typedef struct MusicDeviceSysExCall {
    const uint8_t* data;
    uint32_t size;
} MusicDeviceSysExCall;

typedef struct MusicDeviceNoteCall {
    uint32_t instrument;
    uint32_t group;
    uint32_t noteId;
    uint32_t startFrame;
    float pitch;
    float velocity;
} MusicDeviceNoteCall;

typedef struct ComponentParameters {
    int32_t what; /* the selector */
    union {
        ComponentInstance instance;
        AudioUnitPropertyCall property;
        AudioUnitRenderCall render;
        MusicDeviceMIDICall midi;
        MusicDeviceSysExCall sysex;
        MusicDeviceNoteCall note;
    };
} ComponentParameters;

typedef OSStatus (*ComponentEntry)(ComponentParameters* parameters, void* storage);

/* The one symbol that the bundle exports. */
OSStatus PluginAUEntry(ComponentParameters* parameters, void* storage);

#ifdef __cplusplus
}
#endif
