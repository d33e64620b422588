/* The records that describe audio, shared by the audio frameworks' stand-ins. Plain C. */
#pragma once

#include <stdint.h>

typedef int32_t OSStatus;
typedef int16_t OSErr;

enum { noErr = 0 };

enum { kAudioFormatLinearPCM = 0x6c70636d /* "lpcm" */ };

enum {
    kAudioFormatFlagIsFloat = 1 << 0,
    kAudioFormatFlagIsSignedInteger = 1 << 2,
    kAudioFormatFlagIsPacked = 1 << 3,
    kAudioFormatFlagIsNonInterleaved = 1 << 5
};

/* With non-interleaved channels, the byte counts are those of one channel. */
typedef struct AudioStreamBasicDescription {
    double mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
} AudioStreamBasicDescription;

typedef struct AudioBuffer {
    uint32_t mNumberChannels;
    uint32_t mDataByteSize;
    void* mData;
} AudioBuffer;

typedef struct AudioBufferList {
    uint32_t mNumberBuffers;
    AudioBuffer* mBuffers;
} AudioBufferList;

typedef struct AudioTimeStamp {
    double mSampleTime;
} AudioTimeStamp;
